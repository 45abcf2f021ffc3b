// Real key presses through the X server (XTEST, by xdotool): the program under test gets them the
// way it gets a child's, through the window manager's focus.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pindle_test {

// Types the keys (X keysym names: "a", "Return", "KP_1", "shift+a") one after the other.
void pressKeys(const std::vector<std::string>& keys, int delayMs = 12);
inline void pressKey(const std::string& key) { pressKeys({key}); }

// Presses the physical key with this X key code (evdev's code + 8) through XTest, as a finger
// does: it gives whatever the layout puts there. The keys of `held` (key codes too, e.g. Shift_L's
// 50) go down first, in order, and come up after it in reverse.
void pressKeyCode(int code, const std::vector<int>& held = {});

// Sets the server's keyboard layout with setxkbmap's arguments ({"-layout", "fr"}); once it goes
// out of scope the US layout again, as with-display left it: the display outlives the test.
class KeyboardLayout {
  public:
    explicit KeyboardLayout(const std::vector<std::string>& setxkbmap) { set(setxkbmap); }
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
    void set(const std::vector<std::string>& setxkbmap);
};

// Holds the key down for `held`, so the server's auto-repeat sends it again and again.
void holdKey(const std::string& key, std::chrono::milliseconds held);

// What the server holds down now: the X keysym names of keys that are down (a modifier left
// pressed by an interrupted xdotool shows up here), and whether Caps Lock is locked on.
std::vector<std::string> keysDown();
bool capsLockOn();

// Puts the keyboard back the way a test found it, however the test ends: every key that is still
// down goes up and Caps Lock goes off. The display outlives the test.
class KeyboardReset {
  public:
    KeyboardReset() = default;
    ~KeyboardReset();
    KeyboardReset(const KeyboardReset&) = delete;
    KeyboardReset& operator=(const KeyboardReset&) = delete;
};

// Sets the server's auto-repeat (delay before the first repeat, time between repeats) for as long
// as it lives, then puts back what was there: the display outlives the test.
class ScopedAutoRepeat {
  public:
    ScopedAutoRepeat(int delayMs, int intervalMs);
    ~ScopedAutoRepeat();
    ScopedAutoRepeat(const ScopedAutoRepeat&) = delete;
    ScopedAutoRepeat& operator=(const ScopedAutoRepeat&) = delete;

  private:
    unsigned oldDelay_ = 0, oldInterval_ = 0;
};

// The server's auto-repeat off for as long as it lives, and on again after: a held key then sends
// nothing more than its press.
class NoAutoRepeat {
  public:
    NoAutoRepeat();
    ~NoAutoRepeat();
    NoAutoRepeat(const NoAutoRepeat&) = delete;
    NoAutoRepeat& operator=(const NoAutoRepeat&) = delete;
};

}  // namespace pindle_test
