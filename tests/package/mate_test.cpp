// Debian's own mate-screensaver, and Xfce's xfce4-screensaver where the
// release has it (Debian 13), with Wirlo's desktop entry and hack taken
// from the built package (laid where they belong in a private mount
// namespace by mate_session.sh), run as an unprivileged user on a private
// Xvfb in a D-Bus session of its own: each finds Wirlo as the theme
// "screensavers-wirlo", shows its knot when activated and ends it when
// deactivated.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char PACKAGED_HACK[] = "/usr/libexec/xscreensaver/wirlo";

// The package built here, or the one the Debian 13 stage built and
// installed there (WIRLO_DEB_FILE).
std::string DebFile()
{
    const char* stage = std::getenv("WIRLO_DEB_FILE");
    return stage && *stage ? stage : DEB_FILE;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The packaged hack's processes drawing on display, wherever they run.
int HacksOn(const std::string& display)
{
    int count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string program = ReadAll(e.path() / "cmdline");
        if (program.c_str() != std::string(PACKAGED_HACK))
            continue;
        const std::string environ = ReadAll(e.path() / "environ");
        count += environ.find(std::string("DISPLAY=") + display + '\0') != std::string::npos;
    }
    return count;
}

// The desktops' savers: the program, and its settings tool.
struct DesktopCase {
    const char* name;
    const char* program;
    const char* settings;
};
const DesktopCase DESKTOPS[] = {
    {"Mate", "mate-screensaver", "gsettings"},
    {"Xfce", "xfce4-screensaver", "xfconf-query"},
};

void PrintTo(const DesktopCase& desktop, std::ostream* out)
{
    *out << desktop.program;
}

class DesktopSaver : public XSessionTest, public ::testing::WithParamInterface<DesktopCase> {
protected:
    void SetUp() override
    {
        const std::string program = GetParam().program;
        for (const std::string& needed : {program, program + "-command",
                                          std::string(GetParam().settings),
                                          std::string("dbus-run-session"), std::string("setpriv"),
                                          std::string("unshare")})
            if (!OnPath(needed))
                GTEST_SKIP() << needed << " is not installed here";
        ASSERT_TRUE(fs::exists(DebFile())) << DebFile();
        // Where the unprivileged user can read and write, away from the build.
        char pattern[] = "/tmp/wirlo-mate.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        chmod(pattern, 0755);
        unpacked = scratch / "package";
        work = scratch / "session";
        fs::create_directories(work);
        ASSERT_EQ(std::system(("dpkg-deb -x '" + DebFile() + "' '" + unpacked.string() + "'").c_str()), 0);
        ASSERT_TRUE(Open(800, 600, {"-ac"}));
        session = Start({WIRLO_SOURCE_DIR "/tests/package/mate_session.sh", unpacked.string(),
                         work.string(), program});
        bool ready = WaitFor(
            [&] { return Answered("ready") || WaitExit(session, 0).finished; }, 60000);
        ExitResult early = WaitExit(session, 0);
        if (early.finished) {
            session = 0;
            if (!early.signalled && early.code == 77)
                GTEST_SKIP() << "no private mount namespace or unprivileged user here";
            FAIL() << "the session ended with " << early.code << "\n" << Logs();
        }
        ASSERT_TRUE(ready) << program << " never answered on its bus\n" << Logs();
    }

    void TearDown() override
    {
        // Asked to end first, so that the session takes its daemons with it.
        if (session > 0) {
            Send("end");
            WaitExit(session, 15000);
        }
        XSessionTest::TearDown();
        if (!scratch.empty())
            fs::remove_all(scratch);
    }

    bool Answered(const std::string& line)
    {
        return ("\n" + ReadAll(work / "answers")).find("\n" + line + "\n") != std::string::npos;
    }

    // A line of the session's, run inside it: true once it is answered with
    // 0 (done without fault), false at the first other answer or timeoutMs.
    bool Command(const std::string& line, int timeoutMs = 20000)
    {
        Send(line);
        const std::string start = "\n" + line + " ";
        bool answered = WaitFor(
            [&] { return ("\n" + ReadAll(work / "answers")).find(start) != std::string::npos; },
            timeoutMs);
        return answered && Answered(line + " 0");
    }

    void Send(const std::string& line)
    {
        std::ofstream(work / "commands") << line << "\n";
    }

    fs::path SaverLog() { return work / (std::string(GetParam().program) + ".log"); }

    std::string Logs()
    {
        return "answers:\n" + ReadAll(work / "answers") + "commands:\n" +
               ReadAll(work / "commands.log") + GetParam().program + " --debug, last lines:\n" +
               CaptureCommand("tail -n 30 '" + SaverLog().string() + "'");
    }

    fs::path scratch, unpacked, work;
    pid_t session = 0;
};

TEST_P(DesktopSaver, ActivateShowsTheKnotAndDeactivateEndsIt)
{
    ASSERT_TRUE(Command("activate")) << Logs();
    Picture screen;
    bool knot = WaitFor(
        [&] {
            return ReadScreen(display, &screen) &&
                   CountColourful(screen) > screen.width * screen.height / 50;
        },
        30000);
    EXPECT_TRUE(knot) << CountColourful(screen) << " colourful pixels\n" << Logs();
    EXPECT_EQ(HacksOn(server.name), 1) << "the packaged hack, once";
    // The saver ran the entry's program, not one found elsewhere (Xfce's
    // logs the line with a space at its end).
    const std::string log = ReadAll(SaverLog());
    const std::string job = std::string("Setting command for job: '") + PACKAGED_HACK + " --root";
    EXPECT_TRUE(log.find(job + "'") != std::string::npos ||
                log.find(job + " '") != std::string::npos)
        << Logs();

    ASSERT_TRUE(Command("deactivate")) << Logs();
    EXPECT_TRUE(WaitFor([&] { return HacksOn(server.name) == 0; }, 10000))
        << "Wirlo still runs after --deactivate";
}

// The settings program starts the chosen saver in its preview pane while
// it still lays out its dialog, and resizes the pane under it; on a desktop,
// whose window manager frames the dialog before it is shown, the pane gets
// its size only after the saver has started. At each of ten opens, Wirlo's
// window and its view must end at the pane's size.
TEST_P(DesktopSaver, SettingsPreviewFillsItsPaneAtEveryOpen)
{
    const std::string preferences = std::string(GetParam().program) + "-preferences";
    for (const std::string& program : {preferences, std::string("xwininfo"), std::string("openbox")})
        if (!OnPath(program))
            GTEST_SKIP() << program << " is not installed here";
    ASSERT_TRUE(StartWindowManager({"openbox", "--sm-disable"}));
    bool right = Command("preview", 200000);
    const std::string opens = ReadAll(work / "preview.log");
    std::printf("%s", opens.c_str());
    EXPECT_TRUE(right) << opens << Logs();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopSaver, ::testing::ValuesIn(DESKTOPS),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
