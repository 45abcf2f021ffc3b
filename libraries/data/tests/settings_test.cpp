// The settings file that keeps a parent's choices: what Studio writes is read back, and anything
// else falls back to the usual with one line that says why.
#include "data/settings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"

namespace {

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
