/*
 * Reads windows, properties, the keyboard grab, the cursor and screen pixels from an X server
 * through Xlib. Most window queries go through longsProperty(), which turns a missing or
 * unexpected property into an empty list, so callers need no error path of their own. Windows are
 * found by title in the window manager's list and in the window tree, then measured in root
 * coordinates, which is also what grab() copies pixels from. Opening a connection installs an
 * error handler for the whole process, and the calls here rely on it: a request about a vanished
 * window comes back as a failed status. KeyboardHolder and MapWatcher each use a connection of
 * their own.
 */
#include "support/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pindle_test {

namespace {

// Windows come and go under a test's feet (the program exits, GTK drops a helper window); a
// request about a window that is gone is no reason to abort the test run.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// For memory Xlib hands over; XFree must not be given null, hence the test.
template <typename T>
struct XFreeDeleter {
    void operator()(T* p) const {
        if (p) XFree(p);
    }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter<T>>;

// Frees the pixel data along with the structure, which XFree on the XImage alone would not.
struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};

// False creates the atom when the server does not know it yet, so asking for an unused name is no
// error.
Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// The items of a property as longs, as Xlib hands format-32 data over.
std::vector<unsigned long> longsProperty(Display* d, Window w, const char* name, Atom type) {
    Atom actualType;
    int format;
    unsigned long n, after;
    unsigned char* raw = nullptr;
    // The length is counted in 32-bit units, so at most 4096 items are read. A missing property
    // still returns Success, with format 0, and is caught by the format test below.
    if (XGetWindowProperty(d, w, atom(d, name), 0, 4096, False, type, &actualType, &format, &n,
                           &after, &raw) != Success)
        return {};
    // Takes ownership before the next test, so data of the wrong format is freed on the early
    // return too.
    XPtr<unsigned char> data(raw);
    if (!raw || format != 32) return {};
    auto* items = reinterpret_cast<unsigned long*>(raw);
    return std::vector<unsigned long>(items, items + n);
}

// Counts the zero bits below a colour mask: 0xff0000 gives 16, 0xff gives 0. The test for a zero
// mask keeps the loop from running for ever.
int maskShift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Walks the tree below `w` depth first, without testing `w` itself. The walk has to go deep
// because a window manager usually puts a program's window inside a frame of its own.
void collectViewable(Display* d, Window w, const std::string& title, const XConnection& x,
                     std::vector<Window>& out) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &rootReturn, &parent, &children, &n)) return;
    XPtr<Window> owned(children);
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        // Skipping the whole subtree loses nothing, since no window below an unmapped one can be
        // viewable. A window that vanished since XQueryTree is passed over here as well.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (x.title(children[i]) == title) out.push_back(children[i]);
        collectViewable(d, children[i], title, x, out);
    }
}

}  // namespace

// Through a stream rather than a chain of operator+ that starts at a literal: GCC 12 at -O3 sees
// overlapping copies in such a chain that cannot happen (a false -Wrestrict).
std::string toString(Rgb c) {
    std::ostringstream s;
    s << "rgb(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
    return s.str();
}

std::string toString(const Box& b) {
    if (b.empty()) return "(empty)";
    std::ostringstream s;
    s << "(" << b.left << ", " << b.top << ") " << b.width() << "x" << b.height();
    return s.str();
}

Box Image::bounds(Rgb c) const { return bounds(c, Box{0, 0, width - 1, height - 1}); }

Box Image::bounds(Rgb c, const Box& within) const {
    // Starts inside out, so the first match sets all four sides: in a 10x10 image a lone match at
    // (3, 4) turns 10, 10, -1, -1 into 3, 4, 3, 4. With no match the right side stays -1 and the
    // box is empty().
    Box b{width, height, -1, -1};
    // Clamped to the image, because at() does not check its coordinates; a box partly outside is
    // searched only where it overlaps.
    for (int y = std::max(0, within.top); y <= std::min(height - 1, within.bottom); ++y)
        for (int x = std::max(0, within.left); x <= std::min(width - 1, within.right); ++x)
            if (at(x, y) == c) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

long Image::count(Rgb c, const Box& within) const {
    long n = 0;
    for (int y = std::max(0, within.top); y <= std::min(height - 1, within.bottom); ++y)
        for (int x = std::max(0, within.left); x <= std::min(width - 1, within.right); ++x)
            if (at(x, y) == c) ++n;
    return n;
}

void Image::savePpm(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (const Rgb& p : pixels)
        out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
}

void DisplayCloser::operator()(_XDisplay* d) const { XCloseDisplay(d); }

Window XConnection::root() const { return DefaultRootWindow(d_.get()); }

std::string XConnection::name() const { return DisplayString(d_.get()); }

bool XConnection::hasWindowManager() const {
    return !longsProperty(get(), root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

XConnection::XConnection() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, so that the message can name the cause.
    if (!name || !*name)
        throw std::runtime_error(
            "DISPLAY is not set: run the end-to-end tests under tests/support/with-display");
    d_.reset(XOpenDisplay(name));
    if (!d_)
        throw std::runtime_error(std::string("cannot open display ") + name +
                                 ": run the end-to-end tests under tests/support/with-display");
    // The handler belongs to the process, not to this connection. Xlib's default handler would
    // exit on the first request about a window that is gone.
    XSetErrorHandler(ignoreErrors);
}

XConnection::XConnection(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) throw std::runtime_error("cannot open display " + display);
    XSetErrorHandler(ignoreErrors);
}

std::string XConnection::title(Window w) const {
    Display* d = get();
    Atom actualType;
    int format;
    unsigned long n, after;
    unsigned char* raw = nullptr;
    // Reads up to 1024 units of 32 bits, that is 4096 bytes of title. Without a UTF-8 name the
    // older WM_NAME is tried through XFetchName, and a window with neither gets an empty title.
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"),
                           &actualType, &format, &n, &after, &raw) == Success &&
        raw && format == 8) {
        XPtr<unsigned char> data(raw);
        return std::string(reinterpret_cast<char*>(raw), n);
    }
    // The call can succeed with data that is not format 8; nothing owns that yet, so it is freed
    // by hand.
    if (raw) XFree(raw);
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        XPtr<char> owned(name);
        return name;
    }
    return {};
}

std::vector<Window> XConnection::findWindows(const std::string& title) const {
    std::vector<Window> found;
    // Managed windows come first, so findWindow() prefers them. The list also holds minimised
    // windows, which the search for viewable ones would miss.
    for (unsigned long w : longsProperty(get(), root(), "_NET_CLIENT_LIST", XA_WINDOW))
        if (this->title(w) == title) found.push_back(w);
    std::vector<Window> viewable;
    // Finds what no window manager lists, such as popups, or every window when none runs. Managed
    // windows turn up here again and are dropped below.
    collectViewable(get(), root(), title, *this, viewable);
    for (Window w : viewable)
        if (std::find(found.begin(), found.end(), w) == found.end()) found.push_back(w);
    return found;
}

Window XConnection::findWindow(const std::string& title) const {
    std::vector<Window> all = findWindows(title);
    return all.empty() ? 0 : all.front();
}

bool XConnection::exists(Window w) const {
    XWindowAttributes a;
    // Relies on the error handler: for a window that is gone the call returns 0 instead of ending
    // the process.
    return XGetWindowAttributes(get(), w, &a) != 0;
}

std::vector<std::string> XConnection::wmState(Window w) const {
    std::vector<std::string> names;
    for (unsigned long a : longsProperty(get(), w, "_NET_WM_STATE", XA_ATOM)) {
        XPtr<char> name(XGetAtomName(get(), a));
        if (name) names.emplace_back(name.get());
    }
    return names;
}

// Needs both states, as a window can be maximised in one direction alone.
bool XConnection::maximised(Window w) const {
    std::vector<std::string> s = wmState(w);
    auto has = [&](const char* n) { return std::find(s.begin(), s.end(), n) != s.end(); };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

Box XConnection::frame(Window w) const {
    Box b = area(w);
    // left, right, top, bottom
    std::vector<unsigned long> e = longsProperty(get(), w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4) return b;
    // The extents run left, right, top, bottom, hence the indexes 0, 2, 1, 3. An area of (100,
    // 100) to (299, 199) with extents 1, 1, 20, 1 gives (99, 80) to (300, 200).
    return Box{b.left - static_cast<int>(e[0]), b.top - static_cast<int>(e[2]),
               b.right + static_cast<int>(e[1]), b.bottom + static_cast<int>(e[3])};
}

namespace {

// An active grab of the whole keyboard, as a screen locker takes it; GrabSuccess or why not.
int grabKeyboard(const XConnection& x) {
    // The async modes keep pointer and keyboard events flowing during the grab; a sync mode would
    // freeze them until released.
    return XGrabKeyboard(x.get(), x.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

void ungrabKeyboard(const XConnection& x) {
    XUngrabKeyboard(x.get(), CurrentTime);
    // Waits until the server has handled the release; left in the output buffer, the request would
    // keep the keyboard held after the return.
    XSync(x.get(), False);
}

}  // namespace

bool XConnection::keyboardHeld() const {
    // Tests by taking the keyboard for a moment. The server refuses only a grab held by another
    // client, so one made on this same connection does not count as held. Other refusals also
    // answer true.
    if (grabKeyboard(*this) != GrabSuccess) return true;
    ungrabKeyboard(*this);
    return false;
}

bool XConnection::pointerHidden() const {
    std::unique_ptr<XFixesCursorImage, decltype(&XFree)> c(XFixesGetCursorImage(get()), &XFree);
    if (!c) throw std::runtime_error("the X server gives no cursor image");
    // Widened before multiplying. Each pixel's alpha is its bits 24 to 31: 0x00000000 is
    // transparent, while 0xff000000 gives 255 and makes the pointer visible.
    const unsigned long n = static_cast<unsigned long>(c->width) * c->height;
    // ARGB in the low 32 bits of each long.
    return std::all_of(c->pixels, c->pixels + n,
                       [](unsigned long p) { return (p >> 24 & 0xff) == 0; });
}

KeyboardHolder::KeyboardHolder() {
    if (const int status = grabKeyboard(x_); status != GrabSuccess)
        throw std::runtime_error("cannot grab the keyboard (status " + std::to_string(status) +
                                 ")");
    XSync(x_.get(), False);
}

// Runs before x_ is destroyed, so the connection is still open for the release.
KeyboardHolder::~KeyboardHolder() { ungrabKeyboard(x_); }

Window XConnection::activeWindow() const {
    std::vector<unsigned long> a = longsProperty(get(), root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return a.empty() ? 0 : a.front();
}

Box XConnection::area(Window w) const {
    XWindowAttributes a;
    if (!XGetWindowAttributes(get(), w, &a)) throw std::runtime_error("the window is gone");
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner is translated to the root instead. The box is inclusive: 200 pixels wide from x =
    // 100 ends at 299.
    XTranslateCoordinates(get(), w, root(), 0, 0, &x, &y, &child);
    return Box{x, y, x + a.width - 1, y + a.height - 1};
}

Image XConnection::grab(const Box& screenArea) const {
    // From the root window: exactly what is on the screen, children and all.
    std::unique_ptr<XImage, ImageDestroyer> xi(XGetImage(
        get(), root(), screenArea.left, screenArea.top, static_cast<unsigned>(screenArea.width()),
        static_cast<unsigned>(screenArea.height()), AllPlanes, ZPixmap));
    if (!xi) throw std::runtime_error("XGetImage failed for " + toString(screenArea));
    Image img;
    img.width = xi->width;
    img.height = xi->height;
    img.pixels.reserve(static_cast<size_t>(img.width) * img.height);
    // The channel order depends on the display's visual, so it is taken from the masks: with a
    // green mask of 0xff00, pixel 0x123456 gives 0x34.
    int rs = maskShift(xi->red_mask), gs = maskShift(xi->green_mask), bs = maskShift(xi->blue_mask);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            unsigned long p = XGetPixel(xi.get(), x, y);
            img.pixels.push_back(Rgb{static_cast<std::uint8_t>((p & xi->red_mask) >> rs),
                                     static_cast<std::uint8_t>((p & xi->green_mask) >> gs),
                                     static_cast<std::uint8_t>((p & xi->blue_mask) >> bs)});
        }
    return img;
}

void XConnection::requestClose(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(get(), "_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // source: a pager or similar tool, as wmctrl says
    // Goes to the root window with these masks because that is where a window manager listens for
    // such requests. Nothing waits for the outcome, so a caller has to poll exists() to see the
    // window go.
    XSendEvent(get(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(get());
}

MapWatcher::MapWatcher() {
    // Selected before the client list is read, so any change after that reading brings an event.
    XSelectInput(x_.get(), x_.root(), SubstructureNotifyMask | PropertyChangeMask);
    XSync(x_.get(), False);
    before_ = longsProperty(x_.get(), x_.root(), "_NET_CLIENT_LIST", XA_WINDOW);
}

// Empties the queue without blocking. seen_ only grows, so once this has answered true it stays
// true. A list event says only that the list changed, and it is read again here; a window already
// gone by then is still known from its MapNotify.
bool MapWatcher::sawMap() {
    Display* d = x_.get();
    Atom clientList = atom(d, "_NET_CLIENT_LIST");
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        // Room enough for "0x", 16 hex digits and the final null.
        char id[32];
        if (e.type == MapNotify) {
            std::snprintf(id, sizeof id, "0x%lx", e.xmap.window);
            seen_.push_back(std::string("window ") + id + " mapped on the root window");
        } else if (e.type == PropertyNotify && e.xproperty.atom == clientList) {
            // A window of an earlier test may still be leaving the list; only newcomers count.
            for (unsigned long w : longsProperty(d, x_.root(), "_NET_CLIENT_LIST", XA_WINDOW))
                if (std::find(before_.begin(), before_.end(), w) == before_.end()) {
                    std::snprintf(id, sizeof id, "0x%lx", w);
                    seen_.push_back(std::string("window ") + id + " (\"" + x_.title(w) +
                                    "\") managed by the window manager");
                    // Now known, so later changes of the list do not report this window again.
                    before_.push_back(w);
                }
        }
    }
    return !seen_.empty();
}

}  // namespace pindle_test
