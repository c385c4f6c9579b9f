#pragma once

#include "platform/ui/messageboxprompter.h"

namespace trov {

// The desktop program's message boxes. An error's reason (the host's answer to a booking
// request) is part of the box's own text, where the agent reads it, not behind a button.
class DesktopPrompter final : public MessageBoxPrompter {
public:
    using MessageBoxPrompter::MessageBoxPrompter;
    void errorWithDetails(const QString& text, const QString& details) override {
        Prompter::errorWithDetails(text, details); // the text, then the reason on its own line
    }
};

} // namespace trov
