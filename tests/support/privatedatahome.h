#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace trovtest {

// The user's data folder ($XDG_DATA_HOME) of a test program and of every program it
// starts: a folder of its own, removed at the end, so that no test reads or grows the
// delivery history of the user who runs the tests, and no two test programs share one.
class PrivateDataHome {
public:
    PrivateDataHome() {
        if (m_dir.isValid())
            qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace trovtest
