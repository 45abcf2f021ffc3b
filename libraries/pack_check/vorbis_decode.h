#pragma once

#include <string>

namespace pindle::pack_check {

// Decodes all of `bytes`, an Ogg Vorbis file, to the end. Throws "cannot decode <name>: <reason>"
// on data libvorbisfile rejects or finds damaged, on a stream without a single sample, and on a
// sound of a shape Pindle does not play (data/sound_shape.h).
void decodeVorbis(const std::string& bytes, const std::string& name);

}  // namespace pindle::pack_check
