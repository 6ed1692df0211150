/*
 * Keeps one table of atoms that X11InternAtoms fills and the other functions only read, so it must
 * succeed first.
 */
#include "platform/x11/atoms.h"

// In the order of AtomName.
static const char* const ATOM_NAMES[ATOM_COUNT] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "WIRLO_CLASS",
};

static Atom Atoms[ATOM_COUNT];

bool X11InternAtoms(Display* display)
{
    // False has the server create names it lacks, so zero means failure, not absence.
    return XInternAtoms(display, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, Atoms) != 0;
}

Atom X11Atom(AtomName name)
{
    return Atoms[name];
}

bool X11IsCloseRequest(const XClientMessageEvent& event)
{
    // Only format 32 makes data.l the valid view; its first element names the protocol.
    return event.message_type == Atoms[ATOM_WM_PROTOCOLS] && event.format == 32 &&
           (Atom)event.data.l[0] == Atoms[ATOM_WM_DELETE_WINDOW];
}
