#include "platform/user/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

static int Pipe[2] = {-1, -1};

// Every signal we catch ends the process the same way, whatever it is doing:
// the message loop or the dialog's loop sees the pipe, everything is
// released, and the process then ends by the signal itself (EndBySignal).
static volatile sig_atomic_t Caught;

static void OnSignal(int number)
{
    if (!Caught)
        Caught = number;
    int saved = errno;
    char byte = 1;
    if (write(Pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

void InstallSignalHandlers()
{
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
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
    // A window system that goes away must end the saver through its
    // driver's clear message and status, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

int SignalPipe()
{
    return Pipe[0];
}

int CaughtSignal()
{
    return Caught;
}

void EndBySignal()
{
    int number = Caught;
    if (!number)
        return;
    std::signal(number, SIG_DFL);
    std::raise(number);
}
