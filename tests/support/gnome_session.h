#pragma once

// Test support: a private GNOME Shell, headless (gnome-shell --headless
// --virtual-monitor), on a session bus of its own, for the end-to-end tests
// of a GNOME session. Like SwaySession, its programs run as nobody when the
// test runs as root, everything lives in one private directory, and Close
// (the destructor, exit, or a parent-death signal) ends what it started.
// Its seat has the virtual devices of one remote-desktop session from the
// start (tests/support/remote_keyboard.cpp), through which keys are typed;
// and GNOME's session manager, whose inhibitors a program of the test may
// hold (tests/support/session_inhibitor.cpp, SESSION_INHIBITOR_PROGRAM).
//
//   GnomeSession gnome;
//   ASSERT_TRUE(gnome.Open()) << gnome.Log();
//   pid_t pid = gnome.Start({gnome.Share(WirloPath()), "-idle", "2"});
//   gnome.TypeKey(0x61);  // "a"

#include "tests/support/x_session.h"

#include <string>
#include <sys/types.h>
#include <vector>

class GnomeSession {
public:
    GnomeSession() = default;
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;
    ~GnomeSession() { Close(); }

    // Starts the bus and the shell with one virtual monitor of width x
    // height; returns once mutter's idle monitor answers, the Wayland
    // socket is there, the keyboard's session has started and the shell has
    // left the overview it starts in, false if that never comes (Log says
    // why).
    bool Open(int width = 1024, int height = 768);
    // Ends every program started, the shell and the bus; removes the
    // directory. Again is harmless.
    void Close();

    // A copy of file that the session's user can read and run.
    std::string Share(const std::string& file);
    // argv in the session as its user, with XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS, HOME and PATH, and env after them; its
    // output kept for Output; killed at Close.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ProgramOutput Output(pid_t pid) const;
    // Start and wait in one; a hung one is killed.
    ExitResult Run(const std::vector<std::string>& argv, int timeoutMs = 15000,
                   ProgramOutput* output = nullptr);

    // A key by its keysym, pressed and released on the seat; true once
    // mutter has taken both.
    bool TypeKey(unsigned keysym);

    // What the shell wrote, for a failure message.
    std::string Log() const;

    std::string dir, runtimeDir, waylandDisplay, busAddress, systemBusAddress;
    uid_t uid = 0;
    gid_t gid = 0;
    // GNOME's session manager runs too (where it is installed), with
    // none of its components: what holds idle inhibited answers there.
    bool hasSessionManager = false;

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int inFd, int outFd, int errFd);
    std::vector<std::string> Environment() const;
    int Typed() const;
    bool HideOverview();

    pid_t bus_ = 0, systemBus_ = 0, sessionManager_ = 0, shell_ = 0, keyboard_ = 0;
    int keyboardIn_ = -1;
    struct Program {
        pid_t pid;
        std::string out, err;
    };
    std::vector<Program> programs_;
};
