// The files a parent may give Pindle, by their extension: what libsndfile and libvips read on
// Debian 12 and the build command takes. One list for pindle-pack and for Studio's file chooser
// and drop target, so Studio never keeps what the build would refuse.
#pragma once

#include <string>
#include <vector>

namespace pindle::convert {

enum class FileKind { Sound, Picture };

// Lower case, with the dot: ".wav", ".jpg".
const std::vector<std::string>& extensions(FileKind kind);

// `s` with A-Z in lower case and every other byte as it is: a file's name is bytes, not text in
// a locale.
std::string lowerCase(std::string s);

// The extension of `fileName` in lower case with its dot; "" when it has none.
std::string extensionOf(const std::string& fileName);

// Whether `fileName`'s extension (in any case) is one of `kind`'s.
bool accepts(FileKind kind, const std::string& fileName);

// A file chooser's pattern for `kind`: "*.jpg;*.JPG;*.jpeg;…".
std::string wildcard(FileKind kind);

// Why a file that `accepts` refuses is not read, and what to do: "Pindle does not read .xpm
// files; save it as JPEG or PNG".
std::string notRead(FileKind kind, const std::string& fileName);

}  // namespace pindle::convert
