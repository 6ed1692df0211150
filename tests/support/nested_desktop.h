#pragma once

// Test support: a Wayland compositor with its XWayland, in a window on a
// private Xvfb, as a user's desktop in a window: weston's X11 backend,
// KWin's or GNOME Shell's (mutter's). The Xvfb is the user's screen, keyboard and mouse: XTest input on
// it reaches the compositor as a seat's, and the compositor's pictures are
// read back from it. The compositor and every program started in it run as
// nobody when the test runs as root (as the compositors and XWayland want),
// all in one private directory of that user's.
//
//   NestedDesktop desktop;
//   ASSERT_TRUE(desktop.Open(NESTED_WESTON)) << desktop.Log();
//   std::string wirlo = desktop.Share(WirloPath());
//   pid_t pid = desktop.Start({wirlo, "/s"});   // through XWayland
//   desktop.TypeKey("a");
//
// gtest-free: a call answers false (or empty) where something fails. It ends
// what it started at Close, which the destructor does, at exit for a test
// process that ends without unwinding, and by a parent-death signal for one
// killed outright.

#include "tests/support/x_session.h"

#include <string>
#include <sys/types.h>
#include <vector>

enum NestedCompositor {
    NESTED_WESTON,  // weston --backend=x11-backend.so --xwayland
    NESTED_KWIN,    // kwin_wayland --x11-display --xwayland, a copy of it
    NESTED_GNOME,   // gnome-shell --nested, 800x600 whatever is asked
};

class NestedDesktop {
public:
    NestedDesktop() = default;
    NestedDesktop(const NestedDesktop&) = delete;
    NestedDesktop& operator=(const NestedDesktop&) = delete;
    ~NestedDesktop() { Close(); }

    // The programs the compositor needs on $PATH.
    static std::vector<std::string> Programs(NestedCompositor compositor);

    // Starts the Xvfb, the compositor on it at the Xvfb's size (GNOME Shell's
    // is always 800x600) and its XWayland, and lets the test process into
    // that XWayland; true once the
    // test process is connected to it, false if that never comes (Log says
    // why).
    bool Open(NestedCompositor compositor, int width = 1024, int height = 768);
    // Ends the programs still running, the compositor, its XWayland and the
    // Xvfb, and removes the directory. Again is harmless.
    void Close();
    // SIGKILL to everything started, and nothing else.
    void KillEverything();

    // A copy of file that the desktop's user can read and run.
    std::string Share(const std::string& file);
    // argv run on the desktop as its user, with DISPLAY naming the XWayland
    // (and XAUTHORITY the file mutter writes for it) and no WAYLAND_DISPLAY:
    // a program that could speak either speaks X. env entries (KEY=VALUE)
    // are added last; WAYLAND_DISPLAY=WAYLAND_SOCKET among them makes it
    // speak Wayland. Its stdout and stderr are kept for Output; killed at
    // Close.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // The compositor's socket in the desktop's XDG_RUNTIME_DIR.
    static constexpr const char* WAYLAND_SOCKET = "wayland-1";
    ProgramOutput Output(pid_t pid) const;

    // The compositor's output as the screen shows it.
    bool Screenshot(Picture* picture);
    // Input as the user's, through the Xvfb's keyboard and mouse: a key by
    // its keysym name, a button (1 left, 3 right) where the pointer is, the
    // pointer put at a point of the output (weston's own pointer follows
    // the Xvfb's by its moves: it is first brought level with it at the
    // corner) or moved by an offset.
    bool TypeKey(const std::string& keysymName);
    bool ClickButton(int button);
    bool SetCursor(int x, int y);
    bool MoveCursor(int dx, int dy);
    // Whether the compositor's window on the Xvfb shows a cursor: KWin's
    // cursor is that window's; weston draws its own into the output and
    // leaves the window's blank.
    bool WindowShowsCursor();

    // What the compositor wrote, for a failure message.
    std::string Log() const;

    Display* screen = nullptr;  // the test's connection to the Xvfb
    Display* xwayland = nullptr;  // and to the compositor's XWayland

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int outFd, int errFd);
    bool FindXWayland(NestedCompositor compositor);
    bool GrantTestProcess();
    bool RunAsUser(const std::vector<std::string>& argv);
    std::vector<std::string> XEnvironment() const;
    bool WaitStill();
    bool LeaveOverview();

    XvfbServer server_{};
    std::string dir_, home_, runtimeDir_, xDisplay_, xAuthority_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    NestedCompositor kind_ = NESTED_WESTON;
    pid_t compositor_ = 0;
    int pointerX_ = 0, pointerY_ = 0;
    struct Program {
        pid_t pid;
        std::string out, err;
    };
    std::vector<Program> programs_;
};
