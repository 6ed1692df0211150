/*
 * Builds a throwaway GNOME desktop in one temporary directory and takes it down again. Open starts
 * the pieces in the order they depend on each other: two buses, the session manager if installed,
 * the shell, then the keyboard program, waiting for a sign of life from each before going on.
 * Programs of the test then run with an environment made from the session's members, and their
 * output goes to files in the directory. Close works from the pids and the directory recorded so
 * far, so it also clears up after an Open that stopped half way.
 */
#include "tests/support/gnome_session.h"

#include "tests/support/unprivileged_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

// A first start of the shell compiles its JavaScript and its styles.
constexpr int READY_TIMEOUT_MS = 60000;
// Bounds two waits: the grace each process gets in Close after SIGTERM, and the time TypeKey gives
// the keyboard program to report a key.
constexpr int STOP_TIMEOUT_MS = 5000;

pid_t GnomeSession::Spawn(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env, int inFd, int outFd, int errFd)
{
    // A group of its own: the shell's Xwayland and helpers end with it.
    return SpawnAsUser({uid, gid}, dir, argv, env, inFd, outFd, errFd, true);
}

// Built afresh from the members at each call, so a program sees what was known when it was
// spawned: the buses and the shell start with an empty WAYLAND_DISPLAY, and programs started after
// Open get the real one.
std::vector<std::string> GnomeSession::Environment() const
{
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir, "XDG_RUNTIME_DIR=" + runtimeDir,
            "DBUS_SESSION_BUS_ADDRESS=" + busAddress, "WAYLAND_DISPLAY=" + waylandDisplay,
            "DBUS_SYSTEM_BUS_ADDRESS=" + systemBusAddress,
            // Settings as the schemas give them, with no dconf to start.
            "GSETTINGS_BACKEND=memory"};
}

bool GnomeSession::Open(int width, int height)
{
    // Registered before the directory or any process exists, so an exit at any later point of Open
    // still finds Close on the list.
    EndAtExit(this, [this] { Close(); });
    // Root's programs run as nobody, as in a desktop's session.
    const SessionUser user = UnprivilegedUser();
    uid = user.uid;
    gid = user.gid;
    char pattern[] = "/tmp/wirlo-gnome.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    dir = pattern;
    runtimeDir = dir + "/runtime";
    // mkdtemp makes a directory only its owner can enter. When the test runs as root, the programs
    // run under another uid and could not reach their sockets without the change of owner.
    if (mkdir(runtimeDir.c_str(), 0700) != 0 || chown(dir.c_str(), uid, gid) != 0 ||
        chown(runtimeDir.c_str(), uid, gid) != 0)
        return false;
    busAddress = "unix:path=" + runtimeDir + "/bus";
    systemBusAddress = "unix:path=" + runtimeDir + "/system_bus";

    // The shell will not start without a system bus either, though it
    // needs none of the system's services: a second bus of the session's
    // kind stands in for it.
    int log = open((dir + "/shell.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress},
                 Environment(), -1, log, log);
    systemBus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + systemBusAddress},
                       Environment(), -1, log, log);
    struct stat st;
    // A pid only says that the daemon was started. Clients can connect once its socket exists, so
    // both socket files are waited for before anything that needs a bus is spawned.
    if (bus_ <= 0 || systemBus_ <= 0 ||
        !WaitFor([&] { return stat((runtimeDir + "/bus").c_str(), &st) == 0 &&
                              stat((runtimeDir + "/system_bus").c_str(), &st) == 0; },
                 READY_TIMEOUT_MS)) {
        close(log);
        return false;
    }
    // GNOME's session manager, for its inhibitors, where it is installed:
    // a session of no components and no autostarted programs, begun before
    // the shell as a desktop's is.
    const std::string manager = "/usr/libexec/gnome-session-binary";
    // Without the manager installed this block is skipped and Open goes on with hasSessionManager
    // false. One that is installed but does not answer makes Open fail.
    if (access(manager.c_str(), X_OK) == 0) {
        std::string sessions = dir + "/config/gnome-session/sessions";
        std::error_code ignored;
        std::filesystem::create_directories(sessions, ignored);
        std::filesystem::create_directories(dir + "/autostart", ignored);
        std::ofstream(sessions + "/wirlo.session")
            << "[GNOME Session]\nName=Wirlo test\nRequiredComponents=\n";
        // Each level is handed over by itself, since chown does not descend into directories and
        // these were all made under the test's own uid.
        for (const char* made : {"/config", "/config/gnome-session", "/config/gnome-session/sessions",
                                 "/config/gnome-session/sessions/wirlo.session", "/autostart"})
            if (chown((dir + made).c_str(), uid, gid) != 0)
                return false;
        std::vector<std::string> env = Environment();
        env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
        env.push_back("XDG_CURRENT_DESKTOP=GNOME");
        sessionManager_ = Spawn({manager, "--session=wirlo", "--autostart=" + dir + "/autostart",
                                 "--disable-acceleration-check"},
                                env, -1, log, log);
        // Only the success of the call counts, not the answer in it: a reply shows that the
        // manager has taken its name on the bus and serves requests.
        hasSessionManager = sessionManager_ > 0 &&
                            WaitFor([&] { return Succeeded(Run({"gdbus", "call", "--session",
                                                                "--dest", "org.gnome.SessionManager",
                                                                "--object-path", "/org/gnome/SessionManager",
                                                                "--method",
                                                                "org.gnome.SessionManager.IsInhibited",
                                                                "8"})); },
                                    READY_TIMEOUT_MS);
        if (!hasSessionManager) {
            close(log);
            return false;
        }
    }
    // HideOverview depends on --unsafe-mode, as the shell refuses Eval calls without it.
    shell_ = Spawn({"gnome-shell", "--headless", "--virtual-monitor",
                    std::to_string(width) + "x" + std::to_string(height), "--unsafe-mode",
                    // No XWayland: its socket directory is root's here.
                    "--no-x11"},
                   Environment(), -1, log, log);
    close(log);
    bool ready = shell_ > 0 && WaitFor(
                                   [&] {
                                       // A shell that has died ends the wait at once instead of
                                       // using up the full minute. The same check after the wait
                                       // then turns that early true into a failure.
                                       if (WaitExit(shell_, 0).finished)
                                           return true;
                                       // Stored in the member, not in a local, because Environment
                                       // passes it on to the keyboard program and to everything
                                       // started later.
                                       waylandDisplay = FindEntry(runtimeDir, "wayland-");
                                       return !waylandDisplay.empty() &&
                                              Succeeded(Run({"gdbus", "call", "--session",
                                                             "--dest", "org.gnome.Mutter.IdleMonitor",
                                                             "--object-path",
                                                             "/org/gnome/Mutter/IdleMonitor/Core",
                                                             "--method",
                                                             "org.gnome.Mutter.IdleMonitor.GetIdletime"}));
                                   },
                                   READY_TIMEOUT_MS) &&
                 !WaitExit(shell_, 0).finished;
    if (!ready)
        return false;

    std::string keyboard = Share(REMOTE_KEYBOARD_PROGRAM);
    int in[2];
    // With O_CLOEXEC no program spawned later inherits the write end, so closing keyboardIn_ in
    // Close really ends the keyboard program's input.
    if (keyboard.empty() || pipe2(in, O_CLOEXEC) != 0)
        return false;
    int out = open((dir + "/keyboard.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((dir + "/keyboard.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    keyboard_ = Spawn({keyboard}, Environment(), in[0], out, err);
    close(in[0]);
    close(out);
    close(err);
    keyboardIn_ = in[1];
    // As with the shell, the wait ends on "ready" or on the program's death, and the last check
    // tells the two apart.
    if (keyboard_ <= 0 ||
        !WaitFor([&] { return ReadFile(dir + "/keyboard.out").find("ready\n") != std::string::npos ||
                              WaitExit(keyboard_, 0).finished; },
                 READY_TIMEOUT_MS) ||
        WaitExit(keyboard_, 0).finished)
        return false;
    // The shell shows its overview once it has started, which hides every
    // window and takes the keys; it is left as a user would leave it.
    return WaitFor([&] { return ReadFile(dir + "/shell.log").find("GNOME Shell started at") !=
                                std::string::npos; },
                   READY_TIMEOUT_MS) &&
           WaitFor([&] { return HideOverview(); }, READY_TIMEOUT_MS);
}

// Asks the shell to hide the overview and reports whether it has gone. Eval answers with a pair:
// true if the script ran, and its value as text. So (true, 'false') means neither visible nor
// still animating. The first call may only begin the animation, which is why Open repeats it until
// this holds.
bool GnomeSession::HideOverview()
{
    ProgramOutput output;
    ExitResult result =
        Run({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
             "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval",
             "Main.overview.hide(); Main.overview.visible || Main.overview.animationInProgress"},
            15000, &output);
    return Succeeded(result) && output.out.find("(true, 'false')") != std::string::npos;
}

void GnomeSession::Close()
{
    // The test's programs go first, while the shell and buses they use are still up. The session's
    // own processes follow, with the buses last because the others are their clients.
    LetGoAtExit(this);
    for (const Program& p : programs_)
        if (!WaitExit(p.pid, 0).finished)
            KillProgram(p.pid);
    programs_.clear();
    if (keyboardIn_ >= 0)
        close(keyboardIn_);
    keyboardIn_ = -1;
    for (pid_t* pid : {&keyboard_, &shell_, &sessionManager_, &bus_, &systemBus_}) {
        // A pid of 0 must not reach the kill below: negated it is still 0, which means the
        // caller's own process group, the test itself.
        if (*pid <= 0)
            continue;
        // The negative pid addresses the whole group that Spawn created. The second kill, after
        // the leader has ended, takes helpers that outlived it.
        kill(-*pid, SIGTERM);
        if (!WaitExit(*pid, STOP_TIMEOUT_MS).finished)
            KillProgram(*pid);
        kill(-*pid, SIGKILL);
        *pid = 0;
    }
    if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // An empty dir marks the session as closed: a second Close removes nothing, and Log returns an
    // empty string.
    dir.clear();
    hasSessionManager = false;
}

std::string GnomeSession::Share(const std::string& file)
{
    return ShareWithUser({uid, gid}, dir, file);
}

pid_t GnomeSession::Start(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env)
{
    std::vector<std::string> all = Environment();
    all.insert(all.end(), env.begin(), env.end());
    // mkstemp writes the final name over the X's in place, so out and err afterwards hold the real
    // paths, which Output reads later. The child writes through the inherited descriptors and
    // needs no rights to the files.
    std::string out = dir + "/program-out.XXXXXX";
    std::string err = dir + "/program-err.XXXXXX";
    int outFd = mkstemp(&out[0]);
    int errFd = mkstemp(&err[0]);
    pid_t pid = Spawn(argv, all, -1, outFd, errFd);
    close(outFd);
    close(errFd);
    if (pid > 0)
        programs_.push_back({pid, out, err});
    return pid;
}

// A pid that Start did not record, or one asked for after Close, gives two empty strings.
ProgramOutput GnomeSession::Output(pid_t pid) const
{
    for (const Program& p : programs_)
        if (p.pid == pid)
            return {ReadFile(p.out), ReadFile(p.err)};
    return {};
}

ExitResult GnomeSession::Run(const std::vector<std::string>& argv, int timeoutMs,
                             ProgramOutput* output)
{
    return RunAsUser({uid, gid}, dir, argv, Environment(), timeoutMs, output);
}

int GnomeSession::Typed() const
{
    std::string out = ReadFile(dir + "/keyboard.out");
    int count = 0;
    for (size_t at = out.find("typed\n"); at != std::string::npos; at = out.find("typed\n", at + 1))
        ++count;
    return count;
}

bool GnomeSession::TypeKey(unsigned keysym)
{
    // The count is taken before the key is written, so a quick reply cannot be missed. For keysym
    // 0x61 the line sent is "97", and a count going from 2 to 3 confirms it.
    int before = Typed();
    std::string line = std::to_string(keysym) + "\n";
    return keyboardIn_ >= 0 && write(keyboardIn_, line.data(), line.size()) == (ssize_t)line.size() &&
           WaitFor([&] { return Typed() > before; }, STOP_TIMEOUT_MS);
}

std::string GnomeSession::Log() const
{
    return dir.empty() ? "" : ReadFile(dir + "/shell.log") + ReadFile(dir + "/keyboard.err");
}
