/*
 * Turns microphone samples into a state, from Waiting through Speaking to Done, or to
 * NothingHeard. feed cuts the samples into windows of fixed size, whatever the size of the blocks,
 * and window moves the state by each one's level. Samples short of a window stay in partial_ for
 * the next feed.
 */
#include "studio/listening.h"

#include <algorithm>
#include <cmath>

#include "convert/voice.h"

namespace pindle::studio {

namespace voice = pindle::convert::voice;

Listening::Listening(int rate) : windowSize_(voice::windowSize(rate)) {}

void Listening::feed(const std::vector<float>& samples) {
    double loudest = -100;
    for (float s : samples) {
        partial_.push_back(s);
        if (partial_.size() < windowSize_) continue;
        const double db = voice::levelDb(partial_.data(), partial_.size());
        loudest = std::max(loudest, db);
        partial_.clear();
        window(db);
    }
    // Stays at -100 when this block completed no window.
    level_ = loudest;
}

void Listening::window(double db) {
    ++windows_;
    if (state_ == Done || state_ == NothingHeard) return;
    const double seconds = double(windows_) * voice::windowSeconds;
    if (seconds <= calibration) {
        calibrationDb_.push_back(db);
        threshold_ = voice::threshold(voice::roomOf(calibrationDb_));
        return;
    }
    if (state_ == Waiting) {
        loudRun_ = db >= threshold_ ? loudRun_ + 1 : 0;
        if (loudRun_ >= voice::onsetWindows) {
            state_ = Speaking;
            speechStart_ = windows_;
            peak_ = db;
        } else if (seconds >= maxWait) {
            state_ = NothingHeard;
        }
        return;
    }
    peak_ = std::max(peak_, db);
    // Silence is relative to the voice too: the tail of a loud word is still speech.
    const bool quiet = db < std::max(threshold_, peak_ - 35);
    quietRun_ = quiet ? quietRun_ + 1 : 0;
    if (double(quietRun_) * voice::windowSeconds >= endSilence ||
        double(windows_ - speechStart_) * voice::windowSeconds >= maxSpeech)
        state_ = Done;
}

}  // namespace pindle::studio
