#pragma once

#include "editor/maildelivery.h"

#include <QFileInfo>
#include <QList>

#include <gtest/gtest.h>

// Records each message into a list instead of opening a mail client. The extra files a
// message carries must exist while the client has them.
class RecordingMailClient : public trov::MailClient {
public:
    explicit RecordingMailClient(QList<trov::MailMessage>& sent) : m_sent(sent) {}
    void send(const trov::MailMessage& message) override {
        for (const QString& path : message.extraAttachments)
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        m_sent.append(message);
    }

private:
    QList<trov::MailMessage>& m_sent;
};
