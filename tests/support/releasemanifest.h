#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTimeZone>

namespace trov::test {

// A release manifest as the agency's publishing step writes it, for download tests.
struct ManifestBuilder {
    qint64 release = 1;
    QDateTime expires = QDateTime(QDate(2099, 12, 31), QTime(0, 0), QTimeZone::utc());
    QString nextKey; // base64; empty: none
    struct Entry {
        qint64 size;
        QByteArray sha256Hex;
    };
    QMap<QString, Entry> files;

    static QByteArray Sha256Hex(const QByteArray& body) {
        return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    }
    ManifestBuilder& add(const QString& name, const QByteArray& body) {
        files.insert(name, {body.size(), Sha256Hex(body)});
        return *this;
    }
    QByteArray json() const {
        QJsonObject list;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            list.insert(it.key(), QJsonObject{{QStringLiteral("size"), double(it->size)},
                                              {QStringLiteral("sha256"),
                                               QString::fromLatin1(it->sha256Hex)}});
        QJsonObject root{
            {QStringLiteral("format"), 1},
            {QStringLiteral("release"), double(release)},
            {QStringLiteral("expires"),
             expires.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))},
            {QStringLiteral("files"), list},
        };
        if (!nextKey.isEmpty())
            root.insert(QStringLiteral("nextKey"), nextKey);
        return QJsonDocument(root).toJson();
    }
};

} // namespace trov::test
