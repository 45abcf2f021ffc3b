// Where the voice is in a recording, judged against the room it was made in: the one rule that
// trims a take and a parent's own sound file, and that tells Studio when speech has begun. A
// room is never silent, so "loud" means louder than that room, not louder than a fixed level.
#pragma once

#include <cstddef>
#include <vector>

namespace pindle::convert::voice {

// The rule looks at 10 ms windows.
inline constexpr double windowSeconds = 0.01;
// Quieter than this is silence on any microphone.
inline constexpr double floorDb = -50;
// This much louder than the room is a voice.
inline constexpr double aboveRoomDb = 12;
// A voice lasts at least this many windows in a row: a click or a knock on the table does not.
inline constexpr std::size_t onsetWindows = 3;

std::size_t windowSize(int rate);

// The RMS level of `n` samples in dBFS (-100 for nothing).
double levelDb(const float* samples, std::size_t n);

// The level of the room from levels of its windows alone (the median), and the level a window
// must reach to be a voice in it.
double roomOf(std::vector<double> roomLevels);
double threshold(double roomDb);

// The voice in a whole recording: [from, to) sample indexes, from == to when there is none. It
// starts a little before the voice does and ends a little after: at most 50 ms before and 150 ms
// after in a quiet room and under steady noise up to -40 dBFS
// (libraries/studio/tests/take_test.cpp). A click before the word and a breath after it are not
// part of it.
struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
};
Span find(const std::vector<float>& samples, int rate);

}  // namespace pindle::convert::voice
