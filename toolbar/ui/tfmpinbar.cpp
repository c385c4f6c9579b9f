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
      lbWaiting(new QLabel(QStringLiteral("please waiting ......"), this)), tmGo(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Travelport"));
    lbWaiting->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbWaiting);
    setFixedSize(240, 80);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    tmGo->setSingleShot(true);
    tmGo->setInterval(200);
    connect(tmGo, &QTimer::timeout, this, &TFmPinbar::Go);
    tmGo->start();
}

void TFmPinbar::Go() {
    tmGo->stop();
    m_outcome = m_installer.run(m_arguments);
    close();
}

} // namespace trov
