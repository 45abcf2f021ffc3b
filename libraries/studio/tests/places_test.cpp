// Where Studio finds the default set when it is not installed: in the build tree it was built in,
// found from where the program is (this test program is in the same tree).
#include "studio/places.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(Places, FindTheBuildTreesDefaultSetFromWhereTheProgramIs) {
    EXPECT_EQ(pindle::studio::findPlaces("/some/set").defaults, "/some/set");
    // A build made without its default set (the sanitized one) has none to find.
    if (!fs::is_directory(PINDLE_DEFAULT_SET_DIR)) GTEST_SKIP() << "no default set was made";
    const pindle::studio::Places places = pindle::studio::findPlaces("");
    EXPECT_EQ(fs::weakly_canonical(places.defaults), fs::weakly_canonical(PINDLE_DEFAULT_SET_DIR));
}

}  // namespace
