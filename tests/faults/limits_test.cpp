// build/wirlo under resource limits that break Mesa's software rasteriser
// when it makes as many threads as it likes: a process limit a little above
// what the user already runs, where a thread it cannot make leaves it
// waiting for ever behind a grabbed keyboard, and an address-space limit,
// where it frees twice and aborts. The saver must draw and end as usual.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the environment may have chosen for Mesa would hide the choice
// Wirlo makes.
const std::vector<std::string> MESA_DEFAULTS = {"LP_NUM_THREADS="};

// The processes and threads a user runs, as RLIMIT_NPROC counts them.
unsigned CountTasksOf(uid_t uid)
{
    unsigned tasks = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::string status = std::string("/proc/") + entry->d_name + "/status";
        FILE* file = entry->d_name[0] >= '0' && entry->d_name[0] <= '9'
                         ? std::fopen(status.c_str(), "r")
                         : nullptr;
        if (!file)
            continue;
        char line[256];
        unsigned long owner = (unsigned long)-1, threads = 0;
        while (std::fgets(line, sizeof line, file)) {
            std::sscanf(line, "Uid: %lu", &owner);
            std::sscanf(line, "Threads: %lu", &threads);
        }
        std::fclose(file);
        if (owner == uid)
            tasks += (unsigned)threads;
    }
    if (proc)
        closedir(proc);
    return tasks;
}

// The built saver where another user can run it: the tree may be in a
// directory only its owner can enter.
class RunnableCopy {
public:
    RunnableCopy()
    {
        char pattern[] = "/tmp/wirlo-limits-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        dir_ = pattern;
        chmod(pattern, 0755);
        std::error_code error;
        fs::copy_file(WirloPath(), dir_ + "/wirlo", error);
        if (!error && chmod((dir_ + "/wirlo").c_str(), 0755) == 0)
            path = dir_ + "/wirlo";
    }
    ~RunnableCopy()
    {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    std::string path;

private:
    std::string dir_;
};

// RLIMIT_NPROC binds a user other than root. As root the saver runs as a
// user of its own, which no one else's tests use, so that what the user
// runs stays put while it starts.
class ProcessLimit : public XSessionTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open(1024, 768, {"-ac"}));
        ASSERT_FALSE(copy.path.empty()) << "cannot copy " << WirloPath();
        if (geteuid() == 0) {
            if (!OnPath("setpriv"))
                GTEST_SKIP() << "running as root without setpriv to run the saver as another user";
            uid = 61000 + (uid_t)(getpid() % 1000);
            launcher = {"setpriv", "--reuid=" + std::to_string(uid),
                        "--regid=" + std::to_string(uid), "--clear-groups"};
        } else {
            uid = getuid();
        }
    }

    RunnableCopy copy;
    uid_t uid = 0;
    std::vector<std::string> launcher;
};

TEST_P(ProcessLimit, FullScreenDrawsAndAKeyEndsItWithZero)
{
    unsigned limit = CountTasksOf(uid) + GetParam();
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {"prlimit", "--nproc=" + std::to_string(limit), copy.path, "/s"});
    saver = Start(argv, MESA_DEFAULTS);
    ASSERT_TRUE(WaitForKnotIn(DefaultRootWindow(display))) << "RLIMIT_NPROC " << limit;
    PressKey(display, "space");
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "a key did not end it under RLIMIT_NPROC " << limit;
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

// Tasks allowed beyond what the user runs: the saver's own main thread
// alone, and a few more.
INSTANTIATE_TEST_SUITE_P(AboveTheRunningCount, ProcessLimit, ::testing::Values(1u, 2u, 4u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Plus" + std::to_string(info.param);
                         });

struct AddressSpace {
    const char* name;
    unsigned long long megabytes;
    const char* mode;
};

const AddressSpace ADDRESS_SPACES[] = {
    {"FullScreen512MiB", 512, "/s"},
    {"OwnWindow512MiB", 512, "-window"},
    {"FullScreen1GiB", 1024, "/s"},
    {"FullScreen1536MiB", 1536, "/s"},
    // Where, with Mesa 22.3 on Debian 12, five render threads live and a
    // sixth crashes it at start-up: one thread too many shows here, on a
    // machine of six processors or more.
    {"FullScreen1160MiB", 1160, "/s"},
};

void PrintTo(const AddressSpace& space, std::ostream* out)
{
    *out << space.name;
}

class AddressSpaceLimit : public XSessionTest, public ::testing::WithParamInterface<AddressSpace> {
protected:
    void SetUp() override { ASSERT_TRUE(Open(1024, 768)); }
};

TEST_P(AddressSpaceLimit, DrawsAndEndsAsUsual)
{
    const AddressSpace& space = GetParam();
    bool fullScreen = space.mode[0] == '/';
    StartSaver({space.mode}, MESA_DEFAULTS,
               {"prlimit", "--as=" + std::to_string(space.megabytes << 20)});
    Window shown = DefaultRootWindow(display);
    if (!fullScreen) {
        ASSERT_TRUE(WaitFor([&] { return (shown = FindWindowByName(display, "Wirlo")) != 0; },
                            START_TIMEOUT_MS))
            << "no window of its own; the saver ended: " << !SaverRunning();
    }
    ASSERT_TRUE(WaitForKnotIn(shown));
    if (fullScreen)
        PressKey(display, "space");
    else
        SendCloseRequest(display, shown);
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "still running";
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, AddressSpaceLimit, ::testing::ValuesIn(ADDRESS_SPACES),
                         [](const ::testing::TestParamInfo<AddressSpace>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
