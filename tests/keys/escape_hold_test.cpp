// The parent's choice that Escape ends Pindle only when held: the rule of the hold.
#include "keys/escape_hold.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using vantor::EscapeHold;

TEST(EscapeHold, EndsOnlyAfterTwoSecondsOfOneUnbrokenHold) {
    const auto t0 = EscapeHold::Clock::now();
    EscapeHold hold;
    EXPECT_FALSE(hold.ends(t0 + 10s));
    EXPECT_EQ(hold.left(t0), std::nullopt);
    // Taps, however many: never two seconds down.
    for (int i = 0; i < 50; ++i) {
        hold.down(t0 + i * 100ms);
        EXPECT_FALSE(hold.ends(t0 + i * 100ms + 50ms));
        hold.up();
    }
    EXPECT_FALSE(hold.ends(t0 + 6s));
    // Held: the key's repeats do not start the count again.
    hold.down(t0 + 10s);
    hold.down(t0 + 11s);
    EXPECT_EQ(hold.left(t0 + 11s), 1000ms);
    EXPECT_FALSE(hold.ends(t0 + 11999ms));
    EXPECT_TRUE(hold.ends(t0 + 12s));
    EXPECT_EQ(hold.left(t0 + 13s), 0ms);
    // Let go a moment before: nothing.
    hold.up();
    EXPECT_FALSE(hold.ends(t0 + 13s));
}

}  // namespace
