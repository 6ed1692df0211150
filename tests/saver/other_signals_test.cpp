// build/wirlo /s and the signals it does not catch (SIGTERM and SIGINT have
// tests of their own): those whose default action ends a process end it at
// once by that signal, and the X server then frees its grabs; SIGALRM, whose
// handler serves the release deadline, does the same when no release is
// under way. Those ignored by default, and SIGPIPE, change nothing.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/saver_session.h"

#include <csignal>
#include <string>

namespace {

struct OtherSignal {
    const char* name;
    int number;
    bool ends;  // by that signal; otherwise the saver carries on
};

const OtherSignal OTHER_SIGNALS[] = {
    {"Hangup", SIGHUP, true},        {"User1", SIGUSR1, true},
    {"User2", SIGUSR2, true},        {"Alarm", SIGALRM, true},
    {"VirtualAlarm", SIGVTALRM, true}, {"Pipe", SIGPIPE, false},
    {"WindowChange", SIGWINCH, false}, {"Child", SIGCHLD, false},
    {"Urgent", SIGURG, false},
};

void PrintTo(const OtherSignal& signal, std::ostream* out)
{
    *out << signal.name;
}

class OtherSignals : public SaverSession, public ::testing::WithParamInterface<OtherSignal> {
protected:
    bool KeyboardIsFree()
    {
        Window root = DefaultRootWindow(display);
        if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
            GrabSuccess)
            return false;
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return true;
    }
};

TEST_P(OtherSignals, EndAtOnceByTheirDefaultOrChangeNothing)
{
    const OtherSignal& signal = GetParam();
    StartSaver({"/s"});
    WaitForFullScreenKnot();
    ASSERT_FALSE(KeyboardIsFree()) << "the saver holds no keyboard grab";
    kill(saver, signal.number);
    if (signal.ends) {
        ExitResult end = WaitSaverExit();
        ASSERT_TRUE(end.finished) << "still running";
        EXPECT_TRUE(end.signalled && end.code == signal.number)
            << (end.signalled ? "killed by signal " : "exit ") << end.code;
        EXPECT_TRUE(WaitFor([&] { return KeyboardIsFree(); }, 10000)) << "the grab stayed";
        return;
    }
    ASSERT_TRUE(WaitForTwoNewFrames(DefaultRootWindow(display))) << "it stopped drawing";
    PressKey(display, "space");
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "a key no longer ends it";
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherSignals, ::testing::ValuesIn(OTHER_SIGNALS),
                         [](const ::testing::TestParamInfo<OtherSignal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
