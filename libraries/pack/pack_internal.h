// Packing from bytes in memory, the library's own: the build command lays a parent's files over
// the defaults and packs what it chose, and writes the data files itself.
#pragma once

#include <ctime>
#include <map>
#include <string>

namespace pindle::pack {

// name -> Ogg Vorbis file, packed as sounds.dat packs it; the archive's bytes are returned for
// the caller to write (`out` names it in messages).
std::string packedSounds(const std::map<std::string, std::string>& sounds, const std::string& out);

// word -> picture file, with the time its entry gets; likewise for imgs.dat.
struct PictureEntry {
    std::string bytes;
    std::time_t mtime;
    bool compress;
};
std::string packedPictures(const std::map<std::string, PictureEntry>& pictures,
                           const std::string& out);

}  // namespace pindle::pack
