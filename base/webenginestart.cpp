#include "webenginestart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QString>

#include <cstdio>

#include <unistd.h>

namespace trov {

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Adds a switch unless one of the same name is given already.
void AddSwitch(QByteArray& flags, const QByteArray& name, const QByteArray& value = {}) {
    for (const QByteArray& given : flags.split(' '))
        if (given == name || given.startsWith(QByteArray(name + '=')))
            return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += value.isEmpty() ? name : name + '=' + value;
}

// A graphics card or render node the drivers can draw with.
bool HasGpuDevice(const char* folder) {
    return !QDir(QString::fromLocal8Bit(folder))
                .entryList({QStringLiteral("renderD*"), QStringLiteral("card*")},
                           QDir::System | QDir::Files)
                .isEmpty();
}

QtMessageHandler g_defaultHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (g_defaultHandler)
        g_defaultHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

void PrepareWebEngineStart(const WebEngineStart& start) {
    if (start.headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasDisplay())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));

    QByteArray flags = qgetenv(kFlagsVariable).simplified();
    if (start.testing || geteuid() == 0)
        AddSwitch(flags, QByteArrayLiteral("--no-sandbox"));
    // The zygote prepares renderers for the sandbox; without one the renderer starts
    // directly, and the two zygote processes (some 10 to 25 MiB) are not needed.
    if (flags.split(' ').contains(QByteArrayLiteral("--no-sandbox")))
        AddSwitch(flags, QByteArrayLiteral("--no-zygote"));
    if (!start.verbose)
        AddSwitch(flags, QByteArrayLiteral("--log-level"), QByteArrayLiteral("3"));
    // Every page a program shows is its own local document (the editor, the template
    // bands, the page being converted), so one renderer serves them all; Chromium would
    // otherwise start one per page, some 70 MiB each.
    AddSwitch(flags, QByteArrayLiteral("--renderer-process-limit"), QByteArrayLiteral("1"));
    const bool softwareDrawing =
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && !HasGpuDevice(start.gpuDevices);
    if (softwareDrawing) {
        qputenv("QT_QUICK_BACKEND", QByteArrayLiteral("software"));
        // Nor does the window system's connection load a GL library to offer it.
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
        AddSwitch(flags, QByteArrayLiteral("--disable-gpu"));
    }
    // The pages run a few lines of script each: a small young generation does for them,
    // where V8 would otherwise reserve and fill up to 16 MiB twice over per page, and the
    // interpreter alone runs them fast enough, without the optimising compilers' code and
    // feedback (some 3 MiB). WebAssembly, which that mode cannot run, is switched off by
    // name, or the engine writes a warning about it at every start. The renderer splits
    // the value at its commas.
    AddSwitch(flags, QByteArrayLiteral("--js-flags"),
              QByteArrayLiteral("--max-semi-space-size=1,--lite-mode,--no-expose-wasm"));
    qputenv(kFlagsVariable, flags);
    // Qt's start-up notes (the graphics set-up, the runtime folder) are diagnostics, not
    // messages for the user; errors still come through.
    if (!start.verbose)
        g_defaultHandler = qInstallMessageHandler(QuietHandler);

    // The editor's view and the converters' pages share one graphics context; drawn in
    // software they need none, and no graphics library is loaded.
    if (!softwareDrawing)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace trov
