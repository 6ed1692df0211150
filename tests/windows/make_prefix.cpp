// Creates the fresh Wine prefix that the Wine tests share, on an Xvfb of its
// own so that Wine's first start has a display to talk to.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/wine_session.h"

// A first start normally takes seconds; one that hangs is killed and tried
// once more on a clean prefix rather than failing the whole Wine suite.
constexpr int WINEBOOT_TIMEOUT_MS = 150000;
constexpr int WINEBOOT_TRIES = 2;

static ExitResult BootPrefix(const std::string& display)
{
    std::error_code failed;
    std::filesystem::remove_all(WinePrefix(), failed);
    if (failed)
        return {true, false, 1};
    ExitResult boot = RunProgram(WineCommand({"wineboot", "-i"}), display, WINEBOOT_TIMEOUT_MS,
                                 WineEnvironment());
    StopWine(display);
    return boot;
}

int main()
{
    XvfbServer server = {};
    if (!StartXvfb(1024, 768, &server)) {
        std::fprintf(stderr, "make_prefix: no Xvfb\n");
        return 1;
    }
    ExitResult boot = {};
    for (int attempt = 1; attempt <= WINEBOOT_TRIES; ++attempt) {
        boot = BootPrefix(server.name);
        if (boot.finished && !boot.signalled && boot.code == 0)
            break;
        std::fprintf(stderr, "make_prefix: wineboot -i try %d failed (%s %d)\n", attempt,
                     boot.finished ? "status" : "timed out", boot.code);
    }
    StopXvfb(&server);
    return boot.finished && !boot.signalled && boot.code == 0 ? 0 : 1;
}
