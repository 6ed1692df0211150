#include "platform/linux/process_limits.h"

#include "platform/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// llvmpipe makes two threads for each it is told to use (one rasterises,
// one runs compute work), and besides them one of its own (the shader
// cache's), whatever the count: with LP_NUM_THREADS=0 it draws on the
// calling thread alone.
constexpr uint64_t THREADS_PER_RENDER_THREAD = 2;
constexpr uint64_t FIXED_GL_THREADS = 1;

// What the address space holds with no rasteriser thread: the program, the
// GL library, its driver and LLVM, at their peak (Mesa 22.3 with LLVM 15
// reaches 361 MB), with room to spare.
constexpr uint64_t MB = 1024 * 1024;
constexpr uint64_t GL_ADDRESS_SPACE = 384 * MB;
// Each thread that allocates gets a malloc arena of its own, which reserves
// 64 MB of address space at once (glibc on 64-bit systems).
constexpr uint64_t THREAD_ARENA = 64 * MB;
// glibc's stack for a new thread where RLIMIT_STACK is unlimited.
constexpr uint64_t UNLIMITED_STACK_THREAD = 8 * MB;

// Descriptors the window system and the GL library take beyond the signal
// pipe: the connection to the X server or the Wayland compositor, the GL
// driver opened while it loads, and files read as fonts and the shader
// cache are found.
constexpr int DESCRIPTORS_NEEDED = 4;
constexpr int SIGNAL_PIPE_DESCRIPTORS = 2;

int FitRenderThreads(const ProcessLimits& limits)
{
    uint64_t wanted = limits.processors > 1 ? (uint64_t)limits.processors : 0;
    uint64_t fit = wanted;
    if (limits.tasksAllowed != RLIM_INFINITY) {
        uint64_t free = limits.tasksAllowed > limits.tasksRunning
                            ? limits.tasksAllowed - limits.tasksRunning
                            : 0;
        uint64_t room = free > FIXED_GL_THREADS ? free - FIXED_GL_THREADS : 0;
        if (room / THREADS_PER_RENDER_THREAD < fit)
            fit = room / THREADS_PER_RENDER_THREAD;
    }
    if (limits.addressSpace != RLIM_INFINITY) {
        uint64_t room = limits.addressSpace > GL_ADDRESS_SPACE
                            ? limits.addressSpace - GL_ADDRESS_SPACE
                            : 0;
        uint64_t perThread = THREADS_PER_RENDER_THREAD * (limits.threadStack + THREAD_ARENA);
        if (room / perThread < fit)
            fit = room / perThread;
    }
    return fit < wanted ? (int)fit : -1;
}

// The processes and threads of this real user, as the kernel counts them
// against RLIMIT_NPROC; those /proc does not show (hidepid) are left out.
static uint64_t CountUserTasks()
{
    uid_t me = getuid();
    uint64_t tasks = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 1;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%.20s/status", entry->d_name);
        FILE* status = std::fopen(path, "re");
        if (!status)
            continue;
        char line[256];
        unsigned long uid = (unsigned long)-1, threads = 0;
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "Uid: %lu", &uid);
            std::sscanf(line, "Threads: %lu", &threads);
        }
        std::fclose(status);
        if (uid == (unsigned long)me)
            tasks += threads;
    }
    closedir(proc);
    return tasks > 0 ? tasks : 1;
}

static uint64_t SoftLimit(int resource)
{
    rlimit limit;
    if (getrlimit(resource, &limit) != 0)
        return RLIM_INFINITY;
    return limit.rlim_cur;
}

void FitRenderThreadsToLimits()
{
    const char* chosen = std::getenv("LP_NUM_THREADS");
    if (chosen && *chosen)
        return;
    ProcessLimits limits;
    // The kernel does not hold the root user to RLIMIT_NPROC.
    limits.tasksAllowed = getuid() == 0 ? RLIM_INFINITY : SoftLimit(RLIMIT_NPROC);
    limits.tasksRunning = limits.tasksAllowed == RLIM_INFINITY ? 1 : CountUserTasks();
    limits.addressSpace = SoftLimit(RLIMIT_AS);
    uint64_t stack = SoftLimit(RLIMIT_STACK);
    limits.threadStack = stack == RLIM_INFINITY ? UNLIMITED_STACK_THREAD : stack;
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    limits.processors = processors > 0 ? (int)processors : 1;
    int threads = FitRenderThreads(limits);
    if (threads < 0)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", threads);
    setenv("LP_NUM_THREADS", text, 1);
}

static int CountOpenDescriptors(uint64_t limit)
{
    int open = 0;
    for (uint64_t fd = 0; fd < limit && fd < 65536; ++fd)
        if (fcntl((int)fd, F_GETFD) >= 0)
            ++open;
    return open;
}

static void SayTooFewDescriptors(int needed)
{
    uint64_t limit = SoftLimit(RLIMIT_NOFILE);
    ReportLine("too few file descriptors: the limit is %llu (RLIMIT_NOFILE, ulimit -n); "
               "wirlo has %d open and needs %d more",
               (unsigned long long)limit, CountOpenDescriptors(limit), needed);
}

// Whether that many more descriptors can be had now: taken and given back,
// so that what counts is what the kernel allows, not a count of ours.
static bool CanOpen(int count)
{
    int taken[DESCRIPTORS_NEEDED];
    int got = 0;
    while (got < count && (taken[got] = fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0)
        ++got;
    for (int i = 0; i < got; ++i)
        close(taken[i]);
    return got == count;
}

bool TooFewDescriptors()
{
    if (CanOpen(DESCRIPTORS_NEEDED))
        return false;
    SayTooFewDescriptors(DESCRIPTORS_NEEDED);
    return true;
}

void SayNoSignalPipe(int error)
{
    if (error == EMFILE)
        SayTooFewDescriptors(SIGNAL_PIPE_DESCRIPTORS + DESCRIPTORS_NEEDED);
    else
        ReportLine("cannot make the signal pipe: %s", std::strerror(error));
}
