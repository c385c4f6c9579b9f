#pragma once

#include "base/errors.h"

#include <QString>

#include <functional>

namespace trovtest {

// The message of the trov::Error that call throws; "(no error)" when it throws none.
inline QString ThrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const trov::Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace trovtest
