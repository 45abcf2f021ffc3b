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

}  // namespace
