/*
 * Tells how much of Escape's hold remains: 500 ms gone leaves 1500, and 2000 or more leaves 0.
 */
#include "keys/escape_hold.h"

#include <algorithm>

namespace vantor {

std::optional<std::chrono::milliseconds> EscapeHold::left(Clock::time_point now) const {
    if (!since_) return std::nullopt;
    // The cast drops part of a millisecond: 1999.6 ms gone leaves 1, so the wait is not cut short.
    const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(now - *since_);
    return std::max(std::chrono::milliseconds(0), needed - gone);
}

}  // namespace vantor
