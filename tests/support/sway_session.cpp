/*
 * Keeps a headless sway in a temporary directory and drives it for a test. Open makes the
 * directory, starts the compositor and polls its IPC until the output and the seat are as asked;
 * the other calls rely on the user, paths and sockets it stores. Commands, queries, keys and
 * screenshots run a tool such as swaymsg to its end, while programs from Start stay listed in
 * programs_ until Close. XWayland's display is looked up on first need and cached.
 */
#include "tests/support/sway_session.h"

#include "tests/support/unprivileged_process.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

constexpr int READY_TIMEOUT_MS = 30000;
constexpr int STOP_TIMEOUT_MS = 5000;

static std::string WithoutSpaces(std::string text)
{
    // Turns echo's ":1" and newline into ":1"; a blank file comes out empty. isspace needs the
    // cast, being undefined for negative chars.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace((unsigned char)c); }),
               text.end());
    return text;
}

pid_t SwaySession::Spawn(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env, int outFd, int errFd, bool ownGroup)
{
    // The compositor's group is its own, so that it and its XWayland end
    // together, whatever the test process is doing then.
    return SpawnAsUser({uid, gid}, dir, argv, env, -1, outFd, errFd, ownGroup);
}

std::vector<std::string> SwaySession::Environment(bool withX)
{
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + dir,
        "XDG_RUNTIME_DIR=" + runtimeDir,
        "SWAYSOCK=" + swaySocket,
    };
    // XDisplay may start the server and wait for it. It runs swaymsg with Environment(false), so
    // the two do not call each other in a circle.
    if (withX)
        env.push_back("DISPLAY=" + XDisplay());
    else
        env.push_back("WAYLAND_DISPLAY=" + waylandDisplay);
    return env;
}

bool SwaySession::Open(int width, int height, const std::string& extraConfig)
{
    // Set before anything starts, so that an exit halfway through Open is covered too.
    EndAtExit(this, [this] { KillEverything(); });
    // sway refuses root.
    const SessionUser user = UnprivilegedUser();
    uid = user.uid;
    gid = user.gid;
    char pattern[] = "/tmp/wirlo-sway.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    dir = pattern;
    runtimeDir = dir + "/runtime";
    // mkdtemp makes the directory the test process's own; a sway running as another user could not
    // create its sockets there without the chown.
    if (mkdir(runtimeDir.c_str(), 0700) != 0 || chown(dir.c_str(), uid, gid) != 0 ||
        chown(runtimeDir.c_str(), uid, gid) != 0)
        return false;

    std::ostringstream config;
    config << "output HEADLESS-1 resolution " << width << "x" << height << "\n"
           << "xwayland enable\n"
           << extraConfig << "\n";
    std::string configPath = dir + "/config";
    if (!WriteFile(configPath, config.str()))
        return false;

    int log = open((dir + "/sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + runtimeDir, "WLR_BACKENDS=headless",
                                    "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    sway = Spawn({"sway", "-c", configPath}, env, log, log, true);
    close(log);
    if (sway <= 0)
        return false;

    // Ready: both sockets there and the output at its size.
    const SwayRect whole = {0, 0, width, height};
    bool ready = WaitFor(
        [&] {
            // A sway that has exited ends the wait at once instead of using up the 30 seconds; the
            // second WaitExit after the wait turns that true into a failure.
            if (WaitExit(sway, 0).finished)
                return true;
            std::string ipc = FindEntry(runtimeDir, "sway-ipc.");
            waylandDisplay = FindEntry(runtimeDir, "wayland-");
            if (ipc.empty() || waylandDisplay.empty())
                return false;
            // Must be set before QueryJson, whose swaymsg finds the compositor through SWAYSOCK.
            swaySocket = runtimeDir + "/" + ipc;
            const nlohmann::json outputs = QueryJson("get_outputs");
            const nlohmann::json* output = FindSwayNode(outputs, "name", "HEADLESS-1");
            SwayRect rect;
            return output && RectOf(*output, &rect) && rect == whole;
        },
        READY_TIMEOUT_MS) && !WaitExit(sway, 0).finished;
    return ready && AddSeatDevices();
}

// A seat with no devices has no capabilities, and its clients take no
// keyboard or pointer: a key from a virtual keyboard that comes and goes
// reaches a client only if the client has bound its keyboard in time, and
// the cursor's moves and presses reach none. A keyboard and a pointer that
// stay, as a desktop's do, give every client both from the start.
bool SwaySession::AddSeatDevices()
{
    std::string pointer = Share(SEAT_POINTER_PROGRAM);
    // wtype's keyboard lasts as long as wtype does, so it is told to sleep 86400000 ms, a day.
    // Close ends it with the other programs.
    if (pointer.empty() || Start({pointer}) <= 0 || Start({"wtype", "-s", "86400000"}) <= 0)
        return false;
    bool both = WaitFor(
        [&] {
            // Bits of wl_seat's capabilities: 1 the pointer, 2 the keyboard.
            const nlohmann::json seats = QueryJson("get_seats");
            return FindSwayNode(seats, [](const nlohmann::json& seat) {
                       // Both bits and no other: with only the pointer there the value is 1, and
                       // the wait goes on.
                       return seat.value("capabilities", 0) == 3;
                   }) != nullptr;
        },
        READY_TIMEOUT_MS);
    if (!both)
        std::fprintf(stderr, "sway's seat never had a keyboard and a pointer: %s\n",
                     Query("get_seats").c_str());
    return both;
}

void SwaySession::KillCompositor()
{
    if (sway > 0) {
        kill(-sway, SIGKILL);
        KillProgram(sway);
    }
    // At 0, Close and KillEverything leave the group alone, whose id may by then be another's.
    // programs_ is kept, so Close still ends the programs.
    sway = 0;
}

void SwaySession::KillEverything()
{
    int status;
    // waitpid answers 0 only for a child still running. One that has ended gives its pid, and one
    // already reaped gives -1, so neither is signalled: its pid could belong to another process by
    // now.
    for (const Program& p : programs_)
        if (waitpid(p.pid, &status, WNOHANG) == 0)
            kill(p.pid, SIGKILL);
    if (sway > 0 && waitpid(sway, &status, WNOHANG) == 0)
        kill(-sway, SIGKILL);
}

void SwaySession::Close()
{
    // The hook points at this object and must not outlive it. A session never opened has no entry
    // to remove.
    LetGoAtExit(this);
    for (const Program& p : programs_)
        if (!WaitExit(p.pid, 0).finished)
            KillProgram(p.pid);
    programs_.clear();
    if (sway > 0) {
        // Asked first: sway then takes its XWayland down itself.
        kill(-sway, SIGTERM);
        if (!WaitExit(sway, STOP_TIMEOUT_MS).finished)
            KillProgram(sway);
        kill(-sway, SIGKILL);
    }
    sway = 0;
    xDisplay_.clear();
    if (!dir.empty()) {
        // With an error_code remove_all reports a failure instead of throwing, which would end the
        // process when the destructor calls Close.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Empty again, so a second Close removes nothing and Log answers an empty string.
    dir.clear();
}

ExitResult SwaySession::Run(const std::vector<std::string>& argv, int timeoutMs,
                            ProgramOutput* output)
{
    // Without X, so that running a tool does not start XWayland; XDisplay itself depends on this
    // through Command.
    return RunAsUser({uid, gid}, dir, argv, Environment(false), timeoutMs, output);
}

bool SwaySession::Command(const std::string& command)
{
    return Succeeded(Run({"swaymsg", "--", command}));
}

std::string SwaySession::Query(const std::string& type)
{
    ProgramOutput output;
    return Succeeded(Run({"swaymsg", "-r", "-t", type}, 15000, &output)) ? output.out : "";
}

nlohmann::json SwaySession::QueryJson(const std::string& type)
{
    // With exceptions off, text that is no JSON, such as the empty string of a failed Query,
    // parses to a discarded value. The null given in its place is neither array nor object, so
    // FindSwayNode finds nothing in it.
    nlohmann::json reply = nlohmann::json::parse(Query(type), nullptr, false);
    return reply.is_discarded() ? nlohmann::json() : reply;
}

bool RectOf(const nlohmann::json& node, SwayRect* rect)
{
    auto at = node.find("rect");
    if (at == node.end() || !at->is_object())
        return false;
    *rect = {at->value("x", 0), at->value("y", 0), at->value("width", 0), at->value("height", 0)};
    return true;
}

const nlohmann::json* FindSwayNode(const nlohmann::json& tree,
                                   const std::function<bool(const nlohmann::json&)>& match)
{
    if (tree.is_array()) {
        for (const nlohmann::json& element : tree)
            if (const nlohmann::json* found = FindSwayNode(element, match))
                return found;
        return nullptr;
    }
    if (!tree.is_object())
        return nullptr;
    if (match(tree))
        return &tree;
    // Tiled children come first: a match anywhere under nodes wins over a floating one.
    for (const char* children : {"nodes", "floating_nodes"}) {
        auto at = tree.find(children);
        if (at != tree.end())
            if (const nlohmann::json* found = FindSwayNode(*at, match))
                return found;
    }
    return nullptr;
}

const nlohmann::json* FindSwayNode(const nlohmann::json& tree, const char* key,
                                   const std::string& value)
{
    return FindSwayNode(tree, [&](const nlohmann::json& node) {
        auto at = node.find(key);
        // The type check passes over null values: sway gives an XWayland window a null app_id.
        return at != node.end() && at->is_string() && *at == value;
    });
}

// X's local connections are its owner's alone: the test process, root, is
// let in by name.
bool SwaySession::GrantTestProcess()
{
    if (geteuid() == uid)
        return true;
    passwd* me = getpwuid(geteuid());
    if (!me)
        return false;
    std::vector<std::string> argv = {"xhost", "+si:localuser:" + std::string(me->pw_name)};
    std::vector<std::string> env = Environment(false);
    env.push_back("DISPLAY=" + xDisplay_);
    return Succeeded(RunAsUser({uid, gid}, dir, argv, env, 15000, nullptr));
}

static bool CanConnect(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d)
        XCloseDisplay(d);
    return d != nullptr;
}

std::string SwaySession::XDisplay(int timeoutMs)
{
    if (!xDisplay_.empty() || sway <= 0)
        return xDisplay_;
    // sway's own environment names the display: a command it runs tells.
    std::string file = dir + "/x-display";
    // Written as .new and then renamed, so the poll below sees either no file or the whole name,
    // never half of it.
    if (!Command("exec 'echo $DISPLAY > " + file + ".new && mv " + file + ".new " + file + "'"))
        return "";
    std::string name;
    // timeoutMs bounds this wait and the next one separately: with 30000 the two can take about a
    // minute together.
    if (!WaitFor(
            [&] {
                name = WithoutSpaces(ReadFile(file));
                return !name.empty();
            },
            timeoutMs))
        return "";
    // Set now because GrantTestProcess reads it, and cleared again if the server never lets the
    // test in, so that the next call tries afresh.
    xDisplay_ = name;
    // The first client starts the server; until it is up, none gets in.
    if (!WaitFor([&] { return GrantTestProcess() && CanConnect(name); }, timeoutMs))
        xDisplay_.clear();
    return xDisplay_;
}

std::string SwaySession::Share(const std::string& file)
{
    return ShareWithUser({uid, gid}, dir, file);
}

pid_t SwaySession::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env, bool withX)
{
    std::vector<std::string> all = Environment(withX);
    all.insert(all.end(), env.begin(), env.end());
    std::string out = dir + "/program-out.XXXXXX";
    std::string err = dir + "/program-err.XXXXXX";
    // mkstemp puts the real names into out and err, which Output later reads by. The program
    // writes through the descriptors it inherits, so its user needs no rights to files the test
    // process made.
    int outFd = mkstemp(&out[0]);
    int errFd = mkstemp(&err[0]);
    pid_t pid = Spawn(argv, all, outFd, errFd, false);
    close(outFd);
    close(errFd);
    if (pid > 0)
        programs_.push_back({pid, out, err});
    return pid;
}

ProgramOutput SwaySession::Output(pid_t pid) const
{
    // Read afresh on each call, so a running program can be polled. An unknown pid gives empty
    // output.
    for (const Program& p : programs_)
        if (p.pid == pid)
            return {ReadFile(p.out), ReadFile(p.err)};
    return {};
}

// grim's PPM: "P6 width height 255" and the RGB bytes.
static bool ReadPpm(const std::string& data, Picture* picture)
{
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255)
        return false;
    // tellg stands just after 255, and one whitespace byte ends the header. With P6, 2 1 and 255
    // on a line each, tellg gives 10 and start is 11, so the two pixels need 11 + 6 = 17 bytes in
    // all.
    size_t start = (size_t)in.tellg() + 1;
    if (data.size() < start + (size_t)width * height * 3)
        return false;
    picture->width = width;
    picture->height = height;
    picture->pixels.resize((size_t)width * height);
    const unsigned char* p = (const unsigned char*)data.data() + start;
    for (uint32_t& pixel : picture->pixels) {
        // The top byte stays 0: red 255, green 128, blue 0 gives 0x00FF8000.
        pixel = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        p += 3;
    }
    return true;
}

bool SwaySession::Screenshot(Picture* picture, bool withCursor)
{
    std::string path = dir + "/screen.ppm";
    unlink(path.c_str());
    std::vector<std::string> argv = {"grim", "-t", "ppm", path};
    if (withCursor)
        argv.insert(argv.begin() + 1, "-c");
    return Succeeded(Run(argv)) && ReadPpm(ReadFile(path), picture);
}

bool SwaySession::TypeKey(const std::string& keyName)
{
    return Succeeded(Run({"wtype", "-k", keyName}));
}

bool SwaySession::SetCursor(int x, int y, const std::string& seat)
{
    return Command("seat " + seat + " cursor set " + std::to_string(x) + " " + std::to_string(y));
}

bool SwaySession::MoveCursor(int dx, int dy, const std::string& seat)
{
    return Command("seat " + seat + " cursor move " + std::to_string(dx) + " " +
                   std::to_string(dy));
}

bool SwaySession::ClickButton(const std::string& button, const std::string& seat)
{
    // If the press fails, no release is sent.
    return Command("seat " + seat + " cursor press " + button) &&
           Command("seat " + seat + " cursor release " + button);
}

pid_t SwaySession::AddSeat(const std::string& name, const std::string& action)
{
    // The copy the first seat's pointer runs from cannot be written over
    // while it runs: it serves again.
    std::string program =
        dir + "/shared/" + std::filesystem::path(SEAT_POINTER_PROGRAM).filename().string();
    if (access(program.c_str(), X_OK) != 0)
        program = Share(SEAT_POINTER_PROGRAM);
    auto hasSeat = [&](bool withPointer) {
        const nlohmann::json seats = QueryJson("get_seats");
        const nlohmann::json* seat = FindSwayNode(seats, "name", name);
        // 1: the pointer's capability.
        return seat && (!withPointer || (seat->value("capabilities", 0) & 1));
    };
    // The default seat keeps the devices it has; the new one takes only its
    // own.
    if (program.empty() || !Command("seat seat0 fallback true") ||
        !Command("seat " + name + " fallback false") ||
        !WaitFor([&] { return hasSeat(false); }, READY_TIMEOUT_MS))
        return 0;
    pid_t pid = Start({program, name}, {"SEAT_POINTER_ACTION=" + action});
    bool ready = pid > 0 && WaitFor(
                                [&] {
                                    // Both are needed: the program's word that it is ready, as a
                                    // signal with no handler set yet would end it, and the pointer
                                    // in sway's seat.
                                    return Output(pid).out.find("ready") != std::string::npos &&
                                           hasSeat(true);
                                },
                                READY_TIMEOUT_MS);
    // On 0 a program that did start stays in programs_, and Close ends it.
    return ready ? pid : 0;
}

std::string SwaySession::Log() const
{
    return dir.empty() ? "" : ReadFile(dir + "/sway.log");
}
