#include "platform/x11/daemon_host.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct DaemonCase {
    std::vector<const char*> args;  // after the program name
    const char* hostEnv;
    DaemonHostKind kind;
    uint32_t window;
};

DaemonArgs Parse(const DaemonCase& c)
{
    std::vector<const char*> argv = {"wirlo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    return ParseDaemonArgs((int)argv.size() - 1, argv.data(), c.hostEnv);
}

const DaemonCase CASES[] = {
    // The host named by the daemon, in the forms daemons write it.
    {{"-root"}, "0x2a00007", DAEMON_HOST_WINDOW, 0x2a00007},
    {{"--root"}, "0X2A00007", DAEMON_HOST_WINDOW, 0x2a00007},
    {{"-root"}, "44040199", DAEMON_HOST_WINDOW, 44040199},
    {{"-root"}, nullptr, DAEMON_HOST_ROOT, 0},
    {{"-root"}, "", DAEMON_HOST_ROOT, 0},
    {{"-window-id", "0x400001"}, nullptr, DAEMON_HOST_WINDOW, 0x400001},
    {{"--window-id", "4194305"}, "0x99", DAEMON_HOST_WINDOW, 4194305},
    {{"--window-id=0xffffffff"}, nullptr, DAEMON_HOST_WINDOW, 0xffffffffu},
    {{"-window-id=12"}, nullptr, DAEMON_HOST_WINDOW, 12},
    // Options that cannot be honoured are refused, never guessed at.
    {{"-root"}, "0x", DAEMON_HOST_GARBLED, 0},
    {{"-root"}, "window", DAEMON_HOST_GARBLED, 0},
    {{"-root"}, " 0x10", DAEMON_HOST_GARBLED, 0},
    {{"-root"}, "0x10 ", DAEMON_HOST_GARBLED, 0},
    {{"-root"}, "-5", DAEMON_HOST_GARBLED, 0},
    {{"-root"}, "0", DAEMON_HOST_GARBLED, 0},
    {{"-root", "-fps"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id="}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id", "0x100000000"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id", "4294967296"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id", "12abc"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id", "0xg"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id", "12", "13"}, nullptr, DAEMON_HOST_GARBLED, 0},
    {{"-window-id=12", "13"}, nullptr, DAEMON_HOST_GARBLED, 0},
    // Everything else is the screen saver's own command line, left alone.
    {{}, "0x10", DAEMON_HOST_NONE, 0},
    {{"/s"}, "0x10", DAEMON_HOST_NONE, 0},
    {{"-p", "123"}, nullptr, DAEMON_HOST_NONE, 0},
    {{"/root"}, nullptr, DAEMON_HOST_NONE, 0},
    {{"---root"}, nullptr, DAEMON_HOST_NONE, 0},
    {{"-rooted"}, nullptr, DAEMON_HOST_NONE, 0},
    {{"-window-idx", "12"}, nullptr, DAEMON_HOST_NONE, 0},
    {{"-s", "-root"}, nullptr, DAEMON_HOST_NONE, 0},
    {{""}, nullptr, DAEMON_HOST_NONE, 0},
};

TEST(DaemonArgsParse, ResolvesTheDaemonConventions)
{
    for (const DaemonCase& c : CASES) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" ") + a;
        SCOPED_TRACE("args:" + shown + " env: " + (c.hostEnv ? c.hostEnv : "(unset)"));
        DaemonArgs got = Parse(c);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == DAEMON_HOST_WINDOW) {
            EXPECT_EQ(got.window, c.window);
        }
        if (c.kind == DAEMON_HOST_GARBLED) {
            ASSERT_NE(got.problem, nullptr);
            EXPECT_NE(got.problem[0], '\0');
        }
    }
}

}  // namespace
