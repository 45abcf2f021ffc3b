// When to take the keyboard again and when to tell the user that it cannot be had. No toolkit
// here: the window's hold (startup/hold.cpp) asks this at every try.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace vantor {

// What a try does: nothing, take the keyboard, or give it back and take it again at once.
enum class HoldStep { wait, take, renew };

class HoldRule {
  public:
    explicit HoldRule(std::ostream& err) : err_(err) {}

    // Whether to try now: whenever the keyboard is not held.
    bool wanted() const { return !held_; }
    // The next try. `silentRelease`: the desktop can let the hold go without the toolkit hearing
    // of it (Wayland's shortcut inhibition, which GNOME drops on Super+Escape); then a hold
    // believed kept is asked for again while the window is in front, which brings it back with
    // no new question to the user. Behind another window nothing is asked.
    HoldStep next(bool silentRelease, bool inFront) const;
    // How often to try: a silent release is found only by asking again, so more often.
    static std::chrono::milliseconds interval(bool silentRelease) {
        return std::chrono::milliseconds(silentRelease ? 500 : 1000);
    }
    // The result of a try: no reason when the keyboard was taken. The first failure after the
    // keyboard was last held gets one line on the error output; the tries that follow stay quiet.
    void tried(const std::optional<std::string>& failure);
    // The keyboard went: given back, taken away by the desktop, or the window stopped being shown.
    void lost() { held_ = false; }

  private:
    std::ostream& err_;
    bool held_ = false;
    bool told_ = false;
};

}  // namespace vantor
