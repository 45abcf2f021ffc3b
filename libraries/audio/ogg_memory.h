// An Ogg Vorbis sound read from the bytes `play` took out of the archive, for our own roads: the
// library's own. The bytes must outlive it.
#pragma once

#include <vorbis/vorbisfile.h>

#include <string>

namespace pindle::audio {

class OggInMemory {
  public:
    // Throws "damaged Ogg Vorbis data", or why the roads do not play a sound of its shape
    // (data/sound_shape).
    explicit OggInMemory(const std::string& bytes);
    ~OggInMemory();
    OggInMemory(const OggInMemory&) = delete;
    OggInMemory& operator=(const OggInMemory&) = delete;

    int channels() const { return channels_; }
    long rate() const { return rate_; }

    // Up to `frames` frames, a row of samples a channel in `pcm`: how many; 0 at the end, at a
    // damaged stretch or at a chained stream of another shape, where the sound ends.
    long read(float**& pcm, long frames);
    // Back to the start.
    void rewind();

  private:
    OggVorbis_File file_{};
    int channels_ = 0;
    long rate_ = 0;
};

}  // namespace pindle::audio
