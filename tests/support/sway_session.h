#pragma once

// Test support: a private sway, headless, for the end-to-end tests of a
// Wayland session. sway refuses to run as root, so when the test runs as
// root the compositor and every program started in it run as nobody (uid
// and gid 65534); otherwise they run as the test's own user. Everything
// lives in one private directory owned by that user, mode 0700: sway's
// XDG_RUNTIME_DIR, its config, the programs' output, the pictures read back
// and the copies of files that user could not read where they are (a build
// tree inside a 0700 home).
//
//   SwaySession sway;
//   ASSERT_TRUE(sway.Open()) << sway.Log();
//   std::string wirlo = sway.Share(WirloPath());
//   pid_t pid = sway.Start({wirlo, "/s"});               // native Wayland
//   pid_t old = sway.Start({wirlo, "/s"}, {}, true);     // through XWayland
//   Picture picture;
//   sway.Screenshot(&picture);
//   sway.TypeKey("a");
//
// The session is gtest-free: its calls answer false (or an empty string)
// where something fails, and the test says what it expected. Its seat has
// a keyboard and a pointer from the start, as a desktop's has. It ends what
// it started at Close, which the destructor does, at exit for a test
// process that ends without unwinding, and by a parent-death signal for one
// killed outright.

#include "tests/support/x_session.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

class SwaySession {
public:
    SwaySession() = default;
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;
    ~SwaySession() { Close(); }

    // Starts sway with one headless output of width x height, XWayland
    // enabled, and extraConfig (sway config lines) after that, and gives its
    // seat a virtual keyboard and a virtual pointer that stay; returns once
    // the output has that size and the seat has both, false if it never
    // does (Log says why).
    bool Open(int width = 1024, int height = 768, const std::string& extraConfig = "");
    // Ends the programs still running, the compositor with its XWayland, and
    // removes the directory. Again is harmless.
    void Close();
    // SIGKILL to everything started, and nothing else.
    void KillEverything();
    // SIGKILL to sway and its XWayland only, as a crash would end them: the
    // programs in the session are left to notice.
    void KillCompositor();

    // XWayland's display (":N"), starting the server if it has not started:
    // sway starts it on the first X client. The test process itself may
    // connect to it too. Empty if it does not come up within timeoutMs.
    std::string XDisplay(int timeoutMs = 30000);

    // A copy of file in the session's directory that the session's user can
    // read and run; its mode bits are kept. Empty if the copy fails.
    std::string Share(const std::string& file);

    // argv run in the session as its user, with XDG_RUNTIME_DIR,
    // WAYLAND_DISPLAY, SWAYSOCK, HOME and PATH set; withX, DISPLAY in
    // WAYLAND_DISPLAY's place (XWayland is started for it), so that a
    // program that could speak either speaks X; nothing else of the test's
    // environment. env entries (KEY=VALUE) are added last. Its stdout and
    // stderr are kept for Output. Killed at Close if it still runs.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                bool withX = false);
    // What a program from Start wrote so far.
    ProgramOutput Output(pid_t pid) const;
    // Start and wait in one, for the session's tools; a hung one is killed.
    ExitResult Run(const std::vector<std::string>& argv, int timeoutMs = 15000,
                   ProgramOutput* output = nullptr);

    // A sway command through swaymsg (for example "workspace 2"); true if
    // sway ran it.
    bool Command(const std::string& command);
    // swaymsg -t type (get_tree, get_outputs...): the JSON, empty on failure.
    std::string Query(const std::string& type);
    // The same, parsed; null on failure.
    nlohmann::json QueryJson(const std::string& type);

    // The outputs as they are now, read back with grim: the whole layout,
    // with the cursor drawn in where withCursor.
    bool Screenshot(Picture* picture, bool withCursor = false);

    // Input through the seat, as a user's: a key by its XKB name ("a",
    // "Escape", "Shift_L") pressed and released through wtype's virtual
    // keyboard; the cursor put at a point of the output or moved by an
    // offset; a button ("button1" left, "button2" middle, "button3" right)
    // pressed and released where the cursor is.
    // The cursor's are of the seat named ("-": the default one).
    bool TypeKey(const std::string& keyName);
    bool SetCursor(int x, int y, const std::string& seat = "-");
    bool MoveCursor(int dx, int dy, const std::string& seat = "-");
    bool ClickButton(const std::string& button, const std::string& seat = "-");
    // A second seat of that name, with a pointer of its own that stays and
    // that the seat_pointer program drives: by 1,0 on SIGUSR1 and on SIGUSR2
    // by action ("move": 20,10; "click": the left button). Its pid once sway
    // has the seat with the pointer, 0 if it never does.
    pid_t AddSeat(const std::string& name, const std::string& action);

    // What sway wrote on stderr, for a failure message.
    std::string Log() const;

    std::string dir;             // the session's directory
    std::string runtimeDir;      // XDG_RUNTIME_DIR
    std::string waylandDisplay;  // the socket's name in runtimeDir ("wayland-1")
    std::string swaySocket;      // the IPC socket's path
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t sway = 0;

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int outFd, int errFd, bool ownGroup);
    std::vector<std::string> Environment(bool withX);
    bool GrantTestProcess();
    bool AddSeatDevices();

    std::string xDisplay_;
    struct Program {
        pid_t pid;
        std::string out, err;
    };
    std::vector<Program> programs_;
};

// Reading sway's replies. A rectangle as sway gives one ("rect").
struct SwayRect {
    int x, y, width, height;
    bool operator==(const SwayRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The node's "rect"; false if it has none.
bool RectOf(const nlohmann::json& node, SwayRect* rect);

// The first node of a tree (get_tree) or an element of a list (get_outputs,
// get_seats) for which match holds, depth first through "nodes" and
// "floating_nodes"; null if none.
const nlohmann::json* FindSwayNode(const nlohmann::json& tree,
                                   const std::function<bool(const nlohmann::json&)>& match);

// The first whose key has that value ("name", "app_id").
const nlohmann::json* FindSwayNode(const nlohmann::json& tree, const char* key,
                                   const std::string& value);
// What they answer points into tree: never into a reply about to go.
const nlohmann::json* FindSwayNode(nlohmann::json&& tree,
                                   const std::function<bool(const nlohmann::json&)>& match) = delete;
const nlohmann::json* FindSwayNode(nlohmann::json&& tree, const char* key,
                                   const std::string& value) = delete;
