#include "platform/idle/idle_gnome.h"

#include <cstdarg>
#include <ctime>
#include <systemd/sd-bus.h>

static const char MONITOR[] = "org.gnome.Mutter.IdleMonitor";
static const char MONITOR_PATH[] = "/org/gnome/Mutter/IdleMonitor/Core";

static struct {
    sd_bus* bus;
    uint32_t watch;  // mutter's id of our idle watch
    bool began;
} Gnome;

// Watches of every client are told on the same path; ours by its id. No
// sender in the match: a signal sent to us alone carries mutter's unique
// name, which a match on its well-known one would not take.
static int OnWatchFired(sd_bus_message* message, void*, sd_bus_error*)
{
    uint32_t id;
    if (sd_bus_message_read(message, "u", &id) >= 0 && id == Gnome.watch)
        Gnome.began = true;
    return 0;
}

// A method of service's interface of the same name, on path; the
// arguments as sd_bus_call_method takes them.
static bool Call(const char* service, const char* path, const char* member,
                 sd_bus_message** reply, const char* types, ...)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    va_list arguments;
    va_start(arguments, types);
    int r = sd_bus_call_methodv(Gnome.bus, service, path, service, member, &error, reply, types,
                                arguments);
    va_end(arguments);
    sd_bus_error_free(&error);
    return r >= 0;
}

// mutter's idle time in milliseconds, or false where it does not answer.
static bool IdleTime(uint64_t* ms)
{
    sd_bus_message* reply = nullptr;
    bool ok = Call(MONITOR, MONITOR_PATH, "GetIdletime", &reply, "") &&
              sd_bus_message_read(reply, "t", ms) >= 0;
    sd_bus_message_unref(reply);
    return ok;
}

bool IdleGnomeOpen(uint32_t timeoutMs)
{
    Gnome = {};
    if (sd_bus_open_user(&Gnome.bus) < 0) {
        Gnome.bus = nullptr;
        return false;
    }
    uint64_t idle;
    sd_bus_message* reply = nullptr;
    bool ok = IdleTime(&idle) &&
              sd_bus_match_signal(Gnome.bus, nullptr, nullptr, MONITOR_PATH, MONITOR, "WatchFired",
                                  OnWatchFired, nullptr) >= 0 &&
              Call(MONITOR, MONITOR_PATH, "AddIdleWatch", &reply, "t", (uint64_t)timeoutMs) &&
              sd_bus_message_read(reply, "u", &Gnome.watch) >= 0;
    sd_bus_message_unref(reply);
    if (!ok) {
        IdleGnomeClose();
        return false;
    }
    return true;
}

pollfd IdleGnomePoll(int* timeoutMs)
{
    *timeoutMs = -1;
    if (!Gnome.bus)
        return {-1, 0, 0};
    pollfd wanted = {sd_bus_get_fd(Gnome.bus), (short)sd_bus_get_events(Gnome.bus), 0};
    uint64_t until;
    if (sd_bus_get_timeout(Gnome.bus, &until) >= 0 && until != UINT64_MAX) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t nowUs = (uint64_t)now.tv_sec * 1000000 + (uint64_t)now.tv_nsec / 1000;
        *timeoutMs = until <= nowUs ? 0 : (int)((until - nowUs + 999) / 1000);
    }
    return wanted;
}

IdleNews IdleReadGnome()
{
    int r;
    while ((r = sd_bus_process(Gnome.bus, nullptr)) > 0) {
    }
    if (r < 0)
        return IDLE_LOST;
    bool began = Gnome.began;
    Gnome.began = false;
    return began ? IDLE_BEGAN : IDLE_QUIET;
}

void IdleGnomeClose()
{
    if (Gnome.bus)
        sd_bus_flush_close_unref(Gnome.bus);
    Gnome = {};
}
