// What pindle-pack writes into sounds.dat, read back by Pindle's own reader and by Info-ZIP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "data/fetch.h"
#include "data/files.h"
#include "data/zip.h"
#include "pindle_settings.h"
#include "tools/tool_fixture.h"

namespace pack_test {
namespace {

class PackSounds : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(in().c_str(), 0755), 0);
        // A different tone per name, so an entry holding another name's file shows.
        int hertz = 300;
        for (const char* name : {"a", "apple", "ice-cream", "f1", "7"}) {
            sources[name] = makeOgg(hertz);
            pindle::data::replaceFile(in(name + std::string(".ogg")), sources[name]);
            hertz += 110;
        }
        pindle::data::replaceFile(in("notes.txt"), "not a sound");
        pindle::data::replaceFile(in("apple.png"), "not a sound either");
        // Files from long before packing: the time written into an encrypted entry must agree
        // with its password check byte, which libzip takes from the time of packing.
        setTimes(in(), longAgo);
    }

    std::string in() const { return dir / "in"; }
    std::string in(const std::string& name) const { return in() + "/" + name; }

    RunResult pack() const { return pindlePack({"sounds", in(), out}); }

    TempDir dir;
    std::string out = dir / "sounds.dat";
    std::map<std::string, std::string> sources;  // name -> Ogg bytes
};

// Pindle's way: the entry under the outer password, opened as an archive, extracted whole under
// the inner one.
TEST_F(PackSounds, PindlesReaderGetsEveryOggBackUnderItsName) {
    RunResult r = pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "packed 5 sounds into " + out + "\n");

    const pindle::data::ZipArchive archive = pindle::data::ZipArchive::openFile(out);
    // Sorted, and nothing but the Ogg files.
    EXPECT_EQ(archive.entryNames(),
              (std::vector<std::string>{"7.dat", "a.dat", "apple.dat", "f1.dat", "ice-cream.dat"}));
    for (const auto& [name, ogg] : sources) {
        SCOPED_TRACE(name);
        std::vector<std::pair<std::string, std::string>> files;
        pindle::data::forEachInnerFile(pindle::data::readInnerArchive(archive, name + ".dat"),
                                       name + ".dat",
                                       [&](const std::string& file, std::string bytes) {
                                           files.emplace_back(file, std::move(bytes));
                                       });
        EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{name + ".ogg", ogg}}));
    }
}

// Both layers really are encrypted, each under its own password.
TEST_F(PackSounds, EachLayerOpensOnlyWithItsOwnPassword) {
    ASSERT_EQ(pack().status, 0);
    const pindle::data::ZipArchive archive = pindle::data::ZipArchive::openFile(out);
    EXPECT_THROW(archive.read("apple.dat", nullptr), std::runtime_error);
    EXPECT_THROW(archive.read("apple.dat", pindle_settings::innerArchivePassword),
                 std::runtime_error);
    const pindle::data::ZipArchive inner = pindle::data::ZipArchive::openBuffer(
        archive.read("apple.dat", pindle_settings::soundArchivePassword), "apple.dat");
    EXPECT_THROW(inner.read("apple.ogg", nullptr), std::runtime_error);
    EXPECT_THROW(inner.read("apple.ogg", pindle_settings::soundArchivePassword),
                 std::runtime_error);
    EXPECT_EQ(inner.read("apple.ogg", pindle_settings::innerArchivePassword), sources["apple"]);
}

// A reader that is not ours: Info-ZIP's unzip, layer by layer.
TEST_F(PackSounds, InfoZipUnzipReadsBothLayers) {
    ASSERT_EQ(pack().status, 0);
    for (const auto& [name, ogg] : sources) {
        SCOPED_TRACE(name);
        const std::string innerPath = dir / (name + ".inner.zip");
        pindle::data::replaceFile(
            innerPath, runChecked({"unzip", "-P", pindle_settings::soundArchivePassword, "-p", out,
                                   name + ".dat"}));
        EXPECT_EQ(runChecked({"unzip", "-P", pindle_settings::innerArchivePassword, "-p", innerPath,
                              name + ".ogg"}),
                  ogg);
    }
}

// Names differing only in case are different names to Pindle, and the extension's case does not
// reach the archive: Pindle extracts and plays NAME.ogg.
TEST_F(PackSounds, NamesKeepTheirCaseAndTheExtensionDoesNot) {
    const std::string upper = makeOgg(1000);
    pindle::data::replaceFile(in("A.ogg"), upper);
    pindle::data::replaceFile(in("Up.OGG"), upper);
    ASSERT_EQ(pack().status, 0);

    const pindle::data::ZipArchive archive = pindle::data::ZipArchive::openFile(out);
    for (const auto& [name, ogg] :
         std::map<std::string, std::string>{{"A", upper}, {"a", sources["a"]}, {"Up", upper}}) {
        SCOPED_TRACE(name);
        const pindle::data::ZipArchive inner = pindle::data::ZipArchive::openBuffer(
            archive.read(name + ".dat", pindle_settings::soundArchivePassword), name + ".dat");
        EXPECT_EQ(inner.entryNames(), std::vector<std::string>{name + ".ogg"});
        EXPECT_EQ(inner.read(name + ".ogg", pindle_settings::innerArchivePassword), ogg);
    }
}

}  // namespace
}  // namespace pack_test
