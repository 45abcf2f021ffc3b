// Data for the code under test: tones, pictures and ZIP archives, made with tools that are not ours
// (sox, Info-ZIP, libzip; wxImage in support/pictures.h), so a fault in our own archive code cannot
// hide in the fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/x11.h"

namespace pindle_test {

struct ToneFormat {
    int rate = 44100;
    int channels = 1;
};

// A sine tone as Ogg Vorbis (sox); throws unless it decodes to about that length. `volume` 1 is
// full scale.
void makeTone(const fs::path& out, double hz, double seconds = 0.6, double volume = 0.5,
              ToneFormat format = {});
// The bytes of such a tone, made once per process for each set of arguments.
const std::string& toneBytes(double hz, double seconds, double volume = 0.5,
                             ToneFormat format = {});
// The in-process tests' tone: 440 Hz, stereo, full scale. Long enough by default that it still
// plays while a test looks at it.
inline const std::string& toneOgg(double seconds = 10.0) {
    return toneBytes(440, seconds, 1.0, {44100, 2});
}

// A PNG of `width` x `height` 8-bit pixels of `channels` (1 or 3) channels, all black, written by
// hand: no tool makes such a picture without decoding it whole. `interlaced` writes the seven
// passes, which a decoder can only put together in memory; `cut` stops after the first row.
std::string blackPng(uint32_t width, uint32_t height, int channels, bool interlaced,
                     bool cut = false);

// Pictures made to exhaust a decoder, as a parent may take them from the web, written into
// `folder` under these names: apple.gif (35 bytes declaring 65535x65535), butterfly.png (196
// megapixels that convert row by row), dog.png (the same interlaced and in colour: 560 MB before
// the first row) and cow.svg (an SVG showing a PNG that declares 20000x20000).
void makePictureBombs(const fs::path& folder);

// Info-ZIP: `files` stored under their bare names, with the traditional encryption when
// `password` is not empty.
void zipFiles(const fs::path& out, const std::vector<fs::path>& files,
              const std::string& password = {});

// An archive written by libzip, for what Info-ZIP will not write: names such as "../x" or "/etc/x"
// are stored exactly as given, and a name ending in "/" is a folder entry. Each file entry is
// deflated, and encrypted when `password` is not empty: with the traditional scheme, or with
// AES-256 when `aes` is set.
struct ZipEntry {
    std::string name;
    std::string data;
};
void zipEntries(const fs::path& out, const std::vector<ZipEntry>& entries,
                const std::string& password = {}, bool aes = false);

// The bytes of an archive holding `entries` in order (zipEntries), each encrypted with `password`
// when it is not null. No entries: the end-of-central-directory record alone, which libzip will
// not write.
std::string zipBytes(const std::vector<ZipEntry>& entries, const char* password = nullptr);

// The inner archive of one sound: NAME.ogg holding `ogg`, under the inner password.
std::string innerArchive(const std::string& name, const std::string& ogg);

// sounds.dat written by libzip: NAME.dat for every name, each holding innerArchive(NAME, ogg),
// under the archive password.
std::string soundsArchive(const std::vector<std::string>& names, const std::string& ogg);

// The names of an archive's entries, as stored (libzip).
std::vector<std::string> zipEntryNames(const fs::path& archive);

// sounds.dat written by Info-ZIP from a folder of NAME.ogg files: an entry NAME.dat per sound,
// under the archive password, holding an inner archive with NAME.ogg under the inner password
// (pindle_settings).
void makeSoundArchive(const fs::path& soundFolder, const fs::path& out);

// imgs.dat from a folder of pictures: one unencrypted entry per file, named by the file's stem.
void makePictureStore(const fs::path& pictureFolder, const fs::path& out);

// A well-formed ZIP archive with no entries (Info-ZIP refuses to write one).
void makeEmptyZip(const fs::path& out);

// Copies `tone` into `folder` as NAME.ogg for every name.
void addSounds(const fs::path& folder, const std::vector<std::string>& names, const fs::path& tone);

// Every sound name the program asks for: letters, digits, picture words and named keys.
std::vector<std::string> letters();
std::vector<std::string> digits();
std::vector<std::string> pictureWords();
std::vector<std::string> keyNames();

}  // namespace pindle_test
