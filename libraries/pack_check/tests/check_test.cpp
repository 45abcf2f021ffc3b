// What the checker's report is built from, for callers of the library.
#include "pack_check/check.h"

#include <gtest/gtest.h>

#include <string>

#include "data/catalogue.h"
#include "data/files.h"
#include "pack/pack.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace {

// Every sound and picture Pindle asks for but the sound "windows" and the picture "xylophone".
TEST(CheckLibrary, ReportsKindNameAndReason) {
    pindle_test::TempDir dir;
    const std::string sounds = dir / "sounds", pictures = dir / "pictures", data = dir / "data";
    for (const std::string& folder : {sounds, pictures, data}) pindle::data::makeFolder(folder);
    // One tone and one picture serve for all the names, so the entries differ by name alone and a
    // reported problem can only come from a name left out.
    const std::string ogg = pindle_test::toneBytes(440, 0.3, 1.0, {22050, 1});
    for (const std::string& name : pindle::data::soundNames())
        if (name != "windows") pindle::data::replaceFile(sounds + "/" + name + ".ogg", ogg);
    const std::string png = pindle_test::pictureBytes(40, 30, {255, 165, 0}, {255, 165, 0}, "png");
    for (const std::string& word : pindle::data::pictureWords())
        if (word != "xylophone") pindle::data::replaceFile(pictures + "/" + word + ".png", png);
    // Both folders lack one file here. The test relies on the packers still writing their data
    // files, so that the gap is found by the check.
    pindle::pack::packSounds(sounds, data + "/sounds.dat");
    pindle::pack::packPictures(pictures, data + "/imgs.dat");

    const pindle::pack_check::Report report = pindle::pack_check::check(data);
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.soundsChecked, 103u);
    EXPECT_EQ(report.picturesChecked, 26u);
    // Just the two names left out may be reported, the sound before the picture. ASSERT ends the
    // test on another size, so the indexing below stays inside the vector.
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].kind, pindle::pack_check::Problem::Sound);
    EXPECT_EQ(report.problems[0].name, "windows");
    EXPECT_EQ(report.problems[1].kind, pindle::pack_check::Problem::Picture);
    EXPECT_EQ(report.problems[1].name, "xylophone");
    EXPECT_NE(report.problems[1].reason.find("xylophone"), std::string::npos);
}

}  // namespace
