// Records COUNT deliveries of booking LOCATOR into the history at PATH, one transaction
// each, as a program that delivers does; exits 1 with the message on a failure.
#include "base/errors.h"
#include "history/deliveryhistory.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: history_writer PATH LOCATOR COUNT\n";
        return 2;
    }
    try {
        trov::DeliveryHistory history(args[1]);
        for (int i = 0; i < args[3].toInt(); ++i) {
            trov::Delivery delivery;
            delivery.time = QDateTime::currentDateTime();
            delivery.recordLocator = args[2];
            delivery.kind = trov::DeliveryKind::Save;
            delivery.target = QStringLiteral("/tmp/%1-%2.htm").arg(args[2]).arg(i);
            history.record(delivery);
        }
    } catch (const trov::Error& e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}
