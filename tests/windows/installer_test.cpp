// The Windows installer under Wine, in a prefix of its own: a silent install,
// what it writes into the system folder and the registry, the installed
// saver's configure mode, and a silent uninstall that leaves nothing behind
// and takes back of the user's desktop values only what the install set.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/wine_session.h"
#include "wirlo_version.h"

namespace fs = std::filesystem;

namespace {

// Each test drives the real installer and uninstaller through Wine and checks the result from
// outside: files directly in the prefix's folders, registry values through `wine reg`. The
// registry helpers all go through Reg, and SetDesktop and ReadDesktop turn the screen saver values
// into one map that can be compared whole. A test first puts those values into a known state, then
// installs, compares, and uninstalls. The installed saver's dialog is opened and closed between
// the install and the uninstall.
constexpr int TIMEOUT_MS = 120000;
const std::string SYSTEM32 = WinePrefix() + "/drive_c/windows/system32";
const std::string INSTALL_DIR = WinePrefix() + "/drive_c/Program Files/Wirlo";
const char* const UNINSTALLER = "C:\\Program Files\\Wirlo\\uninstall.exe";
const char* const UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Wirlo";
const char* const DESKTOP_KEY = "HKCU\\Control Panel\\Desktop";
const char* const WIRLO_SAVER = "C:\\windows\\system32\\wirlo.scr";

// The desktop values an install may set, as `wine reg` shows them: the data,
// or NONE for a value that is not there.
const char* const DESKTOP_NAMES[] = {"SCRNSAVE.EXE", "ScreenSaveTimeOut", "ScreenSaveActive"};
// Works both ways: ReadDesktop reports an absent value with it, and SetDesktop deletes a value
// that is given it.
const std::string NONE = "(none)";
using DesktopValues = std::map<std::string, std::string>;

// A file that cannot be opened reads as an empty string, so a comparison of two files needs an
// earlier check that they exist. Install makes that check for the saver.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a registry value holds, as `wine reg query` prints it.
struct RegValue {
    // Tells a missing value from one whose data is empty; both have empty data.
    bool found;
    std::string type, data;
};

class InstallerUnderWine : public WineSessionTest {
protected:
    ExitResult Wine(const std::vector<std::string>& args) { return RunWine(args, TIMEOUT_MS); }

    // `wine reg ARGS`: its output, and its status in *status.
    std::string Reg(const std::vector<std::string>& args, int* status)
    {
        // Single quotes keep the spaces and backslashes of keys such as HKCU\Control Panel\Desktop
        // away from the shell. An argument must therefore not hold a single quote itself.
        std::string command = "env DISPLAY='" + server.name + "'";
        for (const std::string& entry : WineEnvironment())
            command += " '" + entry + "'";
        command += " wine reg";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        return CaptureCommand(command + " 2>/dev/null", status);
    }

    // Picks the value out of the printed text by its layout. The line "    ScreenSaveTimeOut
    // REG_SZ    120" gives the type REG_SZ and the data 120. A failed query and an absent value
    // both come back as not found.
    RegValue Query(const char* key, const std::string& name)
    {
        int status = -1;
        std::istringstream lines(Reg({"query", key, "/v", name}, &status));
        std::string line;
        const std::string lead = "    " + name + "    ";
        while (status == 0 && std::getline(lines, line)) {
            // getline takes off only the line feed; a carriage return left behind would become
            // part of the data and spoil every comparison.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The lead includes the gap after the name, so a longer name that begins the same way
            // does not match.
            if (line.rfind(lead, 0) != 0)
                continue;
            std::string rest = line.substr(lead.size());
            // Only the first gap splits type from data, so data that itself holds four spaces in a
            // row stays whole.
            size_t gap = rest.find("    ");
            if (gap == std::string::npos)
                return {true, rest, ""};
            return {true, rest.substr(0, gap), rest.substr(gap + 4)};
        }
        return {false, "", ""};
    }

    bool KeyExists(const char* key)
    {
        int status = -1;
        Reg({"query", key}, &status);
        return status == 0;
    }

    // /f overwrites an existing value without a question nobody could answer. A failed ASSERT
    // returns from this method only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Set(const char* key, const char* name, const char* data)
    {
        int status = -1;
        Reg({"add", key, "/v", name, "/d", data, "/f"}, &status);
        ASSERT_EQ(status, 0) << "reg add " << name;
    }

    void Delete(const char* key, const char* name)
    {
        // The status is not checked, since deleting a value that is already absent fails too. The
        // tests read the values back to confirm the state.
        int status = -1;
        Reg({"delete", key, "/v", name, "/f"}, &status);
    }

    void Install()
    {
        ExitResult setup = Wine({WIRLO_SETUP, "/S"});
        // The exit code means something only once the process has ended by itself, so this comes
        // before the check of the code.
        ASSERT_TRUE(setup.finished && !setup.signalled) << "the installer did not finish";
        ASSERT_EQ(setup.code, 0);
        ASSERT_TRUE(fs::exists(SYSTEM32 + "/wirlo.scr"));
    }

    // Sets or deletes each value named in values; the others stay as they are.
    void SetDesktop(const DesktopValues& values)
    {
        for (const auto& [name, data] : values) {
            if (data == NONE)
                Delete(DESKTOP_KEY, name.c_str());
            else
                ASSERT_NO_FATAL_FAILURE(Set(DESKTOP_KEY, name.c_str(), data.c_str()));
        }
    }

    // The map holds an entry for each of DESKTOP_NAMES, so an expected map must name them all to
    // compare equal.
    DesktopValues ReadDesktop()
    {
        DesktopValues values;
        for (const char* name : DESKTOP_NAMES) {
            RegValue v = Query(DESKTOP_KEY, name);
            values[name] = v.found ? v.data : NONE;
        }
        return values;
    }

    // The uninstaller copies itself away and returns at once: its work shows later.
    void UninstallAndWait()
    {
        ExitResult started = Wine({UNINSTALLER, "/S"});
        ASSERT_TRUE(started.finished && !started.signalled);
        // The file, the folder and the key can vanish at different moments, so the wait ends only
        // when all are gone. A timeout is recorded without stopping the test, and the checks after
        // it can still show what was left.
        EXPECT_TRUE(WaitFor(
            [&] {
                return !fs::exists(SYSTEM32 + "/wirlo.scr") && !fs::exists(INSTALL_DIR) &&
                       !KeyExists(UNINSTALL_KEY);
            },
            TIMEOUT_MS))
            << "the uninstaller left Wirlo in place";
    }
};

TEST_F(InstallerUnderWine, InstallsSilentlyRunsAndUninstallsLeavingNothing)
{
    // A user who never chose a screen saver, a timeout or whether one runs.
    const DesktopValues nothing = {
        {"SCRNSAVE.EXE", NONE}, {"ScreenSaveTimeOut", NONE}, {"ScreenSaveActive", NONE}};
    ASSERT_NO_FATAL_FAILURE(SetDesktop(nothing));
    ASSERT_EQ(ReadDesktop(), nothing);
    ASSERT_NO_FATAL_FAILURE(Install());
    EXPECT_EQ(ReadAll(SYSTEM32 + "/wirlo.scr"), ReadAll(WIRLO_SCR_STRIPPED))
        << "the stripped saver, as the installer carries it";

    const std::vector<std::pair<std::string, std::string>> entry = {
        {"DisplayName", "Wirlo"},
        {"DisplayVersion", WIRLO_VERSION},
        {"Publisher", "The Wirlo developers"},
        {"DisplayIcon", "C:\\windows\\system32\\wirlo.scr,0"},
        {"UninstallString", std::string("\"") + UNINSTALLER + "\""},
        {"QuietUninstallString", std::string("\"") + UNINSTALLER + "\" /S"},
    };
    for (const auto& [name, data] : entry) {
        RegValue v = Query(UNINSTALL_KEY, name);
        EXPECT_TRUE(v.found) << name;
        EXPECT_EQ(v.type, "REG_SZ") << name;
        EXPECT_EQ(v.data, data) << name;
    }
    RegValue size = Query(UNINSTALL_KEY, "EstimatedSize");
    EXPECT_EQ(size.type, "REG_DWORD");
    // `wine reg` prints a DWORD in hexadecimal, and base 16 accepts the 0x in front: 0x1f4 is 500.
    // A missing value is read as 0 because stoul throws on empty text.
    const unsigned long kib = std::stoul(size.found ? size.data : "0", nullptr, 16);
    EXPECT_GE(kib, fs::file_size(SYSTEM32 + "/wirlo.scr") / 1024) << "at least the saver's size";
    // The size is counted in KiB; a size written in bytes by mistake would soon pass this limit.
    EXPECT_LT(kib, 4096u);

    EXPECT_EQ(ReadDesktop(), (DesktopValues{{"SCRNSAVE.EXE", WIRLO_SAVER},
                                            {"ScreenSaveTimeOut", "600"},
                                            {"ScreenSaveActive", "1"}}))
        << "Wirlo the screen saver, with a timeout where none was";

    // The installed saver, as the display settings start it for its settings.
    pid_t saver = StartWine({"C:\\windows\\system32\\wirlo.scr", "/c"});
    ASSERT_GT(saver, 0);
    Window dialog = WaitForViewableWindow(display, "Wirlo", TIMEOUT_MS);
    ASSERT_NE(dialog, 0u) << "no configure dialog";
    ExitResult configure = ReturnOnDialog(dialog, saver, TIMEOUT_MS);
    EXPECT_TRUE(configure.finished && !configure.signalled) << "still running after Return";
    EXPECT_EQ(configure.code, 1);

    ASSERT_NO_FATAL_FAILURE(UninstallAndWait());
    EXPECT_FALSE(fs::exists(SYSTEM32 + "/wirlo.scr"));
    EXPECT_FALSE(fs::exists(INSTALL_DIR));
    EXPECT_FALSE(KeyExists(UNINSTALL_KEY));
    EXPECT_EQ(ReadDesktop(), nothing) << "the values the install created are gone";
}

// The user's desktop values before the install, after it, changed by the
// user since, and after the uninstall.
struct DesktopCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // changedSince may name just some of the values, or none; the other maps are compared with
    // ReadDesktop and must be complete.
    DesktopValues before, installed, changedSince, uninstalled;
    int installs;
};

const std::string OTHER_SAVER = "C:\\windows\\system32\\other.scr";
// The install keeps a timeout of 120 but fills in 600 where there is none, and turns
// ScreenSaveActive to 1. The uninstall restores a value only if it still holds what the install
// wrote: in the second case the user's 300 stays, while the untouched 1 is removed.
const DesktopCase DESKTOP_CASES[] = {
    {"TheUsersOwnValuesComeBack",
     {{"SCRNSAVE.EXE", OTHER_SAVER}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", "0"}},
     {{"SCRNSAVE.EXE", WIRLO_SAVER}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", "1"}},
     {},
     {{"SCRNSAVE.EXE", OTHER_SAVER}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", "0"}},
     1},
    {"ValuesTheUserChangedSinceStay",
     {{"SCRNSAVE.EXE", NONE}, {"ScreenSaveTimeOut", NONE}, {"ScreenSaveActive", NONE}},
     {{"SCRNSAVE.EXE", WIRLO_SAVER}, {"ScreenSaveTimeOut", "600"}, {"ScreenSaveActive", "1"}},
     {{"SCRNSAVE.EXE", OTHER_SAVER}, {"ScreenSaveTimeOut", "300"}},
     {{"SCRNSAVE.EXE", OTHER_SAVER}, {"ScreenSaveTimeOut", "300"}, {"ScreenSaveActive", NONE}},
     1},
    // The second install must not take the first one's values for the user's.
    {"InstalledTwiceTakesBackTheFirstInstallsValues",
     {{"SCRNSAVE.EXE", NONE}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", NONE}},
     {{"SCRNSAVE.EXE", WIRLO_SAVER}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", "1"}},
     {},
     {{"SCRNSAVE.EXE", NONE}, {"ScreenSaveTimeOut", "120"}, {"ScreenSaveActive", NONE}},
     2},
};

// GoogleTest finds this overload by the argument's namespace and uses it to print the parameter by
// name in place of its raw bytes.
void PrintTo(const DesktopCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class DesktopValuesAcrossInstall : public InstallerUnderWine,
                                   public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopValuesAcrossInstall, UninstallTakesBackOnlyWhatTheInstallSet)
{
    const DesktopCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetDesktop(c.before));
    ASSERT_EQ(ReadDesktop(), c.before);
    for (int i = 0; i < c.installs; ++i)
        ASSERT_NO_FATAL_FAILURE(Install());
    EXPECT_EQ(ReadDesktop(), c.installed) << "after the install";
    // An empty map changes nothing, so such a case goes straight on to the uninstall.
    ASSERT_NO_FATAL_FAILURE(SetDesktop(c.changedSince));
    ASSERT_NO_FATAL_FAILURE(UninstallAndWait());
    EXPECT_EQ(ReadDesktop(), c.uninstalled) << "after the uninstall";
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopValuesAcrossInstall, ::testing::ValuesIn(DESKTOP_CASES),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             // Without this the cases would be numbered 0, 1, 2 in the test names.
                             return std::string(info.param.name);
                         });

}  // namespace
