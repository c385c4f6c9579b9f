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
    : QWidget(parent, Qt::Window), m_log(log), m_memo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FmLog"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("記錄檔"));
    resize(900, 600);

    m_memo->setObjectName(QStringLiteral("MemoLog"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_memo->setFont(font);

    auto* clear = new QPushButton(QStringLiteral("清除紀錄"), this);
    clear->setObjectName(QStringLiteral("BtnClear"));
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(clear, &QPushButton::clicked, this, &TFmLog::BtnClearClick);
    connect(close, &QPushButton::clicked, this, &TFmLog::BtnCloseClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addLayout(buttons);

    // Lines written before the window existed are shown too.
    if (!log.lines().isEmpty())
        m_memo->appendPlainText(log.lines().join(QLatin1Char('\n')));
    connect(&log, &HostLog::linesAppended, this, [this](const QStringList& lines) {
        m_memo->appendPlainText(lines.join(QLatin1Char('\n')));
    });
    connect(&log, &HostLog::cleared, m_memo, &QPlainTextEdit::clear);
}

void TFmLog::BtnClearClick() {
    m_log.clear();
}

void TFmLog::BtnCloseClick() {
    close();
}

} // namespace trov
