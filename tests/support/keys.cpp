#include "keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <stdexcept>
#include <thread>

#include "process.h"
#include "x11.h"

namespace pindle_test {

void pressKeys(const std::vector<std::string>& keys, int delayMs) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", std::to_string(delayMs)};
    argv.insert(argv.end(), keys.begin(), keys.end());
    runChecked(argv);
}

void holdKey(const std::string& key, std::chrono::milliseconds held) {
    runChecked({"xdotool", "keydown", key});
    std::this_thread::sleep_for(held);
    runChecked({"xdotool", "keyup", key});
}

ScopedAutoRepeat::ScopedAutoRepeat(int delayMs, int intervalMs) {
    XConnection x;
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

}  // namespace pindle_test
