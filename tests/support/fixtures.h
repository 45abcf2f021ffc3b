// Data for the program under test, made with tools that are not ours (sox, Info-ZIP, wxImage), so
// a fault in our own archive code cannot hide in the fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "x11.h"

namespace pindle_test {

// A sine tone as Ogg Vorbis, mono, 44100 Hz; throws unless it decodes to about that length.
void makeTone(const fs::path& out, double hz, double seconds = 0.6, double volume = 0.5);

// A picture, `left` on its left half and `right` on its right half, in the format its extension
// names (.png or .jpg).
void makePicture(const fs::path& out, int width, int height, Rgb left, Rgb right);
inline void makePicture(const fs::path& out, int width, int height, Rgb colour) {
    makePicture(out, width, height, colour, colour);
}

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

// The names of an archive's entries, as stored (libzip).
std::vector<std::string> zipEntryNames(const fs::path& archive);

// sounds.dat from a folder of NAME.ogg files: an entry NAME.dat per sound, under the archive
// password, holding an inner archive with NAME.ogg under the inner password (pindle_settings).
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
