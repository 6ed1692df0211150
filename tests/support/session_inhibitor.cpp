// Holds idle inhibited in a GNOME session, as a video player does: one
// org.gnome.SessionManager.Inhibit with the idle flag, which the session
// manager keeps while this connection lives. Says "held" on stdout once it
// is, then waits to be killed.
#include <cstdio>
#include <systemd/sd-bus.h>
#include <unistd.h>

// GsmInhibitorFlag: inhibit the session being marked as idle.
constexpr uint32_t INHIBIT_IDLE = 8;

int main()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "session_inhibitor: no session bus\n");
        return 1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                           "org.gnome.SessionManager", "Inhibit", &error, &reply, "susu",
                           "wirlo-test", 0u, "a test holds idle", INHIBIT_IDLE) < 0) {
        std::fprintf(stderr, "session_inhibitor: %s\n", error.message ? error.message : "failed");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
