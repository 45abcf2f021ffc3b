// When the window tells that it cannot hold the keyboard: once for each time it cannot, however
// many one-second retries fail after that.
#include "startup/hold_rule.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::string busy =
    "Pindle: cannot hold the keyboard: another program holds it; a key may reach the desktop\n";

TEST(HoldRule, SaysOncePerSpellWithoutTheKeyboard) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> tries;  // nullopt: taken
        std::string said;
        bool wantedAfter;
    };
    const std::optional<std::string> taken, refused = "another program holds it";
    const Case cases[] = {
        {"taken at once", {taken}, "", false},
        {"refused, retried, refused", {refused, refused, refused}, busy, true},
        {"refused until the other lets go", {refused, refused, taken}, busy, false},
        {"held, then refused again", {refused, taken, refused, refused}, busy + busy, true},
        {"a different reason in the same spell", {refused, "the display refused it"}, busy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream err;
        vantor::HoldRule rule(err);
        EXPECT_TRUE(rule.wanted());
        for (const auto& t : c.tries) rule.tried(t);
        EXPECT_EQ(err.str(), c.said);
        EXPECT_EQ(rule.wanted(), c.wantedAfter);
    }
}

// Where the desktop can drop the hold unheard (Wayland), a kept hold is asked for again while the
// window is in front, and never behind another window; under X11 a kept grab is left alone.
TEST(HoldRule, AsksAgainForAHoldTheDesktopMayHaveDroppedUnheard) {
    using vantor::HoldStep;
    struct Case {
        const char* what;
        bool held, silentRelease, inFront;
        HoldStep step;
    };
    const Case cases[] = {
        {"X11, not held", false, false, true, HoldStep::take},
        {"X11, held", true, false, true, HoldStep::wait},
        {"Wayland, not held", false, true, false, HoldStep::take},
        {"Wayland, held, in front", true, true, true, HoldStep::renew},
        {"Wayland, held, behind another window", true, true, false, HoldStep::wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream err;
        vantor::HoldRule rule(err);
        if (c.held) rule.tried(std::nullopt);
        EXPECT_EQ(rule.next(c.silentRelease, c.inFront), c.step);
    }
}

}  // namespace
