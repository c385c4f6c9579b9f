#include "buttonbar.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace trov {

namespace {

// Replaces the first occurrence of from, in any letter case.
void ReplaceFirst(QString& text, QStringView from, QStringView to) {
    const qsizetype at = text.indexOf(from, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, from.size(), to.toString());
}

void SetModificationTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(time, QFileDevice::FileModificationTime))
        throw Error(QStringLiteral("Cannot set the time of %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Copies the install folder's button picture into the button bar's Images folder when
// their modification times differ; the copy keeps the picture's time, so the next run
// finds them equal.
void CopyButtonPicture(const QString& installFolder, const QString& buttonBarFolder) {
    const QString images = FindFileIgnoringCase(buttonBarFolder, QStringLiteral("Images"));
    if (!QFileInfo(images).isDir())
        return;
    const QString picture = FindFileIgnoringCase(
        FindFileIgnoringCase(installFolder, QStringLiteral("Images")), QStringLiteral("Trov.bmp"));
    const QFileInfo source(picture);
    if (!source.isFile())
        return;
    const QString copy = FindFileIgnoringCase(images, QStringLiteral("Trov.bmp"));
    const QFileInfo existing(copy);
    if (existing.exists() && existing.lastModified() == source.lastModified())
        return;
    WriteFileAtomically(copy, ReadWholeFile(picture));
    SetModificationTime(copy, source.lastModified());
}

} // namespace

QString ButtonBarFolder(const QString& installFolder) {
    static const QString product = QStringLiteral("Wayfolio");
    const qsizetype at = installFolder.indexOf(product, 0, Qt::CaseInsensitive);
    if (at < 0)
        return installFolder;
    return QString(installFolder).replace(at, product.size(), QStringLiteral("ButtonBar"));
}

void RegisterButtonBar(const QString& installFolder) {
    const QString folder = ButtonBarFolder(installFolder);
    CopyButtonPicture(installFolder, folder);

    const QString path = FindFileIgnoringCase(folder, QStringLiteral("ButtonBar.xml"));
    QByteArray bytes = ReadWholeFile(path);
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes.remove(0, bom.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("%1 is not UTF-8 text").arg(QDir::toNativeSeparators(path)));

    ReplaceFirst(text, u"\\fp\\Brevanta\\Brevanta.exe", u"\\fp\\Wayfolio\\Trov.exe");
    ReplaceFirst(text, u"\\ButtonBar\\Images\\Brevanta.bmp", u"\\ButtonBar\\Images\\Trov.bmp");
    WriteFileAtomically(path, bom + text.toUtf8());
}

} // namespace trov
