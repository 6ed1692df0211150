#include "platform/idle/idle_saver.h"

#include "platform/report.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The saver's own release is bounded by one second after the signal; this
// is its margin.
constexpr int STOP_TIMEOUT_MS = 3000;

// The system call itself: glibc 2.36's <sys/pidfd.h> declares pidfd_open
// without C linkage, so a C++ program cannot link it.
static int PidFdOpen(pid_t pid)
{
    return (int)syscall(SYS_pidfd_open, pid, 0);
}

// The program's own file, also where it was replaced since it started.
static const char SELF[] = "/proc/self/exe";

bool IdleStartSaver(IdleSaver* saver)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        ReportLine("cannot start the saver: %s", std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // A watch killed outright must not leave its saver on the screen.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        char name[] = "wirlo", mode[] = "/s";
        char* argv[] = {name, mode, nullptr};
        execv(SELF, argv);
        ReportLine("cannot run the saver %s: %s", SELF, std::strerror(errno));
        _exit(1);
    }
    int pidFd = PidFdOpen(pid);
    if (pidFd < 0) {
        ReportLine("cannot watch the saver: %s", std::strerror(errno));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    *saver = {pid, pidFd};
    return true;
}

bool IdleSaverEnded(IdleSaver* saver, int* waitStatus)
{
    if (!saver->pid)
        return false;
    int status = 0;
    pid_t ended = waitpid(saver->pid, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR))
        return false;
    close(saver->pidFd);
    *saver = {};
    *waitStatus = status;
    return true;
}

int IdleStopSaver(IdleSaver* saver)
{
    if (!saver->pid)
        return 0;
    kill(saver->pid, SIGTERM);
    pollfd ended = {saver->pidFd, POLLIN, 0};
    while (poll(&ended, 1, STOP_TIMEOUT_MS) < 0 && errno == EINTR) {
    }
    if (!(ended.revents & POLLIN))
        kill(saver->pid, SIGKILL);
    int status = 0;
    while (waitpid(saver->pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(saver->pidFd);
    *saver = {};
    return status;
}
