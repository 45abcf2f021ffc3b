#include "studio/listening.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

// Quieter than this is silence on any microphone; louder than the room by this much is a voice.
constexpr double floorDb = -45;
constexpr double aboveRoomDb = 12;
// A voice is at least this long: a click or a knock on the table is not the start of speech.
constexpr size_t onsetWindows = 3;

double dbOf(double amplitude) { return amplitude > 1e-5 ? 20 * std::log10(amplitude) : -100; }

}  // namespace

Listening::Listening(int rate) : windowSize_(std::max(1, rate / 100)) {}

void Listening::feed(const std::vector<float>& samples) {
    double loudest = -100;
    for (float s : samples) {
        partial_.push_back(s);
        if (partial_.size() < windowSize_) continue;
        double sum = 0;
        for (float x : partial_) sum += double(x) * x;
        const double db = dbOf(std::sqrt(sum / double(partial_.size())));
        loudest = std::max(loudest, db);
        partial_.clear();
        window(db);
    }
    level_ = loudest;
}

void Listening::window(double db) {
    ++windows_;
    if (state_ == Done || state_ == NothingHeard) return;
    const double seconds = double(windows_) / 100.0;
    if (seconds <= calibration) {
        calibrationDb_.push_back(db);
        std::vector<double> sorted = calibrationDb_;
        std::sort(sorted.begin(), sorted.end());
        threshold_ = std::max(floorDb, sorted[sorted.size() / 2] + aboveRoomDb);
        return;
    }
    if (state_ == Waiting) {
        loudRun_ = db >= threshold_ ? loudRun_ + 1 : 0;
        if (loudRun_ >= onsetWindows) {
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
    if (double(quietRun_) / 100.0 >= endSilence ||
        double(windows_ - speechStart_) / 100.0 >= maxSpeech)
        state_ = Done;
}

}  // namespace studio
