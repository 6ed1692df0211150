#pragma once

// Test support: a display that stands between a program and a real X
// server, passing everything through, and stops at a chosen request of the
// program's to act before the server sees it: destroy a window the program
// is about to use, or drop the program's connection as a dying server would.
// Whatever the program's timing, the act lands at the same point of its
// conversation with the server.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// One request as the program sent it: its major and minor opcode, its bytes
// (header included) and their order.
struct XRequest {
    int major, minor;
    const uint8_t* bytes;
    size_t size;
    bool bigEndian;
    uint32_t Card32(size_t offset) const;  // 0 past the end
};

struct XProxyRule {
    // Which requests count; the act comes before the nth one counted (from 1)
    // reaches the server.
    std::function<bool(const XRequest&)> matches;
    int nth = 1;
    // Run in the proxy's thread, with its own connection to the server.
    std::function<void()> act;
    // Then close the program's connection instead of passing the request on.
    bool dropConnection = false;
};

struct XProxy {
    std::string name;  // the display to give the program: "127.0.0.1:N"
    int listenFd = -1;
    int stopFd[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> acted{false};
};

// Starts a proxy for the server at serverName (":N"), on a TCP port of the
// loopback interface. Returns false if it cannot listen.
bool StartXProxy(const std::string& serverName, const XProxyRule& rule, XProxy* proxy);
void StopXProxy(XProxy* proxy);

// The major opcode of an extension on the server at serverName, or 0.
int ExtensionOpcode(const std::string& serverName, const char* extension);
