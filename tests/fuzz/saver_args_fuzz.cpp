// libFuzzer entry: any byte string as the saver's command line.
//
// The line goes into a heap block that ends right at its terminator, so a
// read past it shows under the address sanitizer. Whatever the line, the
// result must be one of the modes, its handle must be one that the line
// spelled out, and it gives a reason where the library will refuse it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/saver_args.h"

static void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "saver_args_fuzz: %s\n", what);
        std::abort();
    }
}

static void CheckResult(const char* line, const SaverArgs& args)
{
    Require(args.mode >= SAVER_MODE_CONFIGURE && args.mode <= SAVER_MODE_INVALID,
            "mode out of range");
    Require(args.hasWindow || args.window == 0, "a handle without hasWindow");
    Require(args.mode != SAVER_MODE_PREVIEW || args.hasWindow, "preview without a handle");
    Require(args.mode != SAVER_MODE_FULL_SCREEN || !args.hasWindow, "full screen with a handle");
    Require(args.mode != SAVER_MODE_INVALID || !args.hasWindow, "invalid line with a handle");
    // A reason is given exactly where the library refuses the line.
    Require(std::memchr(args.refusal, '\0', sizeof args.refusal) != nullptr,
            "reason not terminated");
    bool refused = args.mode == SAVER_MODE_INVALID || args.mode == SAVER_MODE_PASSWORD;
    Require((args.refusal[0] != '\0') == refused, "reason and refusal disagree");
    if (!args.hasWindow)
        return;
    // The handle was written in the line, and reads back the same.
    std::string digits = std::to_string(args.window);
    Require(std::strstr(line, digits.c_str()) != nullptr, "handle not in the line");
    SaverArgs again = ParseSaverArgs(("/p " + digits).c_str());
    Require(again.mode == SAVER_MODE_PREVIEW && again.window == args.window,
            "handle does not read back");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* line = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(line, data, size);
    line[size] = '\0';
    CheckResult(line, ParseSaverArgs(line));
    std::free(line);
    return 0;
}
