// When Escape ends Pindle, for a parent who chose that it ends only when held for two seconds
// (Settings::escapeHeld): a tap, or a chord with Escape, is then a key like any other. No toolkit
// here: the window tells it what the keyboard did and asks it when to close.
#pragma once

#include <chrono>
#include <optional>

namespace vantor {

class EscapeHold {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds needed{2000};

    // Escape went down at `at` (the key's repeats too; only the first press counts).
    void down(Clock::time_point at) {
        if (!since_) since_ = at;
    }
    // Escape came up, or the window lost the keyboard (a release it will never hear).
    void up() { since_.reset(); }
    // Whether Escape has been held long enough at `now`.
    bool ends(Clock::time_point now) const { return since_ && now - *since_ >= needed; }
    // How long until it would end, while held; for the window's one-shot timer.
    std::optional<std::chrono::milliseconds> left(Clock::time_point now) const;

  private:
    std::optional<Clock::time_point> since_;
};

}  // namespace vantor
