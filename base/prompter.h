#pragma once

#include <QList>
#include <QString>

namespace trov {

// The program's message boxes. The GUI shows dialogs; trov-cli and tests record them.
// Logic code reports to the user only through this interface.
class Prompter {
public:
    enum class Kind { Error, Warning, Information, Question };

    virtual ~Prompter() = default;
    virtual void error(const QString& text) = 0;
    // An error whose details the user can open; where there is no place for details
    // they follow the text on a line of their own.
    virtual void errorWithDetails(const QString& text, const QString& details) {
        error(details.isEmpty() ? text : text + QStringLiteral("\r\n") + details);
    }
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
};

// Remembers every message in order and answers questions with a preset answer.
class RecordingPrompter : public Prompter {
public:
    struct Message {
        Kind kind;
        QString text;
        QString details = {};
    };

    explicit RecordingPrompter(bool answer = false) : m_answer(answer) {}
    void error(const QString& text) override { m_messages.append({Kind::Error, text}); }
    void errorWithDetails(const QString& text, const QString& details) override {
        m_messages.append({Kind::Error, text, details});
    }
    void warning(const QString& text) override { m_messages.append({Kind::Warning, text}); }
    void information(const QString& text) override { m_messages.append({Kind::Information, text}); }
    bool askYesNo(const QString& text) override {
        m_messages.append({Kind::Question, text});
        return m_answer;
    }

    const QList<Message>& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }
    void setAnswer(bool answer) { m_answer = answer; }
    static QString kindName(Kind kind);

private:
    QList<Message> m_messages;
    bool m_answer;
};

} // namespace trov
