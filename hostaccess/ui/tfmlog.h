#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace trov {

class HostLog;

// The log window: every host exchange of the session, live, in a fixed-pitch font.
class TFmLog : public QWidget {
    Q_OBJECT
public:
    explicit TFmLog(HostLog& log, QWidget* parent = nullptr);

    QPlainTextEdit* logView() const { return m_logView; }

    // Empties the session's host log (the window follows it).
    void clearLog();

private:
    HostLog& m_log;
    QPlainTextEdit* m_logView;
};

} // namespace trov
