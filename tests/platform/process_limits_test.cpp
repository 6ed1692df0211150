// How many threads Mesa's software rasteriser is told to make under the
// process's limits. Each render thread it is told of makes two (one
// rasterises, one runs compute work), and each of those takes a stack and,
// as it allocates, a malloc arena that reserves 64 MB of address space; the
// GL library, its driver and LLVM take about 384 MB before any of them. One
// thread more than fits does not slow the saver down, it crashes it: with
// Mesa 22.3 and LLVM 15 on Debian 12, under a 1160 MiB address space, five
// render threads live and six crash at start-up every time (eight runs
// each). So the counts here are exact: a fit that asks for more passes no
// row that binds.
#include <gtest/gtest.h>

#include "platform/linux/process_limits.h"

#include <sys/resource.h>

namespace {

constexpr uint64_t MB = 1024 * 1024;
constexpr uint64_t NONE = RLIM_INFINITY;
constexpr uint64_t STACK = 8 * MB;  // glibc's default thread stack
constexpr int OWN_CHOICE = -1;      // one for each processor fits

struct FitCase {
    const char* name;
    int processors;
    uint64_t tasksAllowed, tasksRunning;
    uint64_t addressSpace, threadStack;
    int threads;
};

const FitCase FIT_CASES[] = {
    // No limit binds: the rasteriser's own choice.
    {"Unlimited", 8, NONE, 1, NONE, STACK, OWN_CHOICE},
    {"OneProcessorUnderAnyLimit", 1, 10, 9, 512 * MB, STACK, OWN_CHOICE},
    // The address space.
    {"BelowWhatGlTakesAlone", 8, NONE, 1, 300 * MB, STACK, 0},
    {"HalfAGigabyte", 8, NONE, 1, 512 * MB, STACK, 0},
    {"OneByteShortOfOneThread", 8, NONE, 1, 528 * MB - 1, STACK, 0},
    {"RoomForOneThread", 8, NONE, 1, 528 * MB, STACK, 1},
    {"OneGigabyte", 8, NONE, 1, 1024 * MB, STACK, 4},
    {"OneGigabyteWith64MbStacks", 8, NONE, 1, 1024 * MB, 64 * MB, 2},
    {"OneGigabyteFifteenProcessors", 15, NONE, 1, 1024 * MB, STACK, 4},
    {"WhereASixthCrashes", 8, NONE, 1, 1160 * MB, STACK, 5},
    {"OneAndAHalfGigabytesFitEight", 8, NONE, 1, 1536 * MB, STACK, OWN_CHOICE},
    {"OneAndAHalfGigabytesSixteenProcessors", 16, NONE, 1, 1536 * MB, STACK, 8},
    // The user's processes and threads: Mesa's own thread comes first.
    {"TenTasksFree", 8, 100, 90, NONE, STACK, 4},
    {"OneTaskFree", 8, 100, 99, NONE, STACK, 0},
    {"MoreRunningThanAllowed", 8, 100, 120, NONE, STACK, 0},
    {"EighteenTasksFreeFitEight", 8, 100, 82, NONE, STACK, OWN_CHOICE},
    {"FiveTasksFreeFourProcessors", 4, 100, 95, NONE, STACK, 2},
    // Both: the tighter one decides.
    {"TasksRoomyAddressSpaceTight", 8, 100, 80, 1024 * MB, STACK, 4},
    {"AddressSpaceRoomyTasksTight", 8, 100, 95, 1536 * MB, STACK, 2},
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name;
}

class RenderThreadFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(RenderThreadFit, IsWhatTheLimitsLeaveRoomFor)
{
    const FitCase& c = GetParam();
    ProcessLimits limits = {c.tasksAllowed, c.tasksRunning, c.addressSpace, c.threadStack,
                            c.processors};
    EXPECT_EQ(FitRenderThreads(limits), c.threads);
}

INSTANTIATE_TEST_SUITE_P(Limits, RenderThreadFit, ::testing::ValuesIn(FIT_CASES),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
