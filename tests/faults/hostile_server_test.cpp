// A signal while the X server does not answer, is stopped or grabbed.
#include "tests/support/bad_input.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// ---------------------------------------------------------------------------
// A caught signal ends the saver within about a second, by that signal,
// whatever the X server does meanwhile: a display that accepts the
// connection and never answers, a stopped server, a server grabbed by
// another client, and another client's input grab while /s starts. What
// was the saver's goes with its connection.

enum Hostility { SILENT_SOCKET, SERVER_STOPPED, SERVER_GRABBED, INPUT_GRABBED };

struct HostileServer {
    const char* name;
    Hostility hostility;
    int signal;
};

const HostileServer HOSTILE_SERVERS[] = {
    {"NeverAnswers", SILENT_SOCKET, SIGTERM},
    {"Stopped", SERVER_STOPPED, SIGTERM},
    {"Grabbed", SERVER_GRABBED, SIGTERM},
    {"GrabbedInterrupted", SERVER_GRABBED, SIGINT},
    {"InputGrabbedByAnother", INPUT_GRABBED, SIGTERM},
};

// Generous: the saver itself gives its release one second.
constexpr int SIGNAL_END_BOUND_MS = 3000;

void PrintTo(const HostileServer& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// A TCP display that accepts connections and never says a word, on the
// first free 127.0.0.1:6000+N; -1 if none could be had.
int ListenAsSilentDisplay(int* number)
{
    for (int n = 100; n < 400; ++n) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, (sockaddr*)&address, sizeof address) == 0 && listen(fd, 4) == 0) {
            *number = n;
            return fd;
        }
        close(fd);
    }
    return -1;
}

class SignalWhileServerSilent : public ::testing::TestWithParam<HostileServer> {};

TEST_P(SignalWhileServerSilent, EndsWithinASecondByThatSignal)
{
    const HostileServer& hostile = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Window root = DefaultRootWindow(s.display);
    const int clientsBefore = CountClients(s.display);
    int listener = -1, accepted = -1;
    if (hostile.hostility == SILENT_SOCKET) {
        int number = 0;
        listener = ListenAsSilentDisplay(&number);
        ASSERT_GE(listener, 0);
        s.saver = SpawnProgram({WirloPath(), "/s"}, "127.0.0.1:" + std::to_string(number));
        ASSERT_TRUE(WaitFor([&] { return (accepted = accept(listener, nullptr, nullptr)) >= 0; },
                            WAIT_MS))
            << SaverState(&s, root);
    } else if (hostile.hostility == INPUT_GRABBED) {
        ASSERT_EQ(XGrabKeyboard(s.display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XSync(s.display, False);
        s.StartSaver({"/s"});
        ASSERT_TRUE(WaitFor([&] { return FindWindowByName(s.display, "Screen Saver") != 0; },
                            WAIT_MS))
            << SaverState(&s, root);
    } else {
        s.StartSaver({"/s"});
        ASSERT_TRUE(ShowsKnotIn(s.display, root)) << SaverState(&s, root);
        if (hostile.hostility == SERVER_STOPPED) {
            kill(s.server.pid, SIGSTOP);
        } else {
            // Our own connection holds the grab, so that it can still talk.
            XGrabServer(s.display);
            XSync(s.display, False);
        }
    }

    auto sent = std::chrono::steady_clock::now();
    kill(s.saver, hostile.signal);
    ExitResult result = End(&s);
    auto endMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - sent)
                     .count();
    RecordProperty("end_ms", (int)endMs);
    EXPECT_TRUE(result.finished && result.signalled && result.code == hostile.signal)
        << Describe(result);
    EXPECT_LE(endMs, SIGNAL_END_BOUND_MS);

    if (accepted >= 0)
        close(accepted);
    if (listener >= 0)
        close(listener);
    if (hostile.hostility == SERVER_STOPPED)
        kill(s.server.pid, SIGCONT);
    if (hostile.hostility == SERVER_GRABBED)
        XUngrabServer(s.display);
    if (hostile.hostility == INPUT_GRABBED)
        XUngrabKeyboard(s.display, CurrentTime);
    // Whatever the saver could not release, the server has, with its connection.
    EXPECT_TRUE(WaitFor([&] { return FindWindowByName(s.display, "Screen Saver") == 0; }, WAIT_MS));
    EXPECT_TRUE(WaitFor([&] { return CountClients(s.display) == clientsBefore; }, WAIT_MS));
    EXPECT_EQ(XGrabKeyboard(s.display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
}

INSTANTIATE_TEST_SUITE_P(Servers, SignalWhileServerSilent, ::testing::ValuesIn(HOSTILE_SERVERS),
                         [](const ::testing::TestParamInfo<HostileServer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
