/*
 * Relays X protocol bytes between programs and a local X server, cutting the program's side into
 * whole requests so that a rule can act just before a chosen one goes out. StartXProxy opens the
 * listening socket and the stop pipe, then gives a heap-allocated ProxyState to a thread running
 * Serve, which deletes it at the end. Serve polls all the sockets from that one thread: program
 * bytes pass through ForwardRequests and WholeUnit, server bytes are copied unparsed. The thread
 * keeps the XProxy pointer, so the object must stay in place until StopXProxy has joined it.
 */
#include "tests/support/x_proxy.h"

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

uint32_t XRequest::Card32(size_t offset) const
{
    if (offset + 4 > size)
        return 0;
    const uint8_t* p = bytes + offset;
    // Each byte is widened before the shift, as shifting a promoted int by 24 could overflow.
    // Bytes 00 00 01 02 give 258 in big-endian order.
    return bigEndian ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]
                     : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

static uint16_t Card16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
}

static size_t Padded(size_t n)
{
    // Rounds up to a multiple of 4, the protocol's padding: 5 becomes 8, and 8 stays 8.
    return (n + 3) & ~(size_t)3;
}

static bool WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= (size_t)done;
    }
    return true;
}

static int ConnectToServer(const std::string& serverName)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // ":99" gives /tmp/.X11-unix/X99. Without a colon, npos + 1 wraps to 0 and the whole name is
    // used.
    std::string path = "/tmp/.X11-unix/X" + serverName.substr(serverName.find(':') + 1);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, (sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// One program's connection and the proxy's own to the server for it.
struct Link {
    // Plain descriptors that copies of a Link share; Serve closes them when it drops the link.
    int client, server;
    std::vector<uint8_t> pending;  // from the program, not yet a whole request
    bool setUp = false;            // the connection set-up has gone through
    bool bigEndian = false;
};

struct ProxyState {
    std::string serverName;
    XProxyRule rule;
    // Matches so far over all links together, not per connection.
    int counted = 0;
};

// The length of the first whole unit in pending (the set-up, then one
// request each), or 0 while it is incomplete.
static size_t WholeUnit(const Link& link)
{
    const std::vector<uint8_t>& p = link.pending;
    if (!link.setUp) {
        if (p.size() < 12)
            return 0;
        bool big = p[0] == 'B';
        // Two padded strings follow the 12 fixed bytes: lengths of 18 and 16 give 12 + 20 + 16 =
        // 48.
        size_t size = 12 + Padded(Card16(&p[6], big)) + Padded(Card16(&p[8], big));
        return p.size() >= size ? size : 0;
    }
    if (p.size() < 4)
        return 0;
    // Lengths count 4-byte words and include the header, so 3 means 12 bytes.
    size_t words = Card16(&p[2], link.bigEndian);
    if (words == 0) {  // BIG-REQUESTS: the length follows in 32 bits
        if (p.size() < 8)
            return 0;
        XRequest header = {p[0], p[1], p.data(), p.size(), link.bigEndian};
        words = header.Card32(4);
    }
    size_t size = words * 4;
    return size >= 4 && p.size() >= size ? size : 0;
}

// Passes on what the program sent; false once the link is to be dropped.
static bool ForwardRequests(ProxyState* state, XProxy* proxy, Link* link)
{
    size_t size;
    // One read may bring several requests or part of one; an incomplete tail stays in pending for
    // the next read.
    while ((size = WholeUnit(*link)) > 0) {
        const uint8_t* bytes = link->pending.data();
        if (!link->setUp) {
            link->setUp = true;
            link->bigEndian = bytes[0] == 'B';
        } else if (!proxy->acted && state->rule.matches) {
            XRequest request = {bytes[0], bytes[1], bytes, size, link->bigEndian};
            // The counter moves only when matches returns true, so nth = 2 lets the first match
            // through and acts on the second.
            if (state->rule.matches(request) && ++state->counted == state->rule.nth) {
                if (state->rule.act)
                    state->rule.act();
                // Set after act has returned, so whoever sees it true knows the act is done. It
                // also ends the matching for all links.
                proxy->acted = true;
                if (state->rule.dropConnection)
                    return false;
            }
        }
        if (!WriteAll(link->server, bytes, size))
            return false;
        // Must come after the write, since bytes points into pending.
        link->pending.erase(link->pending.begin(), link->pending.begin() + (long)size);
    }
    return true;
}

static void Serve(ProxyState* state, XProxy* proxy)
{
    std::vector<Link> links;
    uint8_t buffer[65536];
    for (;;) {
        // Rebuilt each round: slots 0 and 1 are the stop pipe and the listener, and link i has
        // slots 2 + 2i and 3 + 2i.
        std::vector<pollfd> fds = {{proxy->stopFd[0], POLLIN, 0}, {proxy->listenFd, POLLIN, 0}};
        for (const Link& l : links) {
            fds.push_back({l.client, POLLIN, 0});
            fds.push_back({l.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        // A link accepted in this round has no entries in fds: it waits for
        // the next poll, or a read of it would block the whole proxy.
        const size_t polled = links.size();
        if (fds[1].revents & POLLIN) {
            int client = accept4(proxy->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            int server = client >= 0 ? ConnectToServer(state->serverName) : -1;
            if (server >= 0)
                links.push_back({client, server, {}, false, false});
            else if (client >= 0)
                close(client);
        }
        // Survivors go to a new list; erasing from links here would shift the indexes that tie
        // them to fds.
        std::vector<Link> kept;
        for (size_t i = 0; i < links.size(); ++i) {
            Link& l = links[i];
            if (i >= polled) {
                kept.push_back(l);
                continue;
            }
            const pollfd& fromClient = fds[2 + 2 * i];
            const pollfd& fromServer = fds[3 + 2 * i];
            bool open = true;
            // Hang-ups and errors count too: the read then returns 0 or fails, which closes the
            // link.
            if (fromClient.revents) {
                ssize_t got = read(l.client, buffer, sizeof buffer);
                open = got > 0;
                if (open) {
                    l.pending.insert(l.pending.end(), buffer, buffer + got);
                    open = ForwardRequests(state, proxy, &l);
                }
            }
            if (open && fromServer.revents) {
                ssize_t got = read(l.server, buffer, sizeof buffer);
                open = got > 0 && WriteAll(l.client, buffer, (size_t)got);
            }
            if (open) {
                kept.push_back(l);
            } else {
                close(l.client);
                close(l.server);
            }
        }
        links.swap(kept);
    }
    for (const Link& l : links) {
        close(l.client);
        close(l.server);
    }
    delete state;
}

bool StartXProxy(const std::string& serverName, const XProxyRule& rule, XProxy* proxy)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // X's TCP ports are 6000 plus the display number: any port above that will do.
    for (int attempt = 0; fd >= 0 && attempt < 20; ++attempt) {
        // Port 0 lets the kernel choose; it is reset because getsockname wrote the previous choice
        // here.
        address.sin_port = 0;
        if (bind(fd, (sockaddr*)&address, sizeof address) != 0 ||
            getsockname(fd, (sockaddr*)&address, &length) != 0)
            break;
        if (ntohs(address.sin_port) > 6000 && listen(fd, 8) == 0) {
            proxy->listenFd = fd;
            break;
        }
        close(fd);
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    if (proxy->listenFd < 0 || pipe2(proxy->stopFd, O_CLOEXEC) != 0) {
        if (fd >= 0)
            close(fd);
        proxy->listenFd = -1;
        return false;
    }
    // Port 40123 becomes display 34123.
    proxy->name = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - 6000);
    proxy->acted = false;
    ProxyState* state = new ProxyState{serverName, rule, 0};
    proxy->thread = std::thread(Serve, state, proxy);
    return true;
}

void StopXProxy(XProxy* proxy)
{
    if (proxy->listenFd < 0)
        return;
    // The byte is never read: its arrival alone makes poll return and Serve leave its loop.
    if (write(proxy->stopFd[1], "x", 1) < 0) {
    }
    // Joined before the descriptors are closed, because Serve polls them until it ends.
    proxy->thread.join();
    close(proxy->listenFd);
    close(proxy->stopFd[0]);
    close(proxy->stopFd[1]);
    proxy->listenFd = -1;
}

// Servers assign extension opcodes at run time, so a rule that matches extension requests has to
// ask for the number.
int ExtensionOpcode(const std::string& serverName, const char* extension)
{
    Display* display = XOpenDisplay(serverName.c_str());
    if (!display)
        return 0;
    int opcode = 0, event, error;
    if (!XQueryExtension(display, extension, &opcode, &event, &error))
        opcode = 0;
    XCloseDisplay(display);
    return opcode;
}
