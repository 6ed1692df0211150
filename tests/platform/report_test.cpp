#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/report.h"

// What reports write to stderr while they run, read back from a file that
// stands in for it.
template <typename Speak>
static std::string Captured(Speak speak)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(2);
    dup2(fileno(file), 2);
    speak();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += (char)c;
    std::fclose(file);
    return text;
}

TEST(Report, OneLineBegunWithTheProgramsName)
{
    EXPECT_EQ(Captured([] { ReportLine("cannot open X display \"%s\"", ":9"); }),
              "wirlo: cannot open X display \":9\"\n");
    EXPECT_EQ(Captured([] { ReportLine("%s\n%s", "bad option", "usage: wirlo"); }),
              "wirlo: bad option\nusage: wirlo\n");
}

// A text longer than any ordinary line still goes out whole.
TEST(Report, LongTextIsNotCut)
{
    std::string text(3000, 'x');
    text += "end";
    EXPECT_EQ(Captured([&] { ReportLine("no dialog template \"%s\"", text.c_str()); }),
              "wirlo: no dialog template \"" + text + "\"\n");
}
