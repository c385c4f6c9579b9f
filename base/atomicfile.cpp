#include "atomicfile.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace trov {

void WriteFileAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    // A short write (a full disk) sets no error; writing the rest brings out the system's
    // reason ("No space left on device").
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0)
            throw Error(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        written += n;
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

} // namespace trov
