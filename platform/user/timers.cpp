#include "platform/user/timers.h"

#include "platform/user/window_table.h"

#include <cstdint>
#include <time.h>

struct TimerRecord {
    HWND hwnd;  // null: free slot
    UINT_PTR id;
    UINT periodMs;
    int64_t dueMs;
};

constexpr int MAX_TIMERS = 8;
// Windows raises shorter periods to this.
constexpr UINT MIN_PERIOD_MS = 10;
static TimerRecord Timers[MAX_TIMERS];

static int64_t MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static int64_t (*Clock)() = MonotonicMs;

void UserUseTimerClock(int64_t (*clock)())
{
    Clock = clock ? clock : MonotonicMs;
}

int64_t UserTimerClockMs()
{
    return Clock();
}

static TimerRecord* FindTimer(HWND hwnd, UINT_PTR id)
{
    for (TimerRecord& t : Timers)
        if (t.hwnd && t.hwnd == hwnd && t.id == id)
            return &t;
    return nullptr;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC)
{
    if (!UserFindWindowRecord(hwnd))
        return 0;
    TimerRecord* t = FindTimer(hwnd, id);
    for (int i = 0; !t && i < MAX_TIMERS; ++i)
        if (!Timers[i].hwnd)
            t = &Timers[i];
    if (!t)
        return 0;
    UINT period = periodMs < MIN_PERIOD_MS ? MIN_PERIOD_MS : periodMs;
    *t = TimerRecord{hwnd, id, period, UserTimerClockMs() + period};
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    TimerRecord* t = FindTimer(hwnd, id);
    if (!t)
        return FALSE;
    *t = TimerRecord{};
    return TRUE;
}

void UserKillWindowTimers(HWND hwnd)
{
    for (TimerRecord& t : Timers)
        if (t.hwnd == hwnd)
            t = TimerRecord{};
}

// The timers of a window no one can see are held: not due however late,
// so that nothing is drawn for no one and the wait has no end. Held, a timer
// keeps its due time; seen again, it comes at once if that time passed
// meanwhile, and otherwise when it was due, within a period either way.
static TimerRecord* EarliestTimer()
{
    TimerRecord* earliest = nullptr;
    for (TimerRecord& t : Timers)
        if (t.hwnd && !UserWindowUnseen(t.hwnd) && (!earliest || t.dueMs < earliest->dueMs))
            earliest = &t;
    return earliest;
}

bool UserTakeDueTimer(MSG* msg)
{
    TimerRecord* t = EarliestTimer();
    int64_t now = UserTimerClockMs();
    if (!t || t->dueMs > now)
        return false;
    t->dueMs = now + t->periodMs;
    *msg = MSG{t->hwnd, WM_TIMER, t->id, 0, (DWORD)now, {0, 0}};
    return true;
}

int UserTimerTimeoutMs()
{
    TimerRecord* t = EarliestTimer();
    if (!t)
        return -1;
    int64_t wait = t->dueMs - UserTimerClockMs();
    return wait > 0 ? (int)wait : 0;
}
