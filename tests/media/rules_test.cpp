// The pure rules of the media layer: sound path to archive entry to file, and the shown size.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "media/fetch.h"
#include "media/picture.h"
#include "media/picture_size.h"

namespace {

struct NameRow {
    const char* path;
    const char* entry;
    const char* file;
};

TEST(SoundNames, PathToEntryToFile) {
    const NameRow rows[] = {
        {"sounds/apple.ogg", "apple.dat", "apple.ogg"},
        {"sounds/ice-cream.ogg", "ice-cream.dat", "ice-cream.ogg"},
        {"sounds/windows2.ogg", "windows2.dat", "windows2.ogg"},
        {"sounds/3.ogg", "3.dat", "3.ogg"},
        {"sounds/f12.ogg", "f12.dat", "f12.ogg"},
        {"sounds/rightbracket.ogg", "rightbracket.dat", "rightbracket.ogg"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(vantor::entryName(row.path), row.entry) << row.path;
        EXPECT_EQ(vantor::soundFileName(row.entry), row.file) << row.entry;
    }
}

TEST(SoundNames, TooShortToBeASoundPath) {
    for (const char* bad : {"", "og", "a.ogg"}) {
        try {
            vantor::entryName(bad);
            ADD_FAILURE() << "\"" << bad << "\" was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("not a sound path: ") + bad);
        }
    }
    EXPECT_THROW(vantor::soundFileName("at"), std::runtime_error);
}

struct SizeRow {
    int w, h;
    int shownW, shownH;
};

TEST(ShownSize, LongerSideBecomes960) {
    const SizeRow rows[] = {
        {1200, 800, 960, 640},
        {800, 1200, 640, 960},
        {500, 500, 960, 960},
        {1000, 333, 960, 319},
        {333, 1000, 319, 960},
        {640, 480, 960, 720},
        {100, 50, 960, 480},
        {960, 200, 960, 200},
        // A sliver keeps one pixel rather than none.
        {1, 5000, 1, 960},
        {20000, 1, 960, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vantor::shownSize(r.w, r.h, 960), std::make_pair(r.shownW, r.shownH))
            << r.w << "x" << r.h;
}

// Headers as the decoders read them, cut to what declares the size.
std::string png(uint32_t w, uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xff);
    return s + std::string(5, '\0');
}

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return le16(u & 0xffff) + le16(u >> 16);
}

// SOI, an APP0 segment, then the frame header `sof` of w x h.
std::string jpeg(unsigned sof, unsigned w, unsigned h) {
    return "\xFF\xD8\xFF\xE0" + be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) + "\xFF" +
           static_cast<char>(sof) + be16(11) + "\x08" + be16(h) + be16(w) + "\x01";
}

// A screen of sw x sh with one frame of fw x fh and a few bytes of image data.
std::string gif(unsigned sw, unsigned sh, unsigned fw, unsigned fh) {
    return "GIF89a" + le16(sw) + le16(sh) + std::string("\0\0\0", 3) + "\x21\xF9\x04" +
           std::string(4, '\0') + std::string(1, '\0') + "\x2C" + le16(0) + le16(0) + le16(fw) +
           le16(fh) + std::string(1, '\0') + "\x02\x02\x44\x01" + std::string(1, '\0') + "\x3B";
}

std::string bmp(int32_t w, int32_t h) {
    return "BM" + std::string(12, '\0') + le32(40) + le32(w) + le32(h) + std::string(28, '\0');
}

struct HeaderRow {
    const char* what;
    std::string bytes;
    std::optional<std::pair<long long, long long>> size;  // nothing: not recognised
    bool empty = false;
};

TEST(DeclaredSize, ReadFromEachFormatsHeader) {
    const HeaderRow rows[] = {
        {"png", png(1200, 800), {{1200, 800}}},
        {"png bomb", png(20000, 20000), {{20000, 20000}}},
        {"png cut short", png(1200, 800).substr(0, 20), std::nullopt},
        {"baseline jpeg", jpeg(0xC0, 960, 640), {{960, 640}}},
        {"progressive jpeg", jpeg(0xC2, 20000, 20000), {{20000, 20000}}},
        {"jpeg without a frame header", jpeg(0xC0, 1, 1).substr(0, 20) + "\xFF\xDA", std::nullopt},
        {"gif", gif(100, 50, 100, 50), {{100, 50}}},
        {"gif whose frame is larger than its screen", gif(10, 10, 65535, 65535), {{65535, 65535}}},
        {"gif with an empty frame", gif(10, 10, 0, 0), {{10, 10}}, true},
        {"bmp", bmp(640, 480), {{640, 480}}},
        {"bmp stored top down", bmp(640, -480), {{640, 480}}},
        {"bmp of 0x0", bmp(0, 0), {{0, 0}}, true},
        {"not a picture", "not a picture\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<vantor::DeclaredSize> got = vantor::declaredSize(row.bytes);
        ASSERT_EQ(got.has_value(), row.size.has_value());
        if (!got) continue;
        EXPECT_EQ(std::make_pair(got->width, got->height), *row.size);
        EXPECT_EQ(got->empty, row.empty);
    }
}

TEST(DeclaredSize, FortyMegapixelsAndNoMore) {
    EXPECT_NO_THROW(vantor::checkDeclaredSize(png(8000, 5000), "a.png"));
    EXPECT_NO_THROW(vantor::checkDeclaredSize("not a picture", "a.png"));
    const std::pair<std::string, std::string> refused[] = {
        {png(8001, 5000), "a.png declares 8001x5000 pixels; Pindle shows at most 40 megapixels"},
        {gif(10, 10, 65535, 65535), "a.png declares 65535x65535 pixels"},
        {bmp(0, 0), "a.png declares a picture without pixels"},
    };
    for (const auto& [bytes, message] : refused) {
        try {
            vantor::checkDeclaredSize(bytes, "a.png");
            ADD_FAILURE() << message << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
