#include "tfmlog.h"

#include "hostaccess/hostlog.h"
#include "platform/ui/languageui.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trov {

TFmLog::TFmLog(HostLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), m_log(log), m_logView(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FmLog"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("記錄檔"));
    resize(900, 600);

    m_logView->setObjectName(QStringLiteral("MemoLog"));
    m_logView->setReadOnly(true);
    m_logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_logView->setFont(font);

    auto* clear = new QPushButton(QStringLiteral("清除紀錄"), this);
    clear->setObjectName(QStringLiteral("BtnClear"));
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(clear, &QPushButton::clicked, this, &TFmLog::clearLog);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_logView);
    layout->addLayout(buttons);

    // Lines written before the window existed are shown too.
    if (!log.lines().isEmpty())
        m_logView->appendPlainText(log.lines().join(QLatin1Char('\n')));
    connect(&log, &HostLog::linesAppended, this, [this](const QStringList& lines) {
        m_logView->appendPlainText(lines.join(QLatin1Char('\n')));
    });
    connect(&log, &HostLog::cleared, m_logView, &QPlainTextEdit::clear);
}

void TFmLog::clearLog() {
    m_log.clear();
}

} // namespace trov
