#include "keys/escape_hold.h"

#include <algorithm>

namespace vantor {

namespace {

using std::chrono::milliseconds;

EscapeHold::Stamp wrappedMs(EscapeHold::Clock::time_point t) {
    return static_cast<EscapeHold::Stamp>(
        std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count());
}

// b - a on the wrapping clock; stamps within 24 days of each other compare right.
std::int32_t after(EscapeHold::Stamp a, EscapeHold::Stamp b) {
    return static_cast<std::int32_t>(b - a);
}

}  // namespace

void EscapeHold::reached(Stamp stamp, Clock::time_point at) {
    if (stamp == 0) return;
    const Stamp offset = wrappedMs(at) - stamp;
    // A smaller offset is an event reached sooner after it happened.
    if (!offset_ || after(*offset_, offset) < 0) offset_ = offset;
}

EscapeHold::Stamp EscapeHold::timeOf(Stamp stamp, Clock::time_point at) {
    reached(stamp, at);
    if (stamp != 0) return stamp;
    // Nothing stamped yet: the local clock stands in for the server's.
    if (!offset_) offset_ = 0;
    return serverNow(at);
}

void EscapeHold::down(Stamp stamp, Clock::time_point at) {
    const Stamp t = timeOf(stamp, at);
    if (!since_) since_ = t;
}

bool EscapeHold::up(Stamp stamp, Clock::time_point at) {
    const Stamp t = timeOf(stamp, at);
    const bool held = since_ && after(*since_, t) >= needed.count();
    since_.reset();
    return held;
}

EscapeHold::Stamp EscapeHold::serverNow(Clock::time_point now) const {
    return wrappedMs(now) - offset_.value_or(0);
}

bool EscapeHold::ends(Clock::time_point now) const { return left(now) == milliseconds(0); }

std::optional<milliseconds> EscapeHold::left(Clock::time_point now) const {
    if (!since_) return std::nullopt;
    const std::int32_t gone = after(*since_, serverNow(now));
    return std::max(milliseconds(0), needed - milliseconds(gone));
}

}  // namespace vantor
