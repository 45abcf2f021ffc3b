#include "convert/voice.h"

#include <algorithm>
#include <cmath>

namespace pindle::convert::voice {

namespace {

// A stretch as loud as a voice but this far below the loudest part is a breath or a sigh.
constexpr double belowLoudestDb = 20;
// The room is measured this far from the loudest of the voice (what is this close to its loudest
// window), over enough windows.
constexpr double awaySeconds = 0.2;
constexpr double coreDb = 12;
constexpr std::size_t minRoomWindows = 3;
// Short loud stretches this close to the voice are still the word: the burst of the "b" in "bee"
// before its vowel, the "t" of "cat" after its closure. A click on Record, a breath after the
// word, come earlier or later.
constexpr double leadingGapSeconds = 0.1;
constexpr double trailingGapSeconds = 0.15;
// The edges: the voice rises out of the room and fades back into it below the threshold (an "f"
// or an "s" stays there for a while). They are followed while louder than the room by this much,
// for at most so long.
constexpr double edgeAboveRoomDb = 4;
constexpr double leadInSeconds = 0.15;
constexpr double fadeOutSeconds = 0.1;
// Kept after the last of it, so the fade out (convert's) does not take the end of the word.
constexpr double tailSeconds = 0.03;

}  // namespace

std::size_t windowSize(int rate) {
    return std::max<std::size_t>(1, std::size_t(double(rate) * windowSeconds));
}

double levelDb(const float* samples, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
    const double rms = n ? std::sqrt(sum / double(n)) : 0;
    return rms > 1e-5 ? 20 * std::log10(rms) : -100;
}

double roomOf(std::vector<double> roomLevels) {
    if (roomLevels.empty()) return -100;
    const auto mid = roomLevels.begin() + std::ptrdiff_t(roomLevels.size() / 2);
    std::nth_element(roomLevels.begin(), mid, roomLevels.end());
    return *mid;
}

double threshold(double roomDb) { return std::max(floorDb, roomDb + aboveRoomDb); }

Span find(const std::vector<float>& s, int rate) {
    const std::size_t size = windowSize(rate);
    std::vector<double> levels;
    for (std::size_t at = 0; at < s.size(); at += size)
        levels.push_back(levelDb(s.data() + at, std::min(size, s.size() - at)));
    if (levels.empty()) return {};
    const std::size_t n = levels.size();
    const auto windows = [](double seconds) {
        return std::size_t(std::lround(seconds / windowSeconds));
    };
    // The loudest the recording stays for as long as a voice lasts at least: a click or a knock
    // on the microphone is louder, and no measure of the voice.
    double loudest = *std::max_element(levels.begin(), levels.end());
    if (n >= onsetWindows) {
        loudest = -100;
        for (std::size_t w = 0; w + onsetWindows <= n; ++w)
            loudest = std::max(
                loudest, *std::min_element(levels.begin() + std::ptrdiff_t(w),
                                           levels.begin() + std::ptrdiff_t(w + onsetWindows)));
    }
    // The room is what is heard away from the loudest of the voice: the quietest fifth of it. A
    // file cut tight to its word has none, only the soft edges of the word (the "f" of "fish"),
    // which are the voice: there only silence is quiet.
    std::vector<double> away;
    for (std::size_t w = 0, lastCore = n; w < n; ++w) {
        if (levels[w] >= loudest - coreDb) lastCore = w;
        const bool afterCore = lastCore < n && w - lastCore <= windows(awaySeconds);
        bool beforeCore = false;
        for (std::size_t k = w; k < n && k <= w + windows(awaySeconds) && !beforeCore; ++k)
            beforeCore = levels[k] >= loudest - coreDb;
        if (!afterCore && !beforeCore) away.push_back(levels[w]);
    }
    std::sort(away.begin(), away.end());
    away.resize(away.size() / 5);
    const double room = away.size() >= minRoomWindows ? roomOf(away) : -100;
    // A recording that is loud throughout (a file cut to the voice, a long steady tone) has no
    // room in it: its loud part is what stands out of its quiet part.
    const double loud = std::max(floorDb, std::min(threshold(room), loudest - aboveRoomDb));

    // Runs of loud windows; a voice is a run long enough and near the loudest.
    std::size_t first = n, last = 0;
    for (std::size_t w = 0; w < n;) {
        if (levels[w] < loud) {
            ++w;
            continue;
        }
        std::size_t end = w;
        double peak = -100;
        while (end < n && levels[end] >= loud) peak = std::max(peak, levels[end++]);
        if (end - w >= onsetWindows && peak >= loudest - belowLoudestDb) {
            first = std::min(first, w);
            last = end;
        }
        w = end;
    }
    if (first >= last) return {};
    // Short loud stretches right before and after the voice.
    for (std::size_t w = first; w > 0 && w + windows(leadingGapSeconds) > first; --w)
        if (levels[w - 1] >= loud) first = w - 1;
    for (std::size_t w = last; w < n && w < last + windows(trailingGapSeconds); ++w)
        if (levels[w] >= loud) last = w + 1;

    // Near the room, one window of noise is as loud as one of a soft "f": the edges go by the
    // level of three windows together.
    const auto around = [&](std::size_t w) {
        const std::size_t a = w > 0 ? w - 1 : w, b = std::min(n - 1, w + 1);
        double power = 0;
        for (std::size_t i = a; i <= b; ++i) power += std::pow(10, levels[i] / 10);
        return 10 * std::log10(power / double(b - a + 1));
    };
    const double edge = std::min(loud, std::max(floorDb - 10, room + edgeAboveRoomDb));
    for (std::size_t k = 0; k < windows(leadInSeconds) && first > 0 && around(first - 1) >= edge;
         ++k)
        --first;
    for (std::size_t k = 0; k < windows(fadeOutSeconds) && last < n && around(last) >= edge; ++k)
        ++last;

    // The start: the first sample of the first window that stands out of the room on its own, so
    // the voice begins the moment the key goes down.
    std::size_t from = first * size;
    const std::size_t firstEnd = std::min(s.size(), from + size);
    const float edgeAmplitude = float(std::pow(10.0, edge / 20));
    while (from < firstEnd && std::fabs(s[from]) < edgeAmplitude) ++from;
    const std::size_t to =
        std::min(s.size(), last * size + std::size_t(double(rate) * tailSeconds));
    return {from, to};
}

}  // namespace pindle::convert::voice
