#include "platform/wayland/wayland_one_saver.h"

#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_records.h"
#include "xdg-shell-client-protocol.h"
#if WIRLO_HAVE_XDG_ACTIVATION_V1
#include "xdg-activation-v1-client-protocol.h"
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The running saver of another process: below every handle of ours, which
// are counted from 0x100.
static const HWND RUNNING_SAVER = (HWND)0x1;
constexpr int MAX_TOKEN = 256;

static int PlaceFd = -1;   // the lock held
static int CallsFd = -1;   // the socket bound beside it

// $XDG_RUNTIME_DIR/wirlo-DISPLAY plus the ending, DISPLAY being the
// compositor's socket name with any slashes of a path made dashes; empty
// where there is no display name (a socket handed over) or no runtime
// directory.
static std::string PlacePath(const char* ending)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!dir || !*dir || !display || !*display || std::getenv("WAYLAND_SOCKET"))
        return "";
    std::string name = display;
    for (char& c : name)
        if (c == '/')
            c = '-';
    return std::string(dir) + "/wirlo-" + name + ending;
}

static bool SocketAddress(sockaddr_un* address)
{
    std::string path = PlacePath(".socket");
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The place is this process's now: a socket left by a saver that was
// killed is its no longer, and a new one is bound in its stead.
static void ListenForCalls()
{
    sockaddr_un address;
    if (!SocketAddress(&address))
        return;
    unlink(address.sun_path);
    CallsFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (CallsFd >= 0 && bind(CallsFd, (sockaddr*)&address, sizeof address) != 0) {
        close(CallsFd);
        CallsFd = -1;
    }
}

// Taken if free: two savers started at once cannot both find none.
HWND WaylandFindWindow(LPCSTR, LPCSTR)
{
    if (PlaceFd >= 0)
        return nullptr;
    std::string path = PlacePath(".lock");
    if (path.empty())
        return nullptr;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        PlaceFd = fd;
        ListenForCalls();
        return nullptr;
    }
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? RUNNING_SAVER : nullptr;
}

#if WIRLO_HAVE_XDG_ACTIVATION_V1
static void OnToken(void* data, xdg_activation_token_v1*, const char* token)
{
    std::string* out = (std::string*)data;
    *out = token ? token : "";
}

static const xdg_activation_token_v1_listener TOKEN_LISTENER = {OnToken};
#endif

// A token that lets the running saver take the front, where the
// compositor hands them out; empty otherwise.
static std::string ActivationToken()
{
    std::string token;
#if WIRLO_HAVE_XDG_ACTIVATION_V1
    if (!Wayland.activation)
        return token;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(Wayland.activation);
    xdg_activation_token_v1_add_listener(request, &TOKEN_LISTENER, &token);
    xdg_activation_token_v1_set_app_id(request, "wirlo");
    xdg_activation_token_v1_commit(request);
    if (wl_display_roundtrip(Wayland.display) < 0)
        WaylandLostCompositor();
    xdg_activation_token_v1_destroy(request);
#endif
    return token;
}

BOOL WaylandSetForegroundWindow(HWND hwnd)
{
    if (hwnd != RUNNING_SAVER)
        return WaylandFindRecord(hwnd) ? TRUE : FALSE;
    sockaddr_un address;
    if (!SocketAddress(&address))
        return FALSE;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return FALSE;
    std::string token = ActivationToken();
    bool sent = sendto(fd, token.c_str(), token.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       (sockaddr*)&address, sizeof address) >= 0;
    close(fd);
    return sent ? TRUE : FALSE;
}

int WaylandSaverCallsFd()
{
    return CallsFd;
}

// Full screen again where it is, and in front where a token lets it.
static void ComeForward(WaylandRecord& r, const char* token)
{
    xdg_toplevel_set_fullscreen(r.toplevel, r.home);
#if WIRLO_HAVE_XDG_ACTIVATION_V1
    if (Wayland.activation && *token)
        xdg_activation_v1_activate(Wayland.activation, token, r.surface);
#else
    (void)token;
#endif
}

void WaylandTakeSaverCalls()
{
    char token[MAX_TOKEN + 1];
    ssize_t got;
    while (CallsFd >= 0 && (got = recv(CallsFd, token, MAX_TOKEN, MSG_DONTWAIT)) >= 0) {
        token[got] = '\0';
        for (WaylandRecord& r : WaylandWindows)
            if (r.hwnd && r.fullScreen && r.toplevel)
                ComeForward(r, token);
    }
}

void WaylandLeavePlace()
{
    if (CallsFd >= 0) {
        sockaddr_un address;
        if (SocketAddress(&address))
            unlink(address.sun_path);
        close(CallsFd);
    }
    if (PlaceFd >= 0)
        close(PlaceFd);
    CallsFd = PlaceFd = -1;
}
