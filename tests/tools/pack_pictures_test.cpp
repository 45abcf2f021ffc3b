// What pindle-pack writes into imgs.dat, read back by Pindle's picture store and by Info-ZIP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <memory>

#include "data/files.h"
#include "data/picture_store.h"
#include "data/zip.h"
#include "pack/pack.h"
#include "support/pictures.h"
#include "tools/tool_fixture.h"

namespace pack_test {
namespace {

class PackPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(in().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(in("zebra").c_str(), 0755), 0);  // a folder without extension: ignored
        // Every format, extensions in mixed case, a colour per word.
        const struct {
            const char* file;
            const char* word;
            pindle_test::Rgb colour;
            const char* format;
        } files[] = {
            {"apple.png", "apple", {255, 0, 0}, "png"},
            {"ice-cream.JPG", "ice-cream", {255, 192, 203}, "jpg"},
            {"windows2.jpeg", "windows2", {0, 0, 255}, "jpg"},
            {"cow.Gif", "cow", {0, 0, 0}, "gif"},
            {"dog.BMP", "dog", {165, 42, 42}, "bmp"},
        };
        for (const auto& f : files) {
            words[f.word] = pictureBytes(40, 30, f.colour, f.colour, f.format);
            pindle::data::replaceFile(in(f.file), words[f.word]);
        }
        pindle::data::replaceFile(in("notes.txt"), "not a picture");
        pindle::data::replaceFile(in("apple.ogg"), "not a picture either");
    }

    std::string in() const { return dir / "in"; }
    std::string in(const std::string& name) const { return in() + "/" + name; }

    RunResult pack(const std::string& to) const { return pindlePack({"pictures", in(), to}); }

    TempDir dir;
    std::string out = dir / "imgs.dat";
    std::map<std::string, std::string> words;  // word -> image bytes
};

TEST_F(PackPictures, PindlesPictureStoreGetsEveryPictureUnderItsWord) {
    RunResult r = pack(out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // decodePictureStore reads without a password: this also shows nothing is encrypted.
    EXPECT_EQ(pindle::data::decodePictureStore(pindle_test::readText(out), out), words);
    EXPECT_EQ(pindle::data::ZipArchive::openFile(out).entryNames(),
              (std::vector<std::string>{"apple", "cow", "dog", "ice-cream", "windows2"}));
}

TEST_F(PackPictures, InfoZipUnzipReadsEveryPictureWithoutPassword) {
    ASSERT_EQ(pack(out).status, 0);
    for (const auto& [word, bytes] : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(runChecked({"unzip", "-p", out, word}), bytes);
    }
}

// Same files, same bytes: the order does not depend on the folder listing, and each entry keeps
// its file's time rather than the time of packing.
TEST_F(PackPictures, PackingTheSameFilesTwiceGivesTheSameBytes) {
    setTimes(in(), longAgo);
    ASSERT_EQ(pack(out).status, 0);
    const std::string again = dir / "again.dat";
    ASSERT_EQ(pack(again).status, 0);
    EXPECT_EQ(pindle_test::readText(again), pindle_test::readText(out));

    int error = 0;
    std::unique_ptr<zip_t, pindle::data::ZipCloser> z(zip_open(out.c_str(), ZIP_RDONLY, &error));
    ASSERT_TRUE(z) << error;
    for (const auto& [word, bytes] : words) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat(z.get(), word.c_str(), 0, &st), 0) << word;
        EXPECT_EQ(st.mtime, longAgo) << word;
    }
}

}  // namespace
}  // namespace pack_test
