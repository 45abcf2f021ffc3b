// The build's steps one by one, on a small default set of bytes no decoder reads: what a scan
// finds, what the packing lays over what, and how the record makes the next build a no-op.
#include "pack/build_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "data/files.h"
#include "data/zip.h"
#include "pindle_settings.h"
#include "support/temp_dir.h"

namespace {

using pindle::pack::Scan;

// Gives each test a default set of three sounds and one picture in a temporary folder. SetUp
// leaves the data folder alone, so each test starts from the state before the first build.
class BuildSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        // The empty name comes first: it makes the defaults folder itself, which the two
        // subfolders need.
        for (const char* folder : {"", "/sounds", "/pictures"})
            pindle::data::makeFolder(defaults + folder);
        for (const char* name : {"a", "b", "f1"})
            pindle::data::replaceFile(defaults + "/sounds/" + name + ".ogg",
                                      std::string("default ") + name);
        pindle::data::replaceFile(defaults + "/pictures/cow.jpg", "default cow");
    }
    // Unpacks one sound through both layers, each under its own password, so a test can compare
    // the plain bytes that went in.
    std::string sound(const std::string& soundsDat, const std::string& name) const {
        const auto outer = pindle::data::ZipArchive::openBuffer(soundsDat, "sounds.dat");
        const auto inner = pindle::data::ZipArchive::openBuffer(
            outer.read(name + ".dat", pindle_settings::soundArchivePassword), name + ".dat");
        return inner.read(name + ".ogg", pindle_settings::innerArchivePassword);
    }

    // Declared before the two paths, as members are initialised in that order and both are built
    // from it.
    pindle_test::TempDir dir;
    std::string defaults = dir / "defaults";
    std::string data = dir / "data";
};

TEST_F(BuildSteps, PackLaysOwnFilesOverTheDefaultsAndTheRecordMakesTheNextBuildANoOp) {
    Scan first = pindle::pack::scan(defaults, data);
    EXPECT_EQ(first.sounds.size(), 3u);
    EXPECT_EQ(first.owned, "");
    EXPECT_EQ(pindle::pack::unchanged(first), std::nullopt) << "never built";

    pindle::pack::Converted converted{pindle::pack::Folder{pindle::data::openFolder(data), data},
                                      {}};
    converted.mine.sounds["b"] = "own b";
    converted.mine.lines.push_back("b.wav: the letter b");
    int picturesNext = 0;
    const pindle::pack::Packed packed =
        pindle::pack::packDataFiles(first, converted.mine, [&] { ++picturesNext; });
    EXPECT_EQ(picturesNext, 1);
    EXPECT_EQ(sound(packed.sounds, "a"), "default a");
    EXPECT_EQ(sound(packed.sounds, "b"), "own b");
    EXPECT_EQ(packed.defaultSounds, 2u);
    EXPECT_EQ(packed.defaultPictures, 1u);

    pindle::pack::replaceDataFiles(first, packed);
    const std::string report = pindle::pack::recordBuild(first, converted, packed);
    EXPECT_EQ(report.rfind("b.wav: the letter b\n", 0), 0u) << report;
    EXPECT_NE(report.find("2 sounds and 1 picture from the default set"), std::string::npos)
        << report;
    EXPECT_EQ(pindle::data::readFile(data + "/sounds.dat", 1 << 20), packed.sounds);
    first.lock = pindle::pack::BuildLock();  // the build has ended

    Scan second = pindle::pack::scan(defaults, data);
    EXPECT_NE(second.owned.find("sounds.dat "), std::string::npos) << "the build's own file";
    EXPECT_EQ(pindle::pack::unchanged(second), report);
    second.lock = pindle::pack::BuildLock();

    pindle::data::replaceFile(defaults + "/sounds/f1.ogg", "another f1");
    EXPECT_EQ(pindle::pack::unchanged(pindle::pack::scan(defaults, data)), std::nullopt);
}

// Here imgs.dat is present with no build recorded, so scan has to throw before anything could
// overwrite it.
TEST_F(BuildSteps, ScanRefusesADataFileTheBuildDidNotMake) {
    pindle::data::makeFolder(data);
    pindle::data::replaceFile(data + "/imgs.dat", "a parent's own imgs.dat");
    try {
        pindle::pack::scan(defaults, data);
        FAIL() << "scanned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(data + "/imgs.dat was not made by pindle-pack build"),
                  std::string::npos)
            << e.what();
    }
    // The refusal must also leave the file's bytes as they were.
    EXPECT_EQ(pindle::data::readFile(data + "/imgs.dat", 1 << 20), "a parent's own imgs.dat");
}

// A second build of the same data folder waits for the first, says so once, and gives up after
// its bound with the reason; once the first lets go, it goes on.
TEST_F(BuildSteps, ABuildWaitsForAnotherOfTheSameFolderWithinABound) {
    using namespace std::chrono_literals;
    std::optional<Scan> running(pindle::pack::scan(defaults, data));
    int waited = 0;
    const auto wait = [&] { ++waited; };
    try {
        pindle::pack::scan(defaults, data, wait, 1s);
        FAIL() << "scanned beside a running build";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "another build of " + data +
                                             " (Pindle Studio's Apply, or Pindle starting) has not "
                                             "ended within 1 second: try again once it has ended");
    }
    EXPECT_EQ(waited, 1);

    std::thread ends([&] {
        std::this_thread::sleep_for(300ms);
        running.reset();
    });
    const Scan next = pindle::pack::scan(defaults, data, wait, 30s);
    ends.join();
    EXPECT_EQ(waited, 2);
    EXPECT_EQ(next.sounds.size(), 3u);
}

}  // namespace
