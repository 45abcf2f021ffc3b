// EBU R 128 integrated loudness, as the build measures every sound: in the helper on a parent's
// recording, and in the build's own process on what the helper answered.
#pragma once

#include <vector>

namespace pindle::convert {

// LUFS of one channel at `rate`; -HUGE_VAL for silence. Its blocks are 400 ms long: a shorter
// sound is measured repeated until it fills a few of them, so a short "b" counts as loud as it
// sounds.
double integratedLoudness(const std::vector<float>& samples, int rate);

}  // namespace pindle::convert
