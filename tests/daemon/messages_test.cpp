// build/wirlo's one line where it cannot start, naming the real cause: too
// few descriptors, a GL library that cannot load its driver, -display on
// the screen saver's line, and an X server that refuses the authorization.
// Each line is compared whole; Mesa's own lines ("libGL ...") are Mesa's.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RUN_TIMEOUT_MS = 30000;
// Stands for the name of the test's server in a row's arguments.
const char* const SERVER = "server";

// stderr without Mesa's own lines.
std::string WirloLines(const std::string& err)
{
    std::istringstream lines(err);
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.rfind("libGL", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Only stdin, stdout and stderr go on to the saver: what else the test's
// runner leaves open (ctest does) would change the count of descriptors.
const std::vector<std::string> ONLY_STANDARD_DESCRIPTORS = {
    "bash", "-c",
    "for fd in /proc/$$/fd/*; do fd=${fd##*/}; [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; "
    "exec \"$@\"",
    "bash"};

struct Message {
    const char* name;
    std::vector<std::string> launcher;
    std::vector<std::string> env;
    std::vector<std::string> args;
    const char* says;
    int status;
};

const char* const NO_DRIVER = "wirlo: no OpenGL context: the GL library could not load its driver\n";

const Message MESSAGES[] = {
    {"SixDescriptors", {"prlimit", "--nofile=6"}, {}, {"/s"},
     "wirlo: too few file descriptors: the limit is 6 (RLIMIT_NOFILE, ulimit -n); "
     "wirlo has 5 open and needs 4 more\n",
     1},
    {"FiveDescriptors", {"prlimit", "--nofile=5"}, {}, {"-root"},
     "wirlo: too few file descriptors: the limit is 5 (RLIMIT_NOFILE, ulimit -n); "
     "wirlo has 5 open and needs 4 more\n",
     1},
    // Not even the signal pipe can be made.
    {"FourDescriptors", {"prlimit", "--nofile=4"}, {}, {"/s"},
     "wirlo: too few file descriptors: the limit is 4 (RLIMIT_NOFILE, ulimit -n); "
     "wirlo has 3 open and needs 6 more\n",
     1},
    {"NoDriverOnThePath", {}, {"LIBGL_DRIVERS_PATH=/nonexistent"}, {"/s"}, NO_DRIVER, 255},
    {"NoSuchGalliumDriver", {}, {"GALLIUM_DRIVER=bogus"}, {"-window"}, NO_DRIVER, 255},
    {"DriverBeyondTheAddressSpace", {"prlimit", "--as=" + std::to_string(200 << 20)}, {}, {"/s"},
     "wirlo: no OpenGL context: the GL library could not load its driver within the "
     "address-space limit of 200 MB (RLIMIT_AS, ulimit -v)\n",
     255},
    // The display is the one named: window 123 is looked for there.
    {"DisplayAfterAPreviewHandle", {}, {"DISPLAY="}, {"/p", "123", "-display", SERVER},
     "wirlo: /p 123: there is no window with that id\n", 255},
    // What Xlib says while a connection that works is opened (here the
    // line XKB_DEBUG asks of it) reaches stderr as it was, before ours.
    {"XlibsOwnLineOnAConnectionThatWorks", {}, {"XKB_DEBUG=1"}, {"/p", "123"},
     "XKEYBOARD (version 1.00/1.00) OK!\n"
     "wirlo: /p 123: there is no window with that id\n",
     255},
    {"DisplayWithoutAName", {}, {}, {"/s", "-display"},
     "wirlo: -display needs a display name\n"
     "usage: wirlo [-root | -window | -window-id ID] [-display NAME] [-fps]\n",
     255},
};

void PrintTo(const Message& message, std::ostream* out)
{
    *out << message.name;
}

class StartRefused : public XSessionTest, public ::testing::WithParamInterface<Message> {
protected:
    void SetUp() override { ASSERT_TRUE(Open(320, 240)); }
};

TEST_P(StartRefused, WithOneLineNamingTheCause)
{
    const Message& message = GetParam();
    std::vector<std::string> argv = ONLY_STANDARD_DESCRIPTORS;
    argv.insert(argv.end(), message.launcher.begin(), message.launcher.end());
    argv.push_back(WirloPath());
    for (const std::string& arg : message.args)
        argv.push_back(arg == SERVER ? server.name : arg);
    ProgramOutput output;
    ExitResult result = RunProgramCapturing(argv, server.name, RUN_TIMEOUT_MS, &output, message.env);
    ASSERT_TRUE(result.finished) << "still running";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, message.status);
    EXPECT_EQ(WirloLines(output.err), message.says) << output.err;
}

INSTANTIATE_TEST_SUITE_P(Causes, StartRefused, ::testing::ValuesIn(MESSAGES),
                         [](const ::testing::TestParamInfo<Message>& info) {
                             return std::string(info.param.name);
                         });

// -display on the saver's line, with no $DISPLAY: the saver runs there.
TEST_F(StartRefused, DisplayOnTheSaversLineIsTheOneUsed)
{
    StartSaver({"/s", "-display", server.name}, {"DISPLAY="});
    ASSERT_TRUE(WaitForKnotIn(DefaultRootWindow(display)));
    PressKey(display, "space");
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "a key did not end it";
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

// An authority file entry for any address on display number `number`.
std::string AuthorityEntry(const std::string& number, const std::string& cookie)
{
    auto counted = [](const std::string& text) {
        return std::string{(char)(text.size() >> 8), (char)(text.size() & 0xff)} + text;
    };
    const std::string WILD = {'\xff', '\xff'};
    return WILD + counted("") + counted(number) + counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
}

bool WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    return (bool)out.flush();
}

struct Refusal {
    const char* name;
    bool wrongCookie;  // otherwise no authority file at all
    const char* reason;
};

const Refusal REFUSALS[] = {
    {"NoAuthority", false, "Authorization required, but no authorization protocol specified"},
    {"WrongCookie", true, "Invalid MIT-MAGIC-COOKIE-1 key"},
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class AuthorizationRefused : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/wirlo-auth-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
        // Xvfb reads every cookie of its file, whatever the display named.
        ASSERT_TRUE(WriteFile(dir + "/server", AuthorityEntry("0", std::string(16, 'a'))));
        ASSERT_TRUE(StartXvfb(320, 240, &server, {"-auth", dir + "/server"}));
    }
    void TearDown() override
    {
        StopXvfb(&server);
        fs::remove_all(dir);
    }
    std::string dir;
    XvfbServer server{};
};

TEST_P(AuthorizationRefused, InOneLineWithTheServersReason)
{
    const Refusal& refusal = GetParam();
    std::string client = dir + "/client";
    if (refusal.wrongCookie) {
        ASSERT_TRUE(WriteFile(client, AuthorityEntry(server.name.substr(1), std::string(16, 'b'))));
    }
    ProgramOutput output;
    ExitResult result = RunProgramCapturing({WirloPath(), "/s"}, server.name, RUN_TIMEOUT_MS,
                                            &output, {"XAUTHORITY=" + client});
    ASSERT_TRUE(result.finished) << "still running";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(output.err, "wirlo: cannot open X display \"" + server.name + "\": the server says \"" +
                              refusal.reason + "\"\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, AuthorizationRefused, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
