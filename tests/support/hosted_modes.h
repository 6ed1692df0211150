#pragma once
// Header-only: a table and two small functions, shared by the tests of
// hosted saving.

// The ways a host window is handed to the saver: as a preview's handle, as
// a hack's -window-id, and as a daemon's $XSCREENSAVER_WINDOW. Tests that
// sweep a start-up run each of them.

#include <ostream>
#include <string>
#include <vector>

struct HostedMode {
    const char* name;
    std::vector<std::string> args;  // the host's id follows, unless it is in the environment
    bool idInEnvironment;           // $XSCREENSAVER_WINDOW
};

inline const HostedMode HOSTED_MODES[] = {
    {"Preview", {"/p"}, false},
    {"WindowId", {"-window-id"}, false},
    {"RootInDaemonWindow", {"-root"}, true},
};
// The two a test of one or two modes takes.
inline const HostedMode& PREVIEW_HOST = HOSTED_MODES[0];
inline const HostedMode& WINDOW_ID_HOST = HOSTED_MODES[1];

inline void PrintTo(const HostedMode& mode, std::ostream* out)
{
    *out << mode.name;
}

// The saver's command line and environment for a host, in that mode.
inline void HostedLine(const HostedMode& mode, const std::string& program, unsigned long host,
                       std::vector<std::string>* argv, std::vector<std::string>* env)
{
    *argv = {program};
    argv->insert(argv->end(), mode.args.begin(), mode.args.end());
    env->clear();
    if (mode.idInEnvironment)
        env->push_back("XSCREENSAVER_WINDOW=" + std::to_string(host));
    else
        argv->push_back(std::to_string(host));
}
