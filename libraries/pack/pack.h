// Builds Pindle's two data files from folders of plain files. Every failure to pack is a
// std::runtime_error whose message names the file and the reason.
#pragma once

#include <string>
#include <vector>

namespace pindle::pack {

// Packs every NAME.ogg of `folder` (the extension in any case) into `out` as the entry NAME.dat:
// an inner archive holding NAME.ogg, both layers under the password settings. Returns the names,
// sorted, which is also their order in the archive.
std::vector<std::string> packSounds(const std::string& folder, const std::string& out);

// Packs every .jpg .jpeg .png .gif .bmp of `folder` (any case) into `out`, unencrypted, each entry
// named after its file without the extension. Returns the words, sorted. A line for each picture
// far larger than Pindle shows it goes to `warnings` (data::oversizeWarning); it is packed all
// the same.
std::vector<std::string> packPictures(const std::string& folder, const std::string& out,
                                      std::vector<std::string>* warnings = nullptr);

// Two files of one folder that give the same name ("apple.png" and "apple.jpg", "a.ogg" and
// "a.OGG") are an error. Names differing in case ("a.ogg" and "A.ogg") are different names and both
// get packed, as Pindle looks names up case-sensitively. Files with other extensions are ignored;
// a folder with nothing to pack is an error. `out` is replaced whole or not at all, and gets mode
// 0644 less the umask. The same pictures give the same imgs.dat byte for byte (entries keep their
// files' times); sounds.dat differs every time, as each encrypted entry starts with random bytes.

}  // namespace pindle::pack
