// The Debian package as make package builds it: what lintian says, what it
// holds and where, and what dpkg makes of it in a scratch root.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_fixture.h"
#include "wirlo_version.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns what it wrote on stdout and stderr.
std::string Capture(const std::string& command, int* status = nullptr)
{
    return CaptureCommand(command + " 2>&1", status);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Field(const char* name)
{
    std::string value = Capture("dpkg-deb -f '" DEB_FILE "' " + std::string(name));
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// A fresh directory under the test's scratch area.
fs::path Scratch(const std::string& name)
{
    fs::path dir = fs::path(SCRATCH_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(DebianPackage, HasTheVersionsNameAndFields)
{
    ASSERT_TRUE(fs::exists(DEB_FILE)) << DEB_FILE;
    EXPECT_EQ(fs::path(DEB_FILE).filename(), "wirlo_" WIRLO_VERSION "_" DEB_ARCH ".deb");
    EXPECT_EQ(Field("Package"), "wirlo");
    EXPECT_EQ(Field("Version"), WIRLO_VERSION);
    EXPECT_EQ(Field("Architecture"), DEB_ARCH);
    // dpkg-shlibdeps found the libraries the saver links.
    const std::string depends = Field("Depends");
    for (const char* library : {"libc6", "libx11-6", "libxft2", "libglu1-mesa", "libopengl0"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST(DebianPackage, LintianFindsNoErrorOrWarning)
{
    // Informational tags are shown but pass; an override must say why.
    int status = -1;
    std::string out = Capture("lintian --fail-on error,warning --display-level '>=info' '" DEB_FILE
                              "'",
                              &status);
    std::istringstream lines(out);
    std::string line, tags;
    while (std::getline(lines, line))
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0)
            tags += line + "\n";
    EXPECT_EQ(tags, "") << out;
    EXPECT_EQ(status, 0) << "lintian said:\n" << out;
}

TEST(DebianPackage, HoldsItsFilesWhereDebianLooksForThem)
{
    // Mode and path of every entry but the directories, as dpkg-deb lists them.
    std::map<std::string, std::string> found;
    std::istringstream list(Capture("dpkg-deb -c '" DEB_FILE "'"));
    std::string mode, owner, size, date, time, path, rest;
    while (list >> mode >> owner >> size >> date >> time >> path) {
        std::getline(list, rest);
        EXPECT_EQ(owner, "root/root") << path;
        if (mode[0] != 'd')
            found[path + rest] = mode;
    }
    const std::map<std::string, std::string> expected = {
        {"./usr/libexec/xscreensaver/wirlo", "-rwxr-xr-x"},
        {"./usr/bin/wirlo -> ../libexec/xscreensaver/wirlo", "lrwxrwxrwx"},
        {"./usr/share/xscreensaver/config/wirlo.xml", "-rw-r--r--"},
        {"./usr/share/applications/screensavers/wirlo.desktop", "-rw-r--r--"},
        {"./usr/share/man/man6/wirlo.6.gz", "-rw-r--r--"},
        {"./usr/lib/systemd/user/wirlo-idle.service", "-rw-r--r--"},
        {"./usr/share/doc/wirlo/copyright", "-rw-r--r--"},
        {"./usr/share/doc/wirlo/changelog.gz", "-rw-r--r--"},
    };
    EXPECT_EQ(found, expected);
}

TEST(DebianPackage, ItsFilesAreTheReleasesStrippedAndVersioned)
{
    const fs::path root = Scratch("extract");
    ASSERT_EQ(std::system(("dpkg-deb -x '" DEB_FILE "' '" + root.string() + "'").c_str()), 0);
    const fs::path saver = root / "usr/libexec/xscreensaver/wirlo";

    const std::string sections = Capture("readelf -S --wide '" + saver.string() + "'");
    EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << "debug information left in";

    EXPECT_EQ(ReadAll(root / "usr/share/xscreensaver/config/wirlo.xml"),
              ReadAll(WIRLO_SOURCE_DIR "/saver/wirlo.xml"));

    // MATE's entry, in the form of Debian's own saver entries, runs the
    // hack where the package puts it.
    const fs::path entry = root / "usr/share/applications/screensavers/wirlo.desktop";
    const std::string text = ReadAll(entry);
    for (const char* line : {"[Desktop Entry]\n", "\nName=Wirlo\n",
                             "\nExec=/usr/libexec/xscreensaver/wirlo --root\n",
                             "\nTryExec=/usr/libexec/xscreensaver/wirlo\n", "\nComment=",
                             "\nType=Application\n", "\nCategories=Screensaver;\n",
                             "\nOnlyShowIn=MATE;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "lacks " << line << " in\n" << text;
    int status = -1;
    std::string verdict = Capture("desktop-file-validate '" + entry.string() + "'", &status);
    EXPECT_EQ(status, 0) << verdict;
    // Its one hint, that Screensaver is no main menu category, is given to
    // every saver entry of Debian's too.
    EXPECT_EQ(verdict.find("error:"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("warning:"), std::string::npos) << verdict;
    // The idle watch's user unit runs the hack where the package puts it;
    // systemd finds nothing in it to object to, checked with that path
    // where it was unpacked, and its manual page there too.
    const std::string unit = ReadAll(root / "usr/lib/systemd/user/wirlo-idle.service");
    const std::string exec = "\nExecStart=/usr/libexec/xscreensaver/wirlo -idle ";
    ASSERT_NE(unit.find(exec), std::string::npos) << unit;
    std::string unpacked = unit;
    unpacked.replace(unpacked.find(exec), exec.size(),
                     "\nExecStart=" + saver.string() + " -idle ");
    const fs::path runtime = Scratch("runtime");
    fs::permissions(runtime, fs::perms::owner_all);
    std::ofstream(runtime / "wirlo-idle.service") << unpacked;
    verdict = Capture("MANPATH='" + root.string() + "/usr/share/man' XDG_RUNTIME_DIR='" +
                          runtime.string() + "' systemd-analyze --user verify '" +
                          (runtime / "wirlo-idle.service").string() + "'",
                      &status);
    EXPECT_EQ(status, 0) << verdict;
    EXPECT_EQ(verdict, "") << "systemd-analyze verify says";
    fs::remove_all(runtime);
    const std::string man = Capture("zcat '" + root.string() + "/usr/share/man/man6/wirlo.6.gz'");
    EXPECT_NE(man.find(".TH WIRLO 6 "), std::string::npos);
    EXPECT_NE(man.find("\"Wirlo " WIRLO_VERSION "\""), std::string::npos) << "the version";
    const std::string changelog =
        Capture("zcat '" + root.string() + "/usr/share/doc/wirlo/changelog.gz'");
    EXPECT_EQ(changelog.rfind("wirlo (" WIRLO_VERSION ")", 0), 0u) << changelog;

    // The licence, word for word, in the copyright file's indented form.
    std::string licence = ReadAll(WIRLO_SOURCE_DIR "/LICENSE");
    licence = licence.substr(licence.find("Permission is hereby granted"));
    std::string indented = " ";
    for (char c : licence.substr(0, licence.find_last_not_of('\n') + 1))
        indented += c == '\n' ? std::string("\n ") : std::string(1, c);
    size_t blank;
    while ((blank = indented.find("\n \n")) != std::string::npos)
        indented.replace(blank, 3, "\n .\n");
    const std::string copyright = ReadAll(root / "usr/share/doc/wirlo/copyright");
    EXPECT_NE(copyright.find(indented), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("License: Expat"), std::string::npos);

    // The packaged program runs with what its Depends names, and it is the
    // version the package says it is.
    XSession session;
    ASSERT_TRUE(session.Open(320, 240));
    ExitResult result = RunProgram({saver.string(), "/a"}, session.server.name, 20000);
    EXPECT_TRUE(result.finished && !result.signalled);
    EXPECT_EQ(result.code, 255) << "/a does nothing and says so";
    ProgramOutput output;
    result = RunProgramCapturing({saver.string(), "--version"}, session.server.name, 20000,
                                 &output);
    session.Close();
    EXPECT_TRUE(result.finished && !result.signalled);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(output.out, "wirlo " WIRLO_VERSION "\n");
    fs::remove_all(root);
}

// Every file or link below root/dir, as paths relative to root.
std::vector<std::string> FilesBelow(const fs::path& root, const char* dir)
{
    std::vector<std::string> files;
    if (!fs::exists(root / dir))
        return files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / dir))
        if (!e.is_directory() || e.is_symlink())
            files.push_back(e.path().lexically_relative(root).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DebianPackage, InstallsAndRemovesCleanlyInAScratchRoot)
{
    // An empty system: dpkg's database and log, nothing else. Its Depends
    // are not installed there, so only they are forced.
    const fs::path root = Scratch("root");
    for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"})
        fs::create_directories(root / dir);
    std::ofstream(root / "var/lib/dpkg/status").close();
    const std::string dpkg = "dpkg --root='" + root.string() + "' --force-depends ";

    int status = -1;
    std::string out = Capture(dpkg + "-i '" DEB_FILE "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(Capture("dpkg --root='" + root.string() + "' -s wirlo").find("Status: install ok installed"),
              std::string::npos);
    const std::vector<std::string> installed = {
        "usr/bin/wirlo", "usr/lib/systemd/user/wirlo-idle.service",
        "usr/libexec/xscreensaver/wirlo",
        "usr/share/applications/screensavers/wirlo.desktop", "usr/share/doc/wirlo/changelog.gz",
        "usr/share/doc/wirlo/copyright", "usr/share/man/man6/wirlo.6.gz",
        "usr/share/xscreensaver/config/wirlo.xml"};
    EXPECT_EQ(FilesBelow(root, "usr"), installed);
    EXPECT_EQ(fs::read_symlink(root / "usr/bin/wirlo"), "../libexec/xscreensaver/wirlo");

    out = Capture(dpkg + "--purge wirlo", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(FilesBelow(root, "usr"), std::vector<std::string>{}) << "files left after purge";
    for (const std::string& record : FilesBelow(root, "var/lib/dpkg/info"))
        EXPECT_EQ(record.find("wirlo"), std::string::npos) << "dpkg still keeps " << record;
    EXPECT_EQ(Capture("dpkg --root='" + root.string() + "' -l | grep -c wirlo"), "0\n");
    fs::remove_all(root);
}

}  // namespace
