/*
 * Starts programs under a given user, helps the sessions share and read files, and ends live
 * sessions when the test process exits. RunAsUser wraps SpawnAsUser with output files and a time
 * limit; ShareWithUser copies a file to where that user can read it. EndAtExit and LetGoAtExit
 * keep one process-wide list, which a single exit hook walks, so a session has to let go before it
 * is destroyed.
 */
#include "tests/support/unprivileged_process.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr uid_t NOBODY = 65534;

SessionUser UnprivilegedUser()
{
    if (geteuid() == 0)
        return {NOBODY, NOBODY};
    return {geteuid(), getegid()};
}

pid_t SpawnAsUser(const SessionUser& user, const std::string& dir,
                  const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  int inFd, int outFd, int errFd, bool ownGroup)
{
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> environment = CStrings(env);
    bool drop = geteuid() != user.uid;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup)
            setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(inFd >= 0 ? inFd : null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(errFd >= 0 ? errFd : null, 2);
        // Groups, then gid, then uid: once setuid has given root away, the other two are no longer
        // allowed.
        if (drop &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
            _exit(126);
        // A test process killed outright (a timeout) runs no clean-up: its
        // programs must not outlive it. Set after the change of user, which
        // clears it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent pid shows that, and the child quits.
        if (getppid() != parent || chdir(dir.c_str()) != 0)
            _exit(126);
        // Set before execvp, which then looks args[0] up in the new environment's PATH. Coming
        // back at all means failure, told as 127; 126 is a failed step before it.
        environ = environment.data();
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

ExitResult RunAsUser(const SessionUser& user, const std::string& dir,
                     const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs, ProgramOutput* output)
{
    std::string outPath = dir + "/run-out.XXXXXX";
    std::string errPath = dir + "/run-err.XXXXXX";
    int out = mkstemp(&outPath[0]);
    int err = mkstemp(&errPath[0]);
    pid_t pid = SpawnAsUser(user, dir, argv, env, -1, out, err, false);
    close(out);
    close(err);
    // A failed fork gets code -1, so Succeeded says no and nothing waits for a pid that does not
    // exist.
    ExitResult result = pid > 0 ? WaitExit(pid, timeoutMs) : ExitResult{true, false, -1};
    if (!result.finished)
        KillProgram(pid);
    if (output) {
        output->out = ReadFile(outPath);
        output->err = ReadFile(errPath);
    }
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

bool Succeeded(const ExitResult& result)
{
    return result.finished && !result.signalled && result.code == 0;
}

std::string ShareWithUser(const SessionUser& user, const std::string& dir,
                          const std::string& file)
{
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return "";
    std::string shared = dir + "/shared";
    mkdir(shared.c_str(), 0755);
    std::string copy = shared + "/" + std::filesystem::path(file).filename().string();
    std::error_code error;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    // Adds read for all and keeps the other permission bits: 0640 becomes 0644, 0755 stays.
    if (error || chmod(copy.c_str(), (st.st_mode & 0777) | 0444) != 0 ||
        chown(shared.c_str(), user.uid, user.gid) != 0)
        return "";
    return copy;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as empty, which is how XDisplay's poll sees one not there
    // yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

struct LiveSession {
    // Only compared, never followed.
    const void* session;
    std::function<void()> end;
};

// Made before the hook is set, so still there when it runs.
static std::vector<LiveSession> LiveSessions;

static void EndLiveSessions()
{
    // Copied: an end may let its session go.
    std::vector<LiveSession> live = LiveSessions;
    for (const LiveSession& session : live)
        session.end();
}

void EndAtExit(const void* session, const std::function<void()>& end)
{
    static const bool HOOKED = std::atexit(EndLiveSessions) == 0;
    (void)HOOKED;
    // A session already listed keeps the end it gave first.
    for (const LiveSession& live : LiveSessions)
        if (live.session == session)
            return;
    LiveSessions.push_back({session, end});
}

void LetGoAtExit(const void* session)
{
    LiveSessions.erase(std::remove_if(LiveSessions.begin(), LiveSessions.end(),
                                      [&](const LiveSession& live) { return live.session == session; }),
                       LiveSessions.end());
}

std::string FindEntry(const std::string& dir, const std::string& prefix)
{
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // For wayland- this takes wayland-1 and passes over the wayland-1.lock beside it. With
            // several matches the last one read wins, in no set order.
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                name.find(".lock") == std::string::npos)
                found = name;
        }
        closedir(d);
    }
    return found;
}
