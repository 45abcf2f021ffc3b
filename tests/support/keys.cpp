#include "support/keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

#include "support/process.h"
#include "support/x11.h"

namespace pindle_test {

void pressKeys(const std::vector<std::string>& keys, int delayMs) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", std::to_string(delayMs)};
    argv.insert(argv.end(), keys.begin(), keys.end());
    runChecked(argv);
}

void pressKeyCode(int code, const std::vector<int>& held) {
    XConnection x;
    auto send = [&](int key, bool down) {
        if (!XTestFakeKeyEvent(x.get(), static_cast<unsigned>(key), down, CurrentTime))
            throw std::runtime_error("XTest refused key code " + std::to_string(key));
    };
    for (int h : held) send(h, true);
    send(code, true);
    send(code, false);
    for (auto h = held.rbegin(); h != held.rend(); ++h) send(*h, false);
    XSync(x.get(), False);
}

void KeyboardLayout::set(const std::vector<std::string>& setxkbmap) {
    // Options add up unless cleared first.
    std::vector<std::string> argv{"setxkbmap", "-option", ""};
    argv.insert(argv.end(), setxkbmap.begin(), setxkbmap.end());
    runChecked(argv);
}

KeyboardLayout::~KeyboardLayout() {
    try {
        runChecked({"setxkbmap", "-option", "", "-layout", "us", "-variant", ""});
    } catch (...) {
        // A destructor may not throw; the next test that needs the US layout will see it.
    }
}

void holdKey(const std::string& key, std::chrono::milliseconds held) {
    runChecked({"xdotool", "keydown", key});
    std::this_thread::sleep_for(held);
    runChecked({"xdotool", "keyup", key});
}

std::vector<std::string> keysDown() {
    XConnection x;
    char map[32];
    XQueryKeymap(x.get(), map);
    std::vector<std::string> down;
    for (int code = 8; code < 256; ++code) {
        // The map holds one bit per keycode: code 38 is bit 6 of byte 4. X keycodes start at 8.
        if (!(map[code / 8] & (1 << (code % 8)))) continue;
        // Group 0, level 0 is the unshifted symbol, so a held key has the same name whether or not
        // Shift is down.
        KeySym sym = XkbKeycodeToKeysym(x.get(), static_cast<KeyCode>(code), 0, 0);
        const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
        down.push_back(name ? name : "keycode " + std::to_string(code));
    }
    return down;
}

bool capsLockOn() {
    XConnection x;
    XkbStateRec state;
    if (XkbGetState(x.get(), XkbUseCoreKbd, &state) != Success)
        throw std::runtime_error("cannot read the keyboard state");
    return state.locked_mods & LockMask;
}

KeyboardReset::~KeyboardReset() {
    try {
        for (const auto& key : keysDown())
            if (key.rfind("keycode ", 0) != 0) runChecked({"xdotool", "keyup", key});
        // Caps Lock toggles, so it is pressed only when on, and after the held keys are let go so
        // that none of them modifies it.
        if (capsLockOn()) pressKey("Caps_Lock");
    } catch (...) {
        // A destructor may not throw; the next test's own checks will see what was left.
    }
}

ScopedAutoRepeat::ScopedAutoRepeat(int delayMs, int intervalMs) {
    XConnection x;
    // The old rate is saved before anything changes, for the destructor to restore.
    if (!XkbGetAutoRepeatRate(x.get(), XkbUseCoreKbd, &oldDelay_, &oldInterval_))
        throw std::runtime_error("cannot read the auto-repeat rate");
    XAutoRepeatOn(x.get());
    if (!XkbSetAutoRepeatRate(x.get(), XkbUseCoreKbd, static_cast<unsigned>(delayMs),
                              static_cast<unsigned>(intervalMs)))
        throw std::runtime_error("cannot set the auto-repeat rate");
    XSync(x.get(), False);
}

ScopedAutoRepeat::~ScopedAutoRepeat() {
    XConnection x;
    XkbSetAutoRepeatRate(x.get(), XkbUseCoreKbd, oldDelay_, oldInterval_);
    XSync(x.get(), False);
}

NoAutoRepeat::NoAutoRepeat() {
    XConnection x;
    XAutoRepeatOff(x.get());
    XSync(x.get(), False);
}

NoAutoRepeat::~NoAutoRepeat() {
    XConnection x;
    XAutoRepeatOn(x.get());
    XSync(x.get(), False);
}

}  // namespace pindle_test
