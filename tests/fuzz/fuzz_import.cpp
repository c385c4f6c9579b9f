// Feeds arbitrary bytes through the whole booking import: the input is cut at every
// "\x00\x01" into the booking reply, the detail replies, the ticket replies and the
// terminal screens, which an in-memory host hands out by request type.
#include "booking/compositionstate.h"
#include "booking/pagetree.h"
#include "booking/worktables.h"
#include "bookingimport/pnrimport.h"
#include "compose/bandbuilders.h"
#include "hostaccess/automation.h"
#include "hostaccess/hostsession.h"
#include "refdata/da.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace {

using namespace trov;

class FuzzHost : public TerminalEmulation, public StructuredQuery {
public:
    QList<QString> parts;
    QStringList screen;

    QString part(int i) const { return i < parts.size() ? parts[i] : QString(); }
    QString ExecuteXMLQuery(const QString& request, const QString&) override {
        if (request.contains(QStringLiteral("<PNRDataID>NM</PNRDataID>")))
            return part(5);
        if (request.startsWith(QStringLiteral("<TicketInfoDisplay_3>")))
            return part(0);
        if (request.startsWith(QStringLiteral("<FlightService_6_0>")))
            return part(1);
        if (request.startsWith(QStringLiteral("<AirAvailability_6_5>")))
            return part(2);
        if (request.startsWith(QStringLiteral("<HotelDescription_5_0>")))
            return part(3);
        if (request.startsWith(QStringLiteral("<CarDescription_5_0>")))
            return part(4);
        return part(6);
    }
    void MakeEntry(const QString&) override { screen = part(7).split(QLatin1Char('\n')); }
    int NumResponseLines() override { return int(screen.size()); }
    QString ResponseLine(int index) override { return screen.value(index); }
};

struct Fixture {
    std::unique_ptr<Da> da;
    Fixture() {
        da = std::make_unique<Da>(QStringLiteral(TROV_PROGRAM_DIR "/"), QStringLiteral("TW"));
        da->openAll();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Kept for the whole run and never destroyed: the SQL driver is gone by then.
    static Fixture& fixture = *new Fixture;

    auto host = std::make_shared<FuzzHost>();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& piece : input.split('\x01'))
        host->parts.append(QString::fromUtf8(piece.endsWith('\0') ? piece.chopped(1) : piece));

    HostSession session;
    session.SetChannels(host, host);
    WorkTables tables;
    CompositionState state;
    PageTree tree;
    ItineraryBuilders builders(CompositionContext{*fixture.da, tables, state, tree,
                                                  [](const QString&) { return QString(); },
                                                  QStringLiteral("Error"), QString()});
    PnrImporter importer(ImportContext{session, *fixture.da, tables, state, tree,
                                       QStringLiteral("Error"), &builders});
    importer.ImportCurrentPnr();
    BuildPendingRowMemos(builders, state);
    return 0;
}
