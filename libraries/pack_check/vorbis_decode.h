#pragma once

#include <string>

namespace pindle::pack_check {

// Decodes all of `bytes`, an Ogg Vorbis file, to the end. Throws "cannot decode <name>: <reason>"
// on data libvorbisfile rejects or finds damaged, and on a stream without a single sample.
void decodeVorbis(const std::string& bytes, const std::string& name);

}  // namespace pindle::pack_check
