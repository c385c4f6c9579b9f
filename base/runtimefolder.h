#pragma once

#include <QString>

namespace trov {

// Sessions without a login manager (su, ssh without a session, cron, containers, CI)
// give no XDG_RUNTIME_DIR, and Qt then prints "QStandardPaths: XDG_RUNTIME_DIR not set"
// the first time anything asks for the runtime folder. Called first in every program's
// main: when the variable is unset, it names the folder Qt would fall back to
// (<temp>/runtime-<user>), created private to the user (mode 0700), so that all the
// user's programs and instances still meet in one folder (window records, locks). A
// folder there that is not a real folder of this user is left alone, so that Qt's own
// warning about it still reaches the user. Returns the folder it set, else empty.
QString PrepareRuntimeFolder();

} // namespace trov
