// Deciding, from the microphone's samples as they arrive, when the parent has started speaking and
// when they have stopped: a take ends by itself after a short silence. Speech begins where the
// voice rule that trims the take (convert/voice.h) would find it: loud enough above the room for
// long enough.
#pragma once

#include <cstddef>
#include <vector>

#include "convert/voice.h"

namespace pindle::studio {

class Listening {
  public:
    enum State { Waiting, Speaking, Done, NothingHeard };

    // How long a silence ends a take. Short, so the take is kept as soon as the parent stops;
    // long enough for the pause inside "ice cream".
    static constexpr double endSilence = 0.5;
    // The first moments are the room alone: they set what counts as silence.
    static constexpr double calibration = 0.15;
    static constexpr double maxWait = 8.0;    // nothing said by then: the microphone hears nothing
    static constexpr double maxSpeech = 6.0;  // a key's sound is never this long

    explicit Listening(int rate);

    void feed(const std::vector<float>& samples);
    State state() const { return state_; }
    // The loudest 10 ms of the last feed, in dB below full scale (-100 for nothing): the meter.
    double level() const { return level_; }

  private:
    void window(double db);

    std::size_t windowSize_;
    std::vector<float> partial_;
    std::vector<double> calibrationDb_;
    double threshold_ = convert::voice::floorDb;
    double peak_ = -100;
    double level_ = -100;
    std::size_t windows_ = 0;
    std::size_t loudRun_ = 0;
    std::size_t quietRun_ = 0;
    std::size_t speechStart_ = 0;
    State state_ = Waiting;
};

}  // namespace pindle::studio
