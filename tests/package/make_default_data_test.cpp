// tools/make-default-data on a recipe of one voice and one picture of our own (no npm, a second or
// two): what it leaves in the set's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace pindle_test;

TEST(MakeDefaultData, WorksInsideTheSetsFolderAndLeavesNothingBehind) {
    TempDir scratch;
    const fs::path inputs = scratch / "inputs";
    fs::create_directory(inputs);
    writeText(inputs / "sounds.txt", "a a\n");
    writeText(inputs / "pictures.txt",
              "apple " PINDLE_SOURCE_DIR "/tools/default-data/xylophone.svg\n");
    writeText(inputs / "icon-sets.txt", "");
    const fs::path set = scratch / "set";
    // Its work must not pass through $TMPDIR: a file made there reaches the set by a copy across
    // file systems, where a reader can see half of it, instead of a rename.
    const RunResult r = run({{PINDLE_SOURCE_DIR "/tools/make-default-data", "--folders-only",
                              "--inputs", inputs.string(), set.string()},
                             {},
                             {{"TMPDIR", (scratch / "no-such-folder").string()}}},
                            std::chrono::seconds(120));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(set),
              "cache/\npictures/\npictures/apple.jpg\nrecipes/\nrecipes/done\nrecipes/pictures/\n"
              "recipes/pictures/apple\nrecipes/sounds/\nrecipes/sounds/a\nsounds/\nsounds/a.ogg\n");
}

}  // namespace
