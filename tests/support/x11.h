// What a test needs to see of the X display: windows by title, their state and pixels, and the
// window manager's close request. libX11 only, no toolkit, so the program under test is looked
// at from outside the way a user sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Xlib's own header stays out of here: its macros (None, Status, Bool...) break GoogleTest's.
struct _XDisplay;

namespace pindle_test {

using Window = unsigned long;  // an X window id, as Xlib's Window

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::string toString(Rgb c);

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
    bool empty() const { return right < left || bottom < top; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};
std::string toString(const Box& b);

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row after row

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Smallest box holding every pixel of colour c inside `within` (the whole image by default).
    Box bounds(Rgb c) const;
    Box bounds(Rgb c, const Box& within) const;
    long count(Rgb c, const Box& within) const;
    // For looking at a failure afterwards: a binary PPM.
    void savePpm(const std::string& path) const;
};

struct DisplayCloser {
    void operator()(_XDisplay* d) const;
};

class XConnection {
  public:
    // Opens $DISPLAY; throws with a hint at tests/support/with-display when there is none.
    XConnection();
    // Opens that display (":N"); throws when it does not answer.
    explicit XConnection(const std::string& display);

    _XDisplay* get() const { return d_.get(); }
    Window root() const;
    std::string name() const;
    // Whether a window manager runs: _NET_SUPPORTING_WM_CHECK is set on the root window.
    bool hasWindowManager() const;

    // Managed windows (_NET_CLIENT_LIST) and any other viewable window whose title is `title`.
    std::vector<Window> findWindows(const std::string& title) const;
    Window findWindow(const std::string& title) const;  // 0 when none
    std::string title(Window w) const;
    bool exists(Window w) const;
    // The atom names in the window's _NET_WM_STATE ("_NET_WM_STATE_MAXIMIZED_VERT", ...).
    std::vector<std::string> wmState(Window w) const;
    bool maximised(Window w) const;
    Window activeWindow() const;
    // The window's own area (no frame) in screen coordinates.
    Box area(Window w) const;
    Image grab(const Box& screenArea) const;
    Image grab(Window w) const { return grab(area(w)); }
    // The request a close box or `wmctrl -c` makes: the window manager then sends WM_DELETE_WINDOW.
    void requestClose(Window w) const;
    // The frame the window manager drew around `w` (title bar and borders), in screen coordinates:
    // the window's area grown by _NET_FRAME_EXTENTS.
    Box frame(Window w) const;
    // Whether a program holds the keyboard now: a grab of it from here is refused.
    bool keyboardHeld() const;
    // Whether the pointer, where it is now, shows nothing: every pixel of its image transparent.
    bool pointerHidden() const;

  private:
    std::unique_ptr<_XDisplay, DisplayCloser> d_;
};

// Holds the keyboard from a connection of its own, as another program would (a screen locker, a
// game), for as long as it lives.
class KeyboardHolder {
  public:
    KeyboardHolder();  // throws when the keyboard cannot be had
    ~KeyboardHolder();
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;

  private:
    XConnection x_;
};

// Sees every window that gets mapped or managed on the display from its creation on: a window that
// flashes up between two polls is still caught, because the server queues the events.
class MapWatcher {
  public:
    MapWatcher();
    // Reads the events so far; true once anything was mapped or added to the client list.
    bool sawMap();
    // What was seen, for the failure message.
    const std::vector<std::string>& seen() const { return seen_; }

  private:
    XConnection x_;
    std::vector<unsigned long> before_;  // the client list when watching began
    std::vector<std::string> seen_;
};

}  // namespace pindle_test
