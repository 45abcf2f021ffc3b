// The parent's choice that Escape ends Pindle only when held: the rule of the hold, timed by the
// keys' own stamps however late the window reaches them.
#include "keys/escape_hold.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;
using vantor::EscapeHold;
using Stamp = EscapeHold::Stamp;

TEST(EscapeHold, EndsOnlyAfterTwoSecondsOfOneUnbrokenHold) {
    const auto t0 = EscapeHold::Clock::now();
    // The server's clock, far from ours and about to wrap.
    const Stamp s0 = std::numeric_limits<Stamp>::max() - 5000;
    auto at = [&](std::chrono::milliseconds ms) { return t0 + ms; };
    auto stamp = [&](std::chrono::milliseconds ms) { return Stamp(s0 + ms.count()); };
    EscapeHold hold;
    EXPECT_FALSE(hold.ends(at(10s)));
    EXPECT_EQ(hold.left(at(0ms)), std::nullopt);
    // Taps, however many: never two seconds down.
    for (int i = 0; i < 50; ++i) {
        hold.down(stamp(i * 100ms), at(i * 100ms));
        EXPECT_FALSE(hold.ends(at(i * 100ms + 50ms)));
        EXPECT_FALSE(hold.up(stamp(i * 100ms + 50ms), at(i * 100ms + 50ms)));
    }
    EXPECT_FALSE(hold.ends(at(6s)));
    // Held: the key's repeats do not start the count again, and the time crosses the wrap.
    hold.down(stamp(10s), at(10s));
    hold.down(stamp(11s), at(11s));
    EXPECT_EQ(hold.left(at(11s)), 1000ms);
    EXPECT_FALSE(hold.ends(at(11999ms)));
    EXPECT_TRUE(hold.ends(at(12s)));
    EXPECT_EQ(hold.left(at(13s)), 0ms);
    // Let go a moment before: nothing.
    hold.cancel();
    EXPECT_FALSE(hold.ends(at(13s)));
}

// The window busy for `late` before it reaches Escape's press and release; a key stamped at 0 and
// reached at once before that tells the clocks apart.
TEST(EscapeHold, ABacklogNeverLengthensTheHold) {
    struct Case {
        std::chrono::milliseconds held, late;
        bool ends;
    };
    const Case cases[] = {
        {1500ms, 3200ms, false}, {1999ms, 3200ms, false}, {2000ms, 3200ms, true},
        {2500ms, 3200ms, true},  {4000ms, 3200ms, true},  {6000ms, 3200ms, true},
        {2500ms, 0ms, true},     {1500ms, 0ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.held.count() << " ms held, " << c.late.count() << " ms late");
        const auto t0 = EscapeHold::Clock::now();
        const Stamp s0 = 777;
        EscapeHold hold;
        hold.reached(s0, t0);
        // Pressed at 100 ms, reached `late` after.
        const auto pressReached = t0 + 100ms + c.late;
        hold.down(s0 + 100, pressReached);
        const auto release = 100ms + c.held;
        const bool releasedBeforeReached = release <= 100ms + c.late;
        if (!releasedBeforeReached) {
            // Still held when reached: it ends at two seconds of the server's time, unless the
            // release comes first.
            const auto left = hold.left(pressReached);
            ASSERT_TRUE(left);
            EXPECT_EQ(*left, std::max(0ms, 2000ms - c.late));
            const auto deadline = pressReached + *left;
            if (*left > 0ms) {
                EXPECT_FALSE(hold.ends(deadline - 1ms));
            }
            if (deadline <= t0 + release) {
                EXPECT_TRUE(c.ends);
                EXPECT_TRUE(hold.ends(deadline));
                continue;
            }
        }
        // The release, reached right after the press (or when it comes).
        const auto upReached = std::max(pressReached, t0 + release);
        EXPECT_EQ(hold.up(Stamp(s0 + release.count()), upReached), c.ends);
        EXPECT_FALSE(hold.ends(upReached + 10s));
    }
}

// A toolkit that gives a key no time: timed from when the window reached it.
TEST(EscapeHold, AKeyWithNoTimeCountsFromWhenItCame) {
    const auto t0 = EscapeHold::Clock::now();
    EscapeHold hold;
    hold.down(0, t0);
    EXPECT_EQ(hold.left(t0 + 500ms), 1500ms);
    EXPECT_TRUE(hold.ends(t0 + 2s));
    EXPECT_TRUE(hold.up(0, t0 + 2100ms));
}

}  // namespace
