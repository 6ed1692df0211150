#pragma once

// Test support: programs run as an unprivileged user, for the sessions of
// compositors that refuse root or let in only their own user. When the test
// runs as root they run as nobody (uid and gid 65534), otherwise as the
// test's own user. A session ends what it started when the test process
// exits without unwinding, and a parent-death signal ends each program of
// a test process killed outright.

#include "tests/support/x_session.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct SessionUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// nobody for a test run as root, else the test's own user.
SessionUser UnprivilegedUser();

// argv run as user in dir with env as its whole environment, its standard
// input, output and error on inFd, outFd and errFd (-1: /dev/null); in a
// session and process group of its own where ownGroup, so that it and what
// it starts end together. Exit status 126 if it could not become user or
// enter dir, 127 if argv[0] did not run.
pid_t SpawnAsUser(const SessionUser& user, const std::string& dir,
                  const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  int inFd, int outFd, int errFd, bool ownGroup);

// SpawnAsUser and wait in one, standard input on /dev/null; a hung one is
// killed and reported unfinished. Its standard output and error go through
// files in dir to output, where given.
ExitResult RunAsUser(const SessionUser& user, const std::string& dir,
                     const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs, ProgramOutput* output);
// Whether it ran to an exit status of 0.
bool Succeeded(const ExitResult& result);

// A copy of file in dir/shared, a directory of user's, that user can read
// and run; its mode bits are kept. Empty if the copy fails.
std::string ShareWithUser(const SessionUser& user, const std::string& dir,
                          const std::string& file);

// The name of a file of dir that begins with prefix and is no lock file (a
// compositor's socket), or empty.
std::string FindEntry(const std::string& dir, const std::string& prefix);

// The whole file; empty if it cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);

// end runs at exit for a session until it is let go: once a session,
// however often it is asked.
void EndAtExit(const void* session, const std::function<void()>& end);
void LetGoAtExit(const void* session);
