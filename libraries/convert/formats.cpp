#include "convert/formats.h"

#include <algorithm>

#include "convert/reasons.h"

namespace pindle::convert {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return s;
}

}  // namespace

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return s;
}

// Entries must be in lower case: accepts compares them with a lowered extension, so ".JPG" here
// would match nothing.
const std::vector<std::string>& extensions(FileKind kind) {
    // libsndfile 1.2 reads MP3 and Opus. libvips reads BMP only through ImageMagick, which would
    // also take .xpm, .ico and dozens more that no camera or phone makes: those are not offered.
    static const std::vector<std::string> sounds{".wav",  ".flac", ".ogg", ".oga",
                                                 ".opus", ".mp3",  ".aif", ".aiff"};
    static const std::vector<std::string> pictures{".jpg", ".jpeg", ".png", ".gif",
                                                   ".bmp", ".webp", ".tif", ".tiff",
                                                   ".svg", ".heic", ".heif"};
    return kind == FileKind::Sound ? sounds : pictures;
}

std::string extensionOf(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = fileName.rfind('.');
    // The last dot counts only after the first character of the last path part: "a.d/x" and
    // "a/.png" give "", "a/b.tar.GZ" gives ".gz".
    return dot == std::string::npos || dot <= start ? "" : lowerCase(fileName.substr(dot));
}

bool accepts(FileKind kind, const std::string& fileName) {
    const auto& list = extensions(kind);
    return std::find(list.begin(), list.end(), extensionOf(fileName)) != list.end();
}

std::string wildcard(FileKind kind) {
    std::string pattern;
    for (const std::string& ext : extensions(kind)) {
        // Only these two spellings are listed, so "x.Jpg" is outside the pattern although accepts
        // takes it.
        for (const std::string& spelt : {ext, upper(ext)})
            pattern += (pattern.empty() ? "*" : ";*") + spelt;
    }
    return pattern;
}

std::string notRead(FileKind kind, const std::string& fileName) {
    const std::string ext = extensionOf(fileName);
    const bool sound = kind == FileKind::Sound;
    if (ext.empty()) return sound ? reasons::soundNoExtension.one : reasons::pictureNoExtension.one;
    return data::fill(sound ? reasons::soundNotRead.one : reasons::pictureNotRead.one, {ext});
}

}  // namespace pindle::convert
