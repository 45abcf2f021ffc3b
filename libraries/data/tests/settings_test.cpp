// The settings file that keeps a parent's choices: what Studio writes is read back, and anything
// else falls back to the usual with one line that says why.
#include "data/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace {

TEST(Settings, ReadsWhatStudioWritesAndFallsBackOnAnythingElse) {
    pindle_test::TempDir dir;
    const std::string file = (dir / "settings").string();
    std::ostringstream err;
    EXPECT_FALSE(pindle::data::readSettings(file, err).escapeHeld);  // no file: the usual
    // Nor a data folder yet, as Studio finds it before the first build.
    EXPECT_FALSE(pindle::data::readSettings((dir / "none/settings").string(), err).escapeHeld);
    EXPECT_EQ(err.str(), "");
    for (bool held : {true, false}) {
        pindle::data::writeSettings(file, pindle::data::Settings{held, ""});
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
        // As a parent's editor writes it.
        {"\xEF\xBB\xBF"
         "escape-ends-only-when-held = yes\n",
         true, ""},
        {"escape-ends-only-when-held = YES\n", true, ""},
        {"escape-ends-only-when-held = True\n", true, ""},
        {"escape-ends-only-when-held = yes\nescape-ends-only-when-held = FALSE\n", false, ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "escape-ends-only-when-held = yes\n",
         false, "not understood"},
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
    // Read only when it is a regular file of the user's own: a link is not followed (its target's
    // lines never printed), a FIFO never waited for, another user's file not taken for the
    // parent's.
    const std::string target = (dir / "elsewhere").string();
    pindle_test::writeText(target, "escape-ends-only-when-held = yes\nsecret line\n");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(target, file);
    std::ostringstream link;
    EXPECT_FALSE(pindle::data::readSettings(file, link).escapeHeld);
    EXPECT_NE(link.str().find("symbolic link"), std::string::npos) << link.str();
    EXPECT_EQ(link.str().find("secret"), std::string::npos) << link.str();
    const std::string linkSaid = link.str();
    EXPECT_EQ(std::count(linkSaid.begin(), linkSaid.end(), '\n'), 1) << linkSaid;
    // Studio's choice takes the link's place and leaves its target as it was.
    pindle::data::writeSettings(file, pindle::data::Settings{true, ""});
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(pindle_test::readText(target), "escape-ends-only-when-held = yes\nsecret line\n");
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::ostringstream fifo;
    EXPECT_FALSE(pindle::data::readSettings(file, fifo).escapeHeld);
    EXPECT_NE(fifo.str().find("not a regular file"), std::string::npos) << fifo.str();
    std::filesystem::remove(file);
    pindle_test::writeText(file, "escape-ends-only-when-held = yes\n");
    if (::chown(file.c_str(), 65534, 65534) == 0) {  // only root may give a file away
        std::ostringstream theirs;
        EXPECT_FALSE(pindle::data::readSettings(file, theirs).escapeHeld);
        EXPECT_NE(theirs.str().find("another user"), std::string::npos) << theirs.str();
    }
    std::filesystem::remove(file);
    pindle_test::writeText(file, std::string(5000, '#'));
    std::ostringstream large;
    EXPECT_FALSE(pindle::data::readSettings(file, large).escapeHeld);
    EXPECT_NE(large.str().find("settings"), std::string::npos) << large.str();
}

}  // namespace
