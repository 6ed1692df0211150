// make install into a staging tree, then make uninstall: what a packager
// and a user who changes their mind would run.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_session.h"
#include "wirlo_version.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs make on the source tree's Makefile against this build directory, so
// that nothing is built anywhere else; CMAKE_FLAGS is emptied to keep the
// directory's own configuration.
int Make(const std::string& target, const std::string& destdir, const std::string& extra)
{
    std::string command = "make -s -C '" WIRLO_SOURCE_DIR "' " + target + " DESTDIR='" + destdir +
                          "' BUILD='" + BuildDir() + "' CMAKE_FLAGS= " + extra + " >'" +
                          destdir + ".log' 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Entries(const fs::path& root)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        found.push_back(e.path().string());
    return found;
}

struct Layout {
    const char* makeArgs;
    const char* bin;
    const char* man;
    const char* config;
    const char* hack;
    const char* entry;  // MATE's desktop entry
    const char* unit;   // the idle watch's systemd user unit
};

const Layout LAYOUTS[] = {
    {"", "/usr/local/bin/wirlo", "/usr/local/share/man/man6/wirlo.6",
     "/usr/local/share/xscreensaver/config/wirlo.xml", "/usr/local/libexec/xscreensaver/wirlo",
     "/usr/local/share/applications/screensavers/wirlo.desktop",
     "/usr/local/lib/systemd/user/wirlo-idle.service"},
    // Where Debian's own XScreenSaver looks.
    {"PREFIX=/usr", "/usr/bin/wirlo", "/usr/share/man/man6/wirlo.6",
     "/usr/share/xscreensaver/config/wirlo.xml", "/usr/libexec/xscreensaver/wirlo",
     "/usr/share/applications/screensavers/wirlo.desktop",
     "/usr/lib/systemd/user/wirlo-idle.service"},
    {"PREFIX=/opt/w XSS_HACK_DIR=/opt/hacks USER_UNIT_DIR=/opt/units", "/opt/w/bin/wirlo",
     "/opt/w/share/man/man6/wirlo.6", "/opt/w/share/xscreensaver/config/wirlo.xml",
     "/opt/hacks/wirlo", "/opt/w/share/applications/screensavers/wirlo.desktop",
     "/opt/units/wirlo-idle.service"},
};

// The built saver as strip leaves it: what a user's install must hold.
std::string Stripped(const std::string& path)
{
    const std::string out = BuildDir() + "/install-test-stripped";
    std::string command = "strip -o '" + out + "' '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    std::string bytes = ReadAll(out);
    fs::remove(out);
    return bytes;
}

TEST(Install, UninstallTakesBackExactlyWhatInstallWrote)
{
    const std::string built = Stripped(WirloPath());
    ASSERT_FALSE(built.empty()) << "no saver at " << WirloPath();
    ASSERT_LT(built.size(), ReadAll(WirloPath()).size()) << "the build leaves nothing to strip";
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(std::string("make args: ") + layout.makeArgs);
        char pattern[] = "/tmp/wirlo-destdir.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dest = pattern;

        // Something of the system's own that shares a directory with Wirlo.
        const fs::path neighbour = dest / fs::path(layout.bin).parent_path().relative_path() / "other";
        fs::create_directories(neighbour.parent_path());
        std::ofstream(neighbour) << "not ours\n";

        ASSERT_EQ(Make("install", dest, layout.makeArgs), 0) << ReadAll(dest.string() + ".log");
        for (const char* path : {layout.bin, layout.hack}) {
            const fs::path installed = dest / fs::path(path).relative_path();
            EXPECT_EQ(ReadAll(installed), built) << installed;
            EXPECT_NE(fs::status(installed).permissions() & fs::perms::others_exec, fs::perms::none)
                << installed;
        }
        const std::string man = ReadAll(dest / fs::path(layout.man).relative_path());
        EXPECT_EQ(man, ReadAll(BuildDir() + "/wirlo.6"));
        EXPECT_NE(man.find("\"Wirlo " WIRLO_VERSION "\""), std::string::npos) << "the version";
        const std::string config = ReadAll(dest / fs::path(layout.config).relative_path());
        EXPECT_NE(config.find("<screensaver name=\"wirlo\""), std::string::npos);
        EXPECT_NE(config.find("<command arg=\"--root\"/>"), std::string::npos);
        // The entry runs the hack where this install put it, not where it was staged.
        const std::string entry = ReadAll(dest / fs::path(layout.entry).relative_path());
        EXPECT_NE(entry.find(std::string("\nExec=") + layout.hack + " --root\n"), std::string::npos)
            << entry;
        EXPECT_NE(entry.find(std::string("\nTryExec=") + layout.hack + "\n"), std::string::npos)
            << entry;
        // So does the idle watch's unit.
        const std::string unit = ReadAll(dest / fs::path(layout.unit).relative_path());
        EXPECT_NE(unit.find(std::string("\nExecStart=") + layout.hack + " -idle "),
                  std::string::npos)
            << unit;

        ASSERT_EQ(Make("uninstall", dest, layout.makeArgs), 0) << ReadAll(dest.string() + ".log");
        const std::vector<std::string> left = Entries(dest);
        std::vector<std::string> expected;
        for (fs::path p = neighbour; p != dest; p = p.parent_path())
            expected.insert(expected.begin(), p.string());
        EXPECT_EQ(left, expected) << "only the neighbour and its directories may stay";

        fs::remove(neighbour);
        ASSERT_EQ(Make("install", dest, layout.makeArgs), 0);
        ASSERT_EQ(Make("uninstall", dest, layout.makeArgs), 0);
        EXPECT_TRUE(Entries(dest).empty()) << "uninstall leaves the staging tree empty";
        fs::remove_all(dest);
        fs::remove(dest.string() + ".log");
    }
}

}  // namespace
