// Mesa's software GLX loader asks the server for the size of the drawable
// at every frame and uses the answer without checking that there was one.
// When the owner of a preview host destroys it between two of our frames,
// there is none, and the uninitialised size it then allocates for can
// corrupt the heap. This definition stands in for Xlib's for the whole
// process (the executable exports it, so the GL libraries bind to it) and
// makes a failed query answer "1 by 1 at 0, 0" instead: not 0 by 0, for
// llvmpipe still clears a tile of an empty depth buffer, past its end.
#include <X11/Xlib.h>
#include <dlfcn.h>

using GetGeometryCall = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                                   unsigned*, unsigned*);

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border,
                               unsigned* depth)
{
    static GetGeometryCall xlib = (GetGeometryCall)dlsym(RTLD_NEXT, "XGetGeometry");
    *root = None;
    *x = *y = 0;
    *width = *height = 1;
    *border = *depth = 0;
    return xlib ? xlib(display, drawable, root, x, y, width, height, border, depth) : 0;
}
