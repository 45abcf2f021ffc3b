// The parent's choice that Escape ends Pindle only when held: the rule of the hold, and the
// settings file that keeps the choice.
#include "keys/escape_hold.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/settings.h"
#include "support/temp_dir.h"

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

TEST(Settings, ReadsWhatStudioWritesAndFallsBackOnAnythingElse) {
    pindle_test::TempDir dir;
    const std::string file = (dir / "settings").string();
    std::ostringstream err;
    EXPECT_FALSE(pindle::data::readSettings(file, err).escapeHeld);  // no file: the usual
    EXPECT_EQ(err.str(), "");
    for (bool held : {true, false}) {
        pindle::data::writeSettings(file, pindle::data::Settings{held});
        EXPECT_EQ(pindle::data::readSettings(file, err).escapeHeld, held);
        EXPECT_EQ(err.str(), "");
    }
    struct Case {
        const char* text;
        bool held;
        const char* said;  // part of the line on the error output, or "" for none
    };
    const Case cases[] = {
        {"# c\n\n escape-ends-only-when-held=yes \r\n", true, ""},
        {"escape-ends-only-when-held = maybe\n", false, "line 1: not understood"},
        {"colour = red\nescape-ends-only-when-held = yes\n", true, "line 1: not understood"},
        {"\x1b[2Jescape\n", false, "\\e[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pindle_test::writeText(file, c.text);
        std::ostringstream said;
        EXPECT_EQ(pindle::data::readSettings(file, said).escapeHeld, c.held);
        if (*c.said == '\0')
            EXPECT_EQ(said.str(), "");
        else
            EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
    }
    pindle_test::writeText(file, std::string(5000, '#'));
    std::ostringstream large;
    EXPECT_FALSE(pindle::data::readSettings(file, large).escapeHeld);
    EXPECT_NE(large.str().find("settings"), std::string::npos) << large.str();
}

}  // namespace
