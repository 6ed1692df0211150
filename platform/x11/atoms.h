#pragma once

#include <X11/Xlib.h>

// The atoms Wirlo uses, interned in one round trip when the display is
// opened, so that no event or window costs a request to the server.
enum AtomName {
    ATOM_WM_PROTOCOLS,
    ATOM_WM_DELETE_WINDOW,
    ATOM_UTF8_STRING,
    ATOM_NET_WM_NAME,
    ATOM_NET_WM_PID,
    ATOM_NET_WM_ICON,
    ATOM_NET_WM_WINDOW_TYPE,
    ATOM_NET_WM_WINDOW_TYPE_DIALOG,
    ATOM_NET_WM_WINDOW_TYPE_DESKTOP,
    ATOM_NET_WM_STATE,
    ATOM_NET_WM_STATE_FULLSCREEN,
    ATOM_NET_WM_STATE_ABOVE,
    ATOM_WIRLO_CLASS,
    ATOM_COUNT
};

bool X11InternAtoms(Display* display);
Atom X11Atom(AtomName name);

// A window manager's close request: WM_PROTOCOLS carrying WM_DELETE_WINDOW.
bool X11IsCloseRequest(const XClientMessageEvent& event);
