// Opening the data files: the picture store and sounds.dat as ZIP archives.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "data/picture_store.h"
#include "data/zip.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

using Store = std::map<std::string, std::string>;

// An archive without entries is valid and gives an empty map, unlike zero bytes, which are refused
// below.
TEST(PictureStore, EmptyArchiveHasNoPictures) {
    EXPECT_EQ(pindle::data::decodePictureStore(pindle_test::zipBytes({}), "imgs.dat"), Store{});
}

// Entries that are no picture word are kept: the store is not checked against the words.
TEST(PictureStore, KeepsEveryEntry) {
    // The empty "zebra" must come back as an entry with no data, not be dropped.
    const Store want{{"apple", "APPLE BYTES"}, {"readme.txt", "notes"}, {"zebra", ""}};
    std::vector<pindle_test::ZipEntry> entries;
    for (const auto& [name, data] : want) entries.push_back({name, data});
    EXPECT_EQ(pindle::data::decodePictureStore(pindle_test::zipBytes(entries), "imgs.dat"), want);
}

struct BadStore {
    const char* name;
    std::string bytes;
};

TEST(PictureStore, DamagedBytesAreRefusedNamingTheFile) {
    // 5000 equal letters compress well, but the damage below needs only a few bytes of data to
    // hit.
    const std::string good = pindle_test::zipBytes({{"apple", std::string(5000, 'a')}});
    std::string corrupt = good;
    // A local header takes 30 bytes and the name "apple" 5 more, so without extra fields the data
    // start at offset 35.
    corrupt[40] ^= 0x55;  // inside the compressed data of the one entry
    const BadStore rows[] = {
        {"garbage", "this is not an archive"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"zero-length", ""},
        {"corrupt data", corrupt},
    };
    for (const auto& row : rows) {
        try {
            pindle::data::decodePictureStore(row.bytes, "imgs.dat");
            ADD_FAILURE() << row.name << " was accepted";
        } catch (const std::runtime_error& e) {
            // Only the file's name and the colon are checked, since the reason after them differs
            // from row to row.
            EXPECT_NE(std::string(e.what()).find("imgs.dat: "), std::string::npos)
                << row.name << ": " << e.what();
        }
    }
}

TEST(ZipArchiveOpenFile, SaysWhyItCannotOpen) {
    pindle_test::TempDir t;
    // The first path lies in a fresh folder and does not exist; the second is that folder itself.
    const std::pair<std::string, std::string> rows[] = {
        {(t / "sounds.dat").string(), "No such file or directory"},
        {t.str(), "Is a directory"},
    };
    for (const auto& [name, reason] : rows) {
        try {
            pindle::data::ZipArchive::openFile(name);
            ADD_FAILURE() << name << " was opened";
        } catch (const std::runtime_error& e) {
            // The reasons are the system's own error texts, compared in full.
            EXPECT_EQ(std::string(e.what()), "cannot open " + name + ": " + reason);
        }
    }
}

}  // namespace
