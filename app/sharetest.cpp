#include "sharetest.h"

#include "base/prompter.h"
#include "platform/networkshare.h"

namespace trov {

DeveloperShare DeveloperShare::fromEnvironment() {
    return {qEnvironmentVariable("TROV_DEV_SHARE"), qEnvironmentVariable("TROV_DEV_SHARE_USER"),
            qEnvironmentVariable("TROV_DEV_SHARE_PASSWORD")};
}

void RunShareTest(const DeveloperShare& share, Prompter& prompter) {
    int errorCode = 0;
    std::unique_ptr<NetworkShare> connection =
        NetworkShare::Connect(share.share, share.user, share.password, errorCode);
    if (connection)
        prompter.information(QStringLiteral("OK"));
    else
        prompter.error(QStringLiteral("失敗:%1").arg(errorCode));
    if (prompter.askYesNo(QStringLiteral("Are you sure to disconnect Drive ?")) && connection)
        connection->disconnect();
}

} // namespace trov
