/*
 * Answers questions about the X window tree with fresh server queries; nothing is cached, so two
 * calls can see different trees. Children, ChildCount and ParentOf go through QueryTree, which
 * copies Xlib's child list before freeing it. The climbs to an ancestor and the walk through
 * descendants repeat those single steps, so a window that vanishes midway ends a climb or leaves
 * its branch empty.
 */
#include "tests/support/x_tree.h"

#include <cstring>

// XQueryTree's two answers at once: ok is false if the window is gone.
static bool QueryTree(Display* display, Window window, Window* parent,
                      std::vector<Window>* children)
{
    Window root, up = 0, *list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &up, &list, &count))
        return false;
    if (parent)
        *parent = up;
    // For a childless window list is null and count is 0, so this assigns an empty range.
    if (children)
        children->assign(list, list + count);
    if (list)
        XFree(list);
    return true;
}

std::vector<Window> Children(Display* display, Window window)
{
    std::vector<Window> children;
    QueryTree(display, window, nullptr, &children);
    return children;
}

int ChildCount(Display* display, Window window)
{
    std::vector<Window> children;
    return QueryTree(display, window, nullptr, &children) ? (int)children.size() : -1;
}

Window FirstChild(Display* display, Window window)
{
    std::vector<Window> children = Children(display, window);
    return children.empty() ? 0 : children[0];
}

Window ParentOf(Display* display, Window window)
{
    Window parent = 0;
    return QueryTree(display, window, &parent, nullptr) ? parent : 0;
}

bool IsFramed(Display* display, Window window)
{
    Window parent = ParentOf(display, window);
    return parent && parent != DefaultRootWindow(display);
}

Window TopLevelOf(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    // With root > frame > window, the first pass moves up to frame and the second returns it. The
    // root has no parent, so asking about it gives 0.
    for (;;) {
        Window parent = ParentOf(display, window);
        if (!parent)
            return 0;
        if (parent == root)
            return window;
        window = parent;
    }
}

bool IsInside(Display* display, Window window, Window ancestor)
{
    const Window root = DefaultRootWindow(display);
    // The climb stops before the root is compared, so the root never counts as an ancestor.
    for (Window w = window; w && w != root; w = ParentOf(display, w))
        if (w == ancestor)
            return true;
    return false;
}

Window ChildNamed(Display* display, Window parent, const char* name)
{
    Window found = 0;
    // The loop goes on after a match, so among children sharing the name the topmost wins.
    for (Window child : Children(display, parent)) {
        char* title = nullptr;
        if (XFetchName(display, child, &title) && title && std::strcmp(title, name) == 0)
            found = child;
        if (title)
            XFree(title);
    }
    return found;
}

std::vector<Window> Descendants(Display* display, Window window)
{
    std::vector<Window> found;
    for (Window child : Children(display, window)) {
        found.push_back(child);
        std::vector<Window> below = Descendants(display, child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}
