/*
 * Runs a private Xvfb server as a child process and looks at its windows through one Xlib
 * connection. The constructor forks the server, reads its display number from a pipe and connects;
 * the destructor undoes this in reverse. find_window gives the window id that the other window
 * methods take. X errors are ignored for the whole process, so these methods must judge by return
 * values whether a window is still there.
 */
#include "tests/support/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The title as _NET_WM_NAME (UTF-8, what SDL sets) or else WM_NAME.
std::string window_title(Display* display, Window window)
{
    Atom type;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    // The length is counted in 32-bit units, so 1024 reads up to 4096 bytes of title. Format 8
    // means the items are bytes. Xlib allocates the data, so it is freed even when its format is
    // not the wanted one.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success && data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

std::optional<Window> find_in_tree(Display* display, Window root, const std::string& title)
{
    Window parent_ignored, root_ignored;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when the window has gone since its parent was listed, which counts as nothing found.
    if (!XQueryTree(display, root, &root_ignored, &parent_ignored, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // IsViewable requires the window and all its ancestors to be mapped. A window with the
        // right title that is not viewable yet does not match, but its children are still
        // searched.
        if (window_title(display, children[i]) == title && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else
            found = find_in_tree(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height)
{
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("pipe failed");
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(ready[1]);
    server_ = fork();
    if (server_ == 0) {
        // The child keeps only the write end, which stays open across exec and is named to Xvfb by
        // its number in `-displayfd`.
        close(ready[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, which must not run or be flushed twice.
        _exit(127);
    }
    // While the parent held this end open, the read below could never see end of file, and a
    // server that died at once would cost the full wait.
    close(ready[1]);
    // Xvfb picks a free display number and writes it to the pipe once it accepts connections.
    std::string number;
    pollfd readable{ready[0], POLLIN, 0};
    // The 10 seconds apply to each wait for a byte, not to the whole loop. A server that exits
    // makes read return 0, which ends the loop.
    while (number.find('\n') == std::string::npos && poll(&readable, 1, 10000) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    // "5\n" becomes ":5".
    name_ = ":" + number.substr(0, number.find('\n'));
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot connect to Xvfb " + name_);
    // Xlib's default handler ends the process on an error such as a window id that no longer
    // exists. The handler belongs to the process, so it covers other Xlib connections in it too.
    XSetErrorHandler(ignore_x_errors);  // windows come and go under the test's feet
}

XvfbDisplay::~XvfbDisplay()
{
    // The connection is closed while the server still runs, because Xlib treats a lost server as
    // fatal. waitpid then collects the child so that no zombie stays behind.
    if (display_)
        XCloseDisplay(display_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

std::optional<unsigned long> XvfbDisplay::find_window(const std::string& title, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        XSync(display_, False);
        // The search comes before the deadline check, so a limit of zero still looks once.
        if (auto window = find_in_tree(display_, DefaultRootWindow(display_), title))
            return *window;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XvfbDisplay::window_exists(unsigned long window)
{
    XWindowAttributes attributes;
    XSync(display_, False);
    // The call returns 0 for an id the server does not know. An unmapped window still exists.
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

WindowPlace XvfbDisplay::place(unsigned long window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    Window child;
    int x = 0, y = 0;
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // window's own corner (0, 0) is translated to root coordinates instead.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

WindowShot XvfbDisplay::shoot(unsigned long window)
{
    WindowPlace where = place(window);
    WindowShot shot;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(where.width),
                              static_cast<unsigned>(where.height), AllPlanes, ZPixmap);
    // No image can be had from a window that is gone or not viewable; the caller then gets a shot
    // of 0 x 0 without pixels.
    if (!image)
        return shot;
    shot.width = where.width;
    shot.height = where.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // XGetPixel deals with the image's byte order and row padding. The mask keeps the 24 colour
    // bits of the screen's depth.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels[static_cast<size_t>(y) * shot.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
}

std::vector<unsigned long> XvfbDisplay::cardinals(unsigned long window, const char* property)
{
    Atom name = XInternAtom(display_, property, False);
    Atom type;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, window, name, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success && data && format == 32) {
        auto* longs = reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

void XvfbDisplay::ask_to_close(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Nothing here waits for a reply, so without the flush the event could stay in Xlib's buffer.
    // The program decides itself when, or whether, to close.
    XFlush(display_);
}

bool XvfbDisplay::xdotool(const std::string& arguments)
{
    // The shell splits the arguments, so a window title with spaces needs its own quotes. A
    // missing xdotool also gives false.
    std::string command = "DISPLAY=" + name_ + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
