// What the program accepts from outside. Far above any real data set (the default one is 0.8 MB of
// sounds and 1.6 MB of pictures), far below what freezes the window or fills the memory.
#pragma once

#include <cstddef>
#include <string>

namespace pindle::data::limits {

constexpr std::size_t MiB = std::size_t{1} << 20;

// imgs.dat is read whole, and every picture in it stays in memory for the whole run.
constexpr std::size_t pictureStoreBytes = 256 * MiB;
// One picture of the store, and one sound entry of sounds.dat, outer or inner, as declared and as
// read; also the most one inner archive extracts in all.
constexpr std::size_t entryBytes = 64 * MiB;
// The build's report, read back by Studio: a line for each own file, a few hundred kB for a folder
// of 10,000.
constexpr std::size_t reportBytes = 16 * MiB;
// Files one inner archive may hold; a real one holds one.
constexpr std::size_t innerFiles = 64;
// Pixels a picture may declare: a 40-megapixel photo decodes in about a second and 160 MB.
constexpr long long picturePixels = 40'000'000;
// Pixels a parent's own picture may declare before the build converts it: it is shrunk while it
// is decoded, so a 200-megapixel phone panorama still costs little.
constexpr long long ownPicturePixels = 200'000'000;

// "64 MiB"
std::string describeBytes(std::size_t bytes);

}  // namespace pindle::data::limits
