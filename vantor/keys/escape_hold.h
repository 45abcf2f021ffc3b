// When Escape ends Pindle, for a parent who chose that it ends only when held for two seconds
// (Settings::escapeHeld): a tap, or a chord with Escape, is then a key like any other. No toolkit
// here: the window tells it what the keyboard did and asks it when to close.
//
// The hold is timed by the keys' own time stamps (the display server's clock, in milliseconds from
// a base of its own that wraps), not by when the window reached them: a window busy with a row of
// keys reaches an Escape late, and its release later still, and neither lengthens the hold. The
// server's clock is read off the key events themselves: the one reached soonest after it was
// stamped says how the two clocks lie, and the server's now is never taken later than it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantor {

class EscapeHold {
  public:
    using Clock = std::chrono::steady_clock;
    using Stamp = std::uint32_t;  // a key event's time; 0 for an event that has none
    static constexpr std::chrono::milliseconds needed{2000};

    // Any key event, stamped `stamp`, as the window reaches it at `at`.
    void reached(Stamp stamp, Clock::time_point at);
    // Escape went down (the key's repeats too; only the first press counts).
    void down(Stamp stamp, Clock::time_point at);
    // Escape came up: whether it had been held long enough, however late this comes.
    bool up(Stamp stamp, Clock::time_point at);
    // The window lost the keyboard (a release it will never hear).
    void cancel() { since_.reset(); }
    // Whether Escape has been held long enough by `now`, unless a release of it is still on its way
    // to the window: ask once every event that came before has been reached.
    bool ends(Clock::time_point now) const;
    // How long until it would end, while held; for the window's one-shot timer.
    std::optional<std::chrono::milliseconds> left(Clock::time_point now) const;

  private:
    // The server's time at `now`: never ahead of the real one.
    Stamp serverNow(Clock::time_point now) const;
    // The event's own time; for one without, when it was reached.
    Stamp timeOf(Stamp stamp, Clock::time_point at);

    std::optional<Stamp> since_;
    // The local clock (in ms, wrapped as the stamps are) minus the stamp, for the event reached
    // soonest after it was stamped.
    std::optional<Stamp> offset_;
};

}  // namespace vantor
