// Creates the fresh Wine prefix that the Wine tests share, on an Xvfb of its
// own so that Wine's first start has a display to talk to.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/windows/wine_session.h"

constexpr int WINEBOOT_TIMEOUT_MS = 240000;

int main()
{
    std::string remove = "rm -rf '" WINE_PREFIX "'";
    if (std::system(remove.c_str()) != 0)
        return 1;
    XvfbServer server = {};
    if (!StartXvfb(1024, 768, &server)) {
        std::fprintf(stderr, "make_prefix: no Xvfb\n");
        return 1;
    }
    ExitResult boot = RunProgram({"wineboot", "-i"}, server.name, WINEBOOT_TIMEOUT_MS,
                                 WineEnvironment());
    StopWine(server.name);
    StopXvfb(&server);
    if (!boot.finished || boot.signalled || boot.code != 0) {
        std::fprintf(stderr, "make_prefix: wineboot -i failed (%s %d)\n",
                     boot.finished ? "status" : "timed out", boot.code);
        return 1;
    }
    return 0;
}
