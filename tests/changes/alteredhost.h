#pragma once

// A copy of the demo host with some of its replies changed, for bookings that changed
// after they were delivered.
#include "tests/support/hostfolder.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct HostEdit {
    const char* file;        // below the host folder, e.g. "k7tq2m/booking.xml"
    const char* pattern;     // a regular expression ("(?s)" lets "." pass line ends)
    const char* replacement; // may name captures (\\1)
};

class AlteredHost {
public:
    explicit AlteredHost(const QList<HostEdit>& edits) {
        EXPECT_TRUE(CopyFolderTree(QStringLiteral(TROV_SOURCE_DIR "/demo/host"), m_dir.path()));
        for (const HostEdit& edit : edits) {
            QFile file(m_dir.filePath(QString::fromUtf8(edit.file)));
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "no file " << edit.file;
                continue;
            }
            QString text = QString::fromUtf8(file.readAll());
            file.close();
            const QRegularExpression pattern(QString::fromUtf8(edit.pattern));
            // A pattern that matches nothing would test nothing.
            EXPECT_GE(text.count(pattern), 1) << edit.file << ": " << edit.pattern;
            text.replace(pattern, QString::fromUtf8(edit.replacement));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                        file.write(text.toUtf8()) >= 0)
                << edit.file;
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
