// Debian's own mate-screensaver with Wirlo's desktop entry and hack taken
// from the built package (laid where they belong in a private mount
// namespace by mate_session.sh), run as an unprivileged user on a private
// Xvfb in a D-Bus session of its own: MATE finds Wirlo as the theme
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

class MateSaver : public XSessionTest {
protected:
    void SetUp() override
    {
        for (const char* program : {"mate-screensaver", "mate-screensaver-command",
                                    "dbus-run-session", "setpriv", "unshare"})
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (tools/install-deps.sh test)";
        ASSERT_TRUE(fs::exists(DEB_FILE)) << DEB_FILE;
        // Where the unprivileged user can read and write, away from the build.
        char pattern[] = "/tmp/wirlo-mate.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        chmod(pattern, 0755);
        unpacked = scratch / "package";
        work = scratch / "session";
        fs::create_directories(work);
        ASSERT_EQ(std::system(("dpkg-deb -x '" DEB_FILE "' '" + unpacked.string() + "'").c_str()), 0);
        ASSERT_TRUE(Open(800, 600, {"-ac"}));
        session = Start({WIRLO_SOURCE_DIR "/tests/package/mate_session.sh", unpacked.string(),
                         work.string()});
        bool ready = WaitFor(
            [&] { return Answered("ready") || WaitExit(session, 0).finished; }, 60000);
        ExitResult early = WaitExit(session, 0);
        if (early.finished) {
            session = 0;
            if (!early.signalled && early.code == 77)
                GTEST_SKIP() << "no private mount namespace or unprivileged user here";
            FAIL() << "the session ended with " << early.code << "\n" << Logs();
        }
        ASSERT_TRUE(ready) << "mate-screensaver never answered on its bus\n" << Logs();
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

    std::string Logs()
    {
        return "answers:\n" + ReadAll(work / "answers") + "commands:\n" +
               ReadAll(work / "commands.log") + "mate-screensaver --debug, last lines:\n" +
               CaptureCommand("tail -n 30 '" + (work / "mate-screensaver.log").string() + "'");
    }

    fs::path scratch, unpacked, work;
    pid_t session = 0;
};

TEST_F(MateSaver, ActivateShowsTheKnotAndDeactivateEndsIt)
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
    // MATE ran the entry's program, not one found elsewhere.
    EXPECT_NE(ReadAll(work / "mate-screensaver.log")
                  .find(std::string("Setting command for job: '") + PACKAGED_HACK + " --root'"),
              std::string::npos)
        << Logs();

    ASSERT_TRUE(Command("deactivate")) << Logs();
    EXPECT_TRUE(WaitFor([&] { return HacksOn(server.name) == 0; }, 10000))
        << "Wirlo still runs after --deactivate";
}

// MATE's settings program starts the chosen saver in its preview pane while
// it still lays out its dialog, and resizes the pane under it; on a desktop,
// whose window manager frames the dialog before it is shown, the pane gets
// its size only after the saver has started. At each of ten opens, Wirlo's
// window and its view must end at the pane's size.
TEST_F(MateSaver, SettingsPreviewFillsItsPaneAtEveryOpen)
{
    for (const char* program : {"mate-screensaver-preferences", "xwininfo", "openbox"})
        if (!OnPath(program))
            GTEST_SKIP() << program << " is not installed (tools/install-deps.sh test)";
    ASSERT_TRUE(StartWindowManager({"openbox", "--sm-disable"}));
    bool right = Command("preview", 200000);
    const std::string opens = ReadAll(work / "preview.log");
    std::printf("%s", opens.c_str());
    EXPECT_TRUE(right) << opens << Logs();
}

}  // namespace
