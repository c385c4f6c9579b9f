#include "tfmpinbar.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace trov {

TFmPinbar::TFmPinbar(const QStringList& arguments, const WinePrefix& prefix, Prompter& prompter,
                     QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_arguments(arguments), m_installer(prefix, prompter),
      m_waitingLabel(new QLabel(QStringLiteral("please waiting ......"), this)),
      m_startTimer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Travelport"));
    m_waitingLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_waitingLabel);
    setFixedSize(240, 80);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(200);
    connect(m_startTimer, &QTimer::timeout, this, &TFmPinbar::editToolbar);
    m_startTimer->start();
}

void TFmPinbar::editToolbar() {
    m_startTimer->stop();
    m_outcome = m_installer.run(m_arguments);
    close();
}

} // namespace trov
