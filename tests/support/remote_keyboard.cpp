// A keyboard for a headless GNOME Shell: a session of mutter's remote
// desktop interface (org.gnome.Mutter.RemoteDesktop) on the session bus,
// whose virtual devices are on the seat from its start, as a desktop's
// keyboard and pointer are. Each line on stdin is a keysym (hex or
// decimal), pressed and released, and "typed" on stdout after it; "ready"
// once the session has started. Holds the session until stdin closes or the bus goes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <systemd/sd-bus.h>

static const char SERVICE[] = "org.gnome.Mutter.RemoteDesktop";

static bool Call(sd_bus* bus, const char* path, const char* interface, const char* member,
                 sd_bus_message** reply, const char* types, uint32_t keysym = 0, int pressed = 0)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = types[0] ? sd_bus_call_method(bus, SERVICE, path, interface, member, &error, reply,
                                          types, keysym, pressed)
                     : sd_bus_call_method(bus, SERVICE, path, interface, member, &error, reply, "");
    if (r < 0)
        std::fprintf(stderr, "remote_keyboard: %s: %s\n", member,
                     error.message ? error.message : "failed");
    sd_bus_error_free(&error);
    return r >= 0;
}

int main()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "remote_keyboard: no session bus\n");
        return 1;
    }
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    if (!Call(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", &reply, "") ||
        sd_bus_message_read(reply, "o", &path) < 0)
        return 1;
    std::string session = path;
    sd_bus_message_unref(reply);
    const char* interface = "org.gnome.Mutter.RemoteDesktop.Session";
    if (!Call(bus, session.c_str(), interface, "Start", nullptr, ""))
        return 1;
    // mutter makes the virtual keyboard at its first key: one now, that no
    // client takes for input, so that the seat has a keyboard before the
    // clients of the test bind theirs, and none misses a first key.
    constexpr uint32_t XK_SHIFT_L = 0xffe1;
    if (!Call(bus, session.c_str(), interface, "NotifyKeyboardKeysym", nullptr, "ub", XK_SHIFT_L,
              1) ||
        !Call(bus, session.c_str(), interface, "NotifyKeyboardKeysym", nullptr, "ub", XK_SHIFT_L,
              0))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        uint32_t keysym = (uint32_t)std::strtoul(line, nullptr, 0);
        if (!Call(bus, session.c_str(), interface, "NotifyKeyboardKeysym", nullptr, "ub", keysym,
                  1) ||
            !Call(bus, session.c_str(), interface, "NotifyKeyboardKeysym", nullptr, "ub", keysym,
                  0))
            return 1;
        std::printf("typed\n");
        std::fflush(stdout);
    }
    Call(bus, session.c_str(), interface, "Stop", nullptr, "");
    sd_bus_flush_close_unref(bus);
    return 0;
}
