#pragma once

#include <QString>

namespace trov {

class Prompter;

// The developer's network-share test of the tool panel. The share (\\server\share), its
// user and password come from the environment of the developer's session
// (TROV_DEV_SHARE, TROV_DEV_SHARE_USER, TROV_DEV_SHARE_PASSWORD); they are never
// settings of the program.
struct DeveloperShare {
    QString share;
    QString user;
    QString password;
    static DeveloperShare fromEnvironment();
};

// Connects to the share and shows "OK", or "失敗:" with the system's error number; then
// asks "Are you sure to disconnect Drive ?" and, on Yes, ends the connection.
void RunShareTest(const DeveloperShare& share, Prompter& prompter);

} // namespace trov
