#include "platform/user/message_queue.h"

#include "platform/report.h"
#include "platform/user/signals.h"
#include "platform/user/timers.h"
#include "platform/user/user_driver.h"
#include "platform/user/window.h"
#include "platform/user/window_table.h"

#include <cstdarg>
#include <sys/resource.h>
#include <unistd.h>

constexpr int QUEUE_CAPACITY = 256;
static MSG Queue[QUEUE_CAPACITY];
static int QueueHead, QueueCount;
static bool QuitPosted;
static int QuitCode;
static bool FailureUnderWay;
static bool FailureActedOn;
static bool ConnectionLost;
static bool LossActedOn;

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
    WindowRecord* r = hwnd ? UserFindWindowRecord(hwnd) : nullptr;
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
    QuitCode = exitCode;
}

bool UserEndLoopInFailure()
{
    if (FailureUnderWay)
        return false;
    FailureUnderWay = true;
    FailureActedOn = false;
    return true;
}

void UserFailGl(const char* format, ...)
{
    if (!UserEndLoopInFailure())
        return;
    va_list args;
    va_start(args, format);
    ReportLineV(format, args);
    va_end(args);
}

bool UserFailGlDriverOverLimit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    UserFailGl("no OpenGL context: the GL library could not load its driver within the "
               "address-space limit of %llu MB (RLIMIT_AS, ulimit -v)",
               (unsigned long long)(limit.rlim_cur >> 20));
    return true;
}

static bool TakeFailure()
{
    if (!FailureUnderWay || FailureActedOn)
        return false;
    FailureActedOn = true;
    UserDestroyAllWindows();
    PostQuitMessage(0);
    return true;
}

void UserConnectionLost(const char* peer)
{
    if (ConnectionLost)
        return;
    ConnectionLost = true;
    LossActedOn = false;
    ReportLine("lost the connection to %s", peer);
}

// Nothing the windows hold can be given back through the connection any
// more; their procedures still hear WM_DESTROY, and the driver's calls on
// the dead connection fail quietly.
static bool TakeLostConnection()
{
    if (!ConnectionLost || LossActedOn)
        return false;
    LossActedOn = true;
    UserDestroyAllWindows();
    PostQuitMessage(1);
    return true;
}

void UserForgetMessages(HWND hwnd)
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

static bool TakePaint(MSG* msg)
{
    for (WindowRecord& r : UserWindows) {
        if (r.hwnd && r.needsPaint && !r.destroying) {
            r.needsPaint = false;
            *msg = MSG{r.hwnd, WM_PAINT, 0, 0, 0, {0, 0}};
            return true;
        }
    }
    return false;
}

// A signal ends the saver the way closing its windows would: every
// WM_DESTROY runs, so GL contexts and device contexts are released.
static bool TakeSignal()
{
    char bytes[16];
    if (UserSignalPipe() < 0 || read(UserSignalPipe(), bytes, sizeof bytes) <= 0)
        return false;
    UserDestroyAllWindows();
    PostQuitMessage(0);
    return true;
}

// A failure or a lost connection first, which destroys every window; then
// posted messages, then the quit, then the native events, which post more;
// paint and timer messages are made up only when nothing else waits. The
// quit that ends a failed loop is GetMessage's failure, as Win32 reports
// one, so that the program's loop can tell it from an end it chose.
BOOL GetMessage(MSG* msg, HWND, UINT, UINT)
{
    for (;;) {
        if (TakeFailure() || TakeLostConnection())
            continue;
        if (TakePosted(msg))
            return TRUE;
        if (QuitPosted) {
            QuitPosted = false;
            bool failed = FailureUnderWay;
            FailureUnderWay = false;
            *msg = MSG{nullptr, WM_QUIT, (WPARAM)QuitCode, 0, 0, {0, 0}};
            return failed ? -1 : FALSE;
        }
        // The signal is looked for after every batch of events: a window
        // system that never runs dry must not hold it off.
        bool events = Driver().processEvents();
        if (TakeSignal() || events)
            continue;
        if (TakePaint(msg) || UserTakeDueTimer(msg))
            return TRUE;
        Driver().waitForEvents(UserTimerTimeoutMs(), UserSignalPipe());
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    WindowRecord* r = UserFindWindowRecord(msg->hwnd);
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
        // The window system has filled the exposed area with the class
        // background already; the window may still say it drew its own.
        if (WindowRecord* r = UserFindWindowRecord(hwnd))
            r->windowClass->proc(hwnd, WM_ERASEBKGND, (WPARAM)GetDC(hwnd), 0);
        return 0;
    default:
        return 0;
    }
}
