#include "platform/idle/idle_watch.h"

#include "platform/idle/idle_compositor.h"
#include "platform/idle/idle_gnome.h"
#include "platform/idle/idle_saver.h"
#include "platform/report.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>

// Why the watch cannot run, where it finds no Wayland desktop.
static const char ON_X[] =
    "-idle watches a Wayland desktop, and $WAYLAND_DISPLAY is not set; on X, "
    "XScreenSaver, xss-lock or xautolock, or MATE's or Xfce's saver runs Wirlo after idle time";

// What the loop has learnt since it last acted.
struct Heard {
    bool began;  // an idle period began
    bool lostCompositor, lostBus;
    bool signalled;
};

struct Watch {
    bool gnome;  // idle time from mutter
    IdleSaver saver;
    int signalFd;
};

static void Take(IdleNews news, Heard* heard, bool* lost)
{
    if (news == IDLE_BEGAN)
        heard->began = true;
    else if (news == IDLE_LOST)
        *lost = true;
}

// Everything that has come, waiting for it only where nothing has.
static Heard Listen(const Watch& watch, bool wait)
{
    Heard heard = {};
    int busTimeoutMs = -1;
    pollfd fds[4] = {
        {watch.signalFd, POLLIN, 0},
        {IdleCompositorFd(), POLLIN, 0},
        watch.gnome ? IdleGnomePoll(&busTimeoutMs) : pollfd{-1, 0, 0},
        {watch.saver.pid ? watch.saver.pidFd : -1, POLLIN, 0},
    };
    if (wait && poll(fds, 4, busTimeoutMs) < 0 && errno != EINTR)
        fds[0].revents = POLLIN;  // cannot wait: end as a signal would, in order
    heard.signalled = fds[0].revents != 0;
    Take(IdleReadCompositor(fds[1].revents != 0), &heard, &heard.lostCompositor);
    if (watch.gnome)
        Take(IdleReadGnome(), &heard, &heard.lostBus);
    return heard;
}

// A saver that ended as it should (on input, or ended by someone's signal)
// is followed by the next idle period; one that failed ends the watch.
static bool EndedInFailure(int waitStatus, int* status)
{
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
        return false;
    if (WIFSIGNALED(waitStatus)) {
        int number = WTERMSIG(waitStatus);
        if (number == SIGTERM || number == SIGINT || number == SIGKILL)
            return false;
        ReportLine("the saver ended by signal %d (%s)", number, strsignal(number));
        *status = 1;
        return true;
    }
    // Its own line said why.
    *status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
    return true;
}

static int Run(Watch* watch)
{
    bool wait = false;
    for (;;) {
        Heard heard = Listen(*watch, wait);
        wait = true;
        if (heard.signalled) {
            IdleStopSaver(&watch->saver);
            return 0;
        }
        if (heard.lostCompositor || heard.lostBus) {
            // A saver that saw the compositor go has said so itself.
            int waitStatus = IdleStopSaver(&watch->saver);
            if (!(heard.lostCompositor && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 1))
                ReportLine("lost the connection to the %s",
                           heard.lostCompositor ? "Wayland compositor" : "session bus");
            return 1;
        }
        int waitStatus, status;
        if (IdleSaverEnded(&watch->saver, &waitStatus) && EndedInFailure(waitStatus, &status))
            return status;
        // An idle period that began while the saver ran is the saver's own.
        if (!watch->saver.pid && heard.began && !IdleStartSaver(&watch->saver))
            return 1;
    }
}

int IdleWatch(uint32_t seconds, int signalFd)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        ReportLine("%s", ON_X);
        return 1;
    }
    if (!IdleConnectCompositor()) {
        ReportLine("cannot connect to the Wayland compositor \"%s\"", name);
        return 1;
    }
    uint32_t timeoutMs = seconds * 1000;
    Watch watch = {};
    watch.signalFd = signalFd;
    if (IdleCompositorProtocol() != IDLE_PROTOCOL_NONE) {
        IdleWatchCompositor(timeoutMs);
    } else if (IdleGnomeOpen(timeoutMs)) {
        watch.gnome = true;
    } else {
        IdleDisconnectCompositor();
        ReportLine("the compositor on \"%s\" offers no idle time: neither ext-idle-notify-v1 nor "
                   "org_kde_kwin_idle, and no org.gnome.Mutter.IdleMonitor on the session bus",
                   name);
        return 1;
    }
    int status = Run(&watch);
    IdleGnomeClose();
    IdleDisconnectCompositor();
    return status;
}
