#include "platform/x11/x11_events.h"
#include "platform/x11/x11_queue.h"
#include "platform/x11/x11_windows.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

constexpr int QUEUE_CAPACITY = 256;
static MSG Queue[QUEUE_CAPACITY];
static int QueueHead, QueueCount;
static bool QuitPosted;
static int QuitCode;
static int FailureStatus;  // 0: none under way
static bool FailureActedOn;
static int SignalPipe[2] = {-1, -1};

static MSG& QueueAt(int i)
{
    return Queue[(QueueHead + i) % QUEUE_CAPACITY];
}

// A burst of pointer motion is worth one message, the latest position, and a
// burst of size changes one message, the latest size: a host resized many
// times over must neither fill the queue nor leave the view at a stale size.
static bool MergeIntoQueued(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG* merged = nullptr;
    if (msg == WM_MOUSEMOVE && QueueCount > 0) {
        MSG& last = QueueAt(QueueCount - 1);
        if (last.message == WM_MOUSEMOVE && last.hwnd == hwnd)
            merged = &last;
    }
    for (int i = 0; msg == WM_SIZE && !merged && i < QueueCount; ++i)
        if (QueueAt(i).message == WM_SIZE && QueueAt(i).hwnd == hwnd)
            merged = &QueueAt(i);
    if (!merged)
        return false;
    merged->wParam = wParam;
    merged->lParam = lParam;
    return true;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* r = hwnd ? X11FindWindow(hwnd) : nullptr;
    if (hwnd && (!r || r->destroying))
        return FALSE;
    if (MergeIntoQueued(hwnd, msg, wParam, lParam))
        return TRUE;
    if (QueueCount == QUEUE_CAPACITY)
        return FALSE;
    QueueAt(QueueCount++) = MSG{hwnd, msg, wParam, lParam, 0, {0, 0}};
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    QuitPosted = true;
    QuitCode = FailureStatus ? FailureStatus : exitCode;
}

bool X11EndLoopInFailure(int status)
{
    if (FailureStatus)
        return false;
    FailureStatus = status;
    FailureActedOn = false;
    return true;
}

static bool TakeFailure()
{
    if (!FailureStatus || FailureActedOn)
        return false;
    FailureActedOn = true;
    X11DestroyAllWindows();
    PostQuitMessage(FailureStatus);
    return true;
}

void X11ForgetMessages(HWND hwnd)
{
    int kept = 0;
    for (int i = 0; i < QueueCount; ++i)
        if (QueueAt(i).hwnd != hwnd)
            QueueAt(kept++) = QueueAt(i);
    QueueCount = kept;
}

static bool TakePosted(MSG* msg)
{
    if (QueueCount == 0)
        return false;
    *msg = QueueAt(0);
    QueueHead = (QueueHead + 1) % QUEUE_CAPACITY;
    --QueueCount;
    return true;
}

static bool TakeXEvents()
{
    Display* display = X11Display();
    bool any = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        X11TranslateEvent(event);
        any = true;
    }
    return any;
}

static bool TakePaint(MSG* msg)
{
    for (WindowRecord& r : Windows) {
        if (r.xid != None && r.needsPaint && !r.destroying) {
            r.needsPaint = false;
            *msg = MSG{X11Handle(r.xid), WM_PAINT, 0, 0, 0, {0, 0}};
            return true;
        }
    }
    return false;
}

// Every signal we catch ends the process the same way, whatever it is doing:
// the message loop or the dialog's loop sees the pipe, everything is
// released, and the process then ends by the signal itself (X11EndBySignal).
static volatile sig_atomic_t CaughtSignal;

static void OnSignal(int number)
{
    if (!CaughtSignal)
        CaughtSignal = number;
    int saved = errno;
    char byte = 1;
    if (write(SignalPipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

void X11InstallSignalHandlers()
{
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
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
    // A server that goes away must end the saver through the I/O error
    // handler's clear message and status, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

int X11SignalPipe()
{
    return SignalPipe[0];
}

int X11CaughtSignal()
{
    return CaughtSignal;
}

void X11EndBySignal()
{
    int number = CaughtSignal;
    if (!number)
        return;
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// A signal ends the saver the way closing its windows would: every
// WM_DESTROY runs, so GL contexts and device contexts are released.
static bool TakeSignal()
{
    char bytes[16];
    if (SignalPipe[0] < 0 || read(SignalPipe[0], bytes, sizeof bytes) <= 0)
        return false;
    X11DestroyAllWindows();
    PostQuitMessage(0);
    return true;
}

static void WaitForInput(int timeoutMs)
{
    Display* display = X11Display();
    XFlush(display);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {SignalPipe[0], POLLIN, 0}};
    poll(fds, SignalPipe[0] >= 0 ? 2 : 1, timeoutMs);
}

// A failure first, which destroys every window; then posted messages, then
// the quit, then the X events, which post more;
// paint and timer messages are made up only when nothing else waits.
BOOL GetMessage(MSG* msg, HWND, UINT, UINT)
{
    for (;;) {
        if (TakeFailure())
            continue;
        if (TakePosted(msg))
            return TRUE;
        if (QuitPosted) {
            QuitPosted = false;
            FailureStatus = 0;
            *msg = MSG{nullptr, WM_QUIT, (WPARAM)QuitCode, 0, 0, {0, 0}};
            return FALSE;
        }
        if (TakeXEvents() || TakeSignal())
            continue;
        if (TakePaint(msg) || X11TakeDueTimer(msg))
            return TRUE;
        WaitForInput(X11TimerTimeoutMs());
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    WindowRecord* r = X11FindWindow(msg->hwnd);
    if (!r)
        return 0;
    return r->windowClass->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // The server has filled the exposed area with the class background
        // already; the window may still say it drew its own.
        if (WindowRecord* r = X11FindWindow(hwnd))
            r->windowClass->proc(hwnd, WM_ERASEBKGND, (WPARAM)GetDC(hwnd), 0);
        return 0;
    default:
        return 0;
    }
}
