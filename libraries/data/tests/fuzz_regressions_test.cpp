// Inputs the fuzzers found trouble with, fed back through both archive layers: each must end in
// an exception with a message, and write nothing outside the scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/fetch.h"
#include "data/files.h"
#include "data/zip.h"
#include "pindle_settings.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Regression {
    const char* file;
    const char* why;
};

const Regression regressions[] = {
    // A damaged encrypted entry of an inner archive: libzip fails to open it for reading.
    {"inner-archive-leak.zip", "damaged encrypted inner entry"},
};

}  // namespace

TEST(FuzzRegressions, EachInputFailsCleanlyInBothLayers) {
    for (const auto& r : regressions) {
        SCOPED_TRACE(r.why);
        const std::string bytes =
            pindle_test::readText(std::string(PINDLE_REGRESSIONS) + "/" + r.file);
        pindle_test::TempDir parent;
        const fs::path folder = parent.path() / "pindle";
        fs::create_directory(folder);

        // As one of the inner archives, extracted with the inner password.
        EXPECT_ANY_THROW(pindle::data::forEachInnerFile(
            bytes, "zz10.ogg", [&](const std::string& name, std::string b) {
                pindle::data::replaceFile(pindle::data::inFolder(folder.string(), name), b);
            }));

        // As sounds.dat itself: every entry fetched the way a key press fetches it.
        try {
            pindle::data::ZipArchive outer =
                pindle::data::ZipArchive::openBuffer(bytes, "sounds.dat");
            for (const std::string& entry : outer.entryNames())
                EXPECT_ANY_THROW(pindle::data::fetchSound(outer, entry, folder.string())) << entry;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("sounds.dat"), std::string::npos) << e.what();
        }

        for (const auto& e : fs::directory_iterator(parent.path()))
            EXPECT_EQ(e.path(), folder) << "written outside the scratch folder";
    }
}
