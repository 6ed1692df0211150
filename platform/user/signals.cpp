#include "platform/user/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

static int Pipe[2] = {-1, -1};

// Every signal we catch ends the process the same way, whatever it is doing:
// the message loop or the dialog's loop sees the pipe, everything is
// released, and the process then ends by the signal itself (UserEndBySignal).
static volatile sig_atomic_t Caught;

// The orderly end needs the window system's answers, and an X server or a
// compositor that is stopped, grabbed by another client or never answers
// at all would keep us waiting inside its library for ever. So the release
// gets this long; after that the process ends by the signal at once, and
// the server frees what was ours when our connection closes.
constexpr unsigned RELEASE_DEADLINE_S = 1;

static void EndNow(int number)
{
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

// The deadline's alarm is ours; one sent by anyone else before a signal
// came ends the process at once, as it would without our handler.
static void OnDeadline(int number)
{
    EndNow(Caught ? Caught : number);
}

static void OnSignal(int number)
{
    int saved = errno;
    if (!Caught) {
        Caught = number;
        alarm(RELEASE_DEADLINE_S);
    }
    char byte = 1;
    if (write(Pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

bool UserInstallSignalHandlers()
{
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A signal the parent ignores stays ignored, as a shell's background
    // job ignores the terminal's SIGINT.
    static const int CAUGHT[] = {SIGTERM, SIGINT};
    for (int number : CAUGHT) {
        struct sigaction inherited = {};
        sigaction(number, nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
    struct sigaction deadline = {};
    deadline.sa_handler = OnDeadline;
    sigemptyset(&deadline.sa_mask);
    sigaction(SIGALRM, &deadline, nullptr);
    // A window system that goes away must end the saver through its
    // driver's clear message and status, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

int UserSignalPipe()
{
    return Pipe[0];
}

int UserCaughtSignal()
{
    return Caught;
}

void UserEndBySignal()
{
    if (Caught)
        EndNow(Caught);
}
