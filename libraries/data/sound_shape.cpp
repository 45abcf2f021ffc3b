#include "data/sound_shape.h"

namespace pindle::data {

namespace {

// PulseAudio takes no rate above this (PA_RATE_MAX); below the least, PipeWire's road would
// resample one frame into more than its buffers hold.
constexpr long leastRate = 1'000;
constexpr long mostRate = 384'000;

}  // namespace

std::string soundShapeProblem(long channels, long rate) {
    // Mono or stereo, as every voice is: where Vorbis puts a third channel is not where the sound
    // servers do.
    if (channels < 1) return "a sound with no channels";
    if (channels > 2)
        return "a sound of " + std::to_string(channels) + " channels (one or two play)";
    if (rate < leastRate || rate > mostRate)
        return "a sound at " + std::to_string(rate) + " frames a second (" +
               std::to_string(leastRate) + " to " + std::to_string(mostRate) + " play)";
    return "";
}

}  // namespace pindle::data
