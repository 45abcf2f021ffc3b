#include "audio/ogg_memory.h"

#include <cstdio>
#include <stdexcept>

#include "data/sound_shape.h"

namespace pindle::audio {

OggInMemory::OggInMemory(const std::string& bytes) {
    // A stream over the bytes in memory: libvorbisfile reads it like a file and closes it.
    FILE* in = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!in) throw std::runtime_error("cannot read the sound from memory");
    if (ov_open_callbacks(in, &file_, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(in);
        throw std::runtime_error("damaged Ogg Vorbis data");
    }
    const vorbis_info* info = ov_info(&file_, -1);
    const std::string problem =
        info ? data::soundShapeProblem(info->channels, info->rate) : "damaged Ogg Vorbis data";
    if (!problem.empty()) {
        ov_clear(&file_);
        throw std::runtime_error(problem);
    }
    channels_ = info->channels;
    rate_ = info->rate;
}

OggInMemory::~OggInMemory() { ov_clear(&file_); }

long OggInMemory::read(float**& pcm, long frames) {
    int section = 0;
    const long got = ov_read_float(&file_, &pcm, static_cast<int>(frames), &section);
    const vorbis_info* info = got > 0 ? ov_info(&file_, section) : nullptr;
    return info && info->channels == channels_ ? got : 0;
}

void OggInMemory::rewind() { ov_raw_seek(&file_, 0); }

}  // namespace pindle::audio
