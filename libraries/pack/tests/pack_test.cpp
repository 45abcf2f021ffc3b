// Packing a folder through the library, the call the tests of the programs build their fixtures
// with.
#include "pack/pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/files.h"
#include "data/zip.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

TEST(PackSounds, LibraryReturnsTheNamesInArchiveOrder) {
    pindle_test::TempDir dir;
    const std::string in = dir / "in";
    pindle::data::makeFolder(in);
    // A different tone per name, and files that are no sound beside them.
    int hertz = 300;
    for (const char* name : {"a", "apple", "ice-cream", "f1", "7"}) {
        pindle::data::replaceFile(in + "/" + name + ".ogg",
                                  pindle_test::toneBytes(hertz, 0.3, 1.0, {22050, 1}));
        hertz += 110;
    }
    pindle::data::replaceFile(in + "/notes.txt", "not a sound");
    pindle::data::replaceFile(in + "/apple.png", "not a sound either");
    const std::string out = dir / "sounds.dat";
    EXPECT_EQ(pindle::pack::packSounds(in, out),
              (std::vector<std::string>{"7", "a", "apple", "f1", "ice-cream"}));
    EXPECT_EQ(pindle::data::ZipArchive::openFile(out).entryNames().size(), 5u);
}

}  // namespace
