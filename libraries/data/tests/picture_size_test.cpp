// The size a picture declares in its header, read without decoding it, and the most Pindle shows.
#include "data/picture_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "support/picture_headers.h"

namespace {

using pindle_test::bmpHeader;
using pindle_test::gifWithFrame;
using pindle_test::jpegHeader;
using pindle_test::pngHeader;

// One header and what declaredSize must make of it.
struct HeaderRow {
    const char* what;
    std::string bytes;
    std::optional<std::pair<long long, long long>> size;  // nothing: not recognised
    // Independent of size: a GIF with a 10x10 screen and a 0x0 frame still reports 10x10, with
    // empty set.
    bool empty = false;
};

TEST(DeclaredSize, ReadFromEachFormatsHeader) {
    // A PNG keeps its width at bytes 16 to 19 and its height at 20 to 23, so the one cut to 20
    // bytes has lost its height and gives nothing.
    const HeaderRow rows[] = {
        {"png", pngHeader(1200, 800), {{1200, 800}}},
        {"png bomb", pngHeader(20000, 20000), {{20000, 20000}}},
        // The product does not fit in 64 bits.
        {"png of the largest size", pngHeader(0xFFFFFFFF, 0xFFFFFFFE), {{0xFFFFFFFF, 0xFFFFFFFE}}},
        {"png cut short", pngHeader(1200, 800).substr(0, 20), std::nullopt},
        {"baseline jpeg", jpegHeader(960, 640, 0xC0), {{960, 640}}},
        {"progressive jpeg", jpegHeader(20000, 20000, 0xC2), {{20000, 20000}}},
        {"jpeg without a frame header", jpegHeader(1, 1, 0xC0).substr(0, 20) + "\xFF\xDA",
         std::nullopt},
        {"gif", gifWithFrame(100, 50, 100, 50), {{100, 50}}},
        {"gif whose frame is larger than its screen",
         gifWithFrame(10, 10, 65535, 65535),
         {{65535, 65535}}},
        {"gif with an empty frame", gifWithFrame(10, 10, 0, 0), {{10, 10}}, true},
        {"bmp", bmpHeader(640, 480), {{640, 480}}},
        {"bmp stored top down", bmpHeader(640, -480), {{640, 480}}},
        {"bmp of 0x0", bmpHeader(0, 0), {{0, 0}}, true},
        {"not a picture", "not a picture\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<pindle::data::DeclaredSize> got = pindle::data::declaredSize(row.bytes);
        // ASSERT ends the test on a mismatch, so past the next line both optionals hold a value
        // and may be dereferenced.
        ASSERT_EQ(got.has_value(), row.size.has_value());
        if (!got) continue;
        EXPECT_EQ(std::make_pair(got->width, got->height), *row.size);
        EXPECT_EQ(got->empty, row.empty);
    }
}

TEST(DeclaredSize, FortyMegapixelsAndNoMore) {
    // 8000 x 5000 is exactly 40,000,000, the limit itself, which is still accepted; 8001 x 5000 is
    // 40,005,000 and is not.
    EXPECT_NO_THROW(pindle::data::checkDeclaredSize(pngHeader(8000, 5000), "a.png"));
    // Data without a known header pass this check, because there is no declared size to judge.
    EXPECT_NO_THROW(pindle::data::checkDeclaredSize("not a picture", "a.png"));
    // The GIF has a small screen and one huge frame, so it is refused only if frames are counted.
    // The last PNG's area overflows 64 bits and must saturate, not wrap round to something small.
    const std::pair<std::string, std::string> refused[] = {
        {pngHeader(8001, 5000),
         "a.png declares 8001x5000 pixels; Pindle shows at most 40 megapixels"},
        {gifWithFrame(10, 10, 65535, 65535), "a.png declares 65535x65535 pixels"},
        {bmpHeader(0, 0), "a.png declares a picture without pixels"},
        {pngHeader(0xFFFFFFFF, 0xFFFFFFFF), "a.png declares 4294967295x4294967295 pixels"},
    };
    for (const auto& [bytes, message] : refused) {
        try {
            pindle::data::checkDeclaredSize(bytes, "a.png");
            ADD_FAILURE() << message << ": accepted";
        } catch (const std::runtime_error& e) {
            // rfind from position 0 matches only at the start, so a row may leave out the end of
            // the message.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
