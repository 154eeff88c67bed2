/*
 * Opens its own connection to the display, scans the root window's children by name and sends each
 * match a close request, which the owning program must handle itself.
 */
#include "Classes/Tests/TestWindows.h"

#include <X11/Xlib.h>

bool CloseCorlithWindows(const std::string& display)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool closed = false;
    // Lists direct children only, so a window reparented into a window manager's frame is not
    // found.
    if (XQueryTree(x, root, &root, &parent, &children, &count))
    {
        const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
        for (unsigned i = 0; i < count; ++i)
        {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) && name != nullptr && std::string(name) == "Corlith")
            {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = long(deleteWindow);
                // With an empty event mask the server delivers to the client that created the
                // window.
                XSendEvent(x, children[i], False, NoEventMask, &event);
                closed = true;
            }
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
    }
    // Closing also flushes the queued messages, so no XFlush is needed.
    XCloseDisplay(x);
    return closed;
}
