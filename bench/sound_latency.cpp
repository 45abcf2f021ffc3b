// Key to sound, measured from outside the program: records a PulseAudio (or pipewire-pulse) sink's
// monitor with a 64-frame (1.5 ms) fragment, types keys with XTest into the focused window, and
// times each key to the arrival of the first recorded block that holds an audible sample. Also
// finds gaps in a recorded continuous tone (underruns: the server fills a starved stream with
// silence).
//
//   sound_latency keys LABEL once|twice COUNT KEY[,KEY...]
//       COUNT measured keys, the KEY list in turn, after one unmeasured key. Before each key the
//       monitor has been silent for half a second. "twice": each key is typed once unmeasured first
//       (Pindle's same letter again). Prints a table row: LABEL, median, p90, their ratio, keys
//       heard, keys unheard. With $SOUND_LATENCY_OUT set, also appends the figures to the file
//       LABEL in that folder.
//   sound_latency summary DIR LABEL...
//       one row for each LABEL from all the figures kept in DIR.
//   sound_latency warm KEY[,KEY...]
//       each KEY once, unmeasured, after half a second of silence.
//   sound_latency gaps SECONDS
//       records SECONDS, then reports the tone's length and every gap longer than 0.5 ms in it.
//   sound_latency gaps-in RAW_FILE
//       the same of another client's recording (raw 16-bit mono, 44.1 kHz).
//
// The source is $SOUND_LATENCY_SOURCE (default nul.monitor) on the default server.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int rate = 44100;
constexpr int blockFrames = 32;     // read size
constexpr int fragmentFrames = 64;  // what the server sends at a time
constexpr int audible = 100;        // about -50 dBFS; the null sink is exactly 0 when nothing plays

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Recorder {
  public:
    explicit Recorder(bool keep) : keep_(keep) {
        const char* source = std::getenv("SOUND_LATENCY_SOURCE");
        pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = fragmentFrames * pa_frame_size(&spec);
        int error = 0;
        pa_ = pa_simple_new(nullptr, "sound_latency", PA_STREAM_RECORD,
                            source ? source : "nul.monitor", "monitor", &spec, nullptr, &attr,
                            &error);
        if (!pa_) throw std::runtime_error(std::string("cannot record: ") + pa_strerror(error));
        thread_ = std::thread([this] { run(); });
    }
    ~Recorder() {
        stop_ = true;
        thread_.join();
        pa_simple_free(pa_);
    }

    Clock::time_point lastLoud() const {
        return Clock::time_point(Clock::duration(lastLoud_.load()));
    }
    // From now on, the arrival of the first audible block is noted.
    void arm() {
        first_ = 0;
        armedAt_ = Clock::now().time_since_epoch().count();
    }
    bool heard() const { return first_.load() != 0; }
    Clock::time_point firstLoud() const {
        return Clock::time_point(Clock::duration(first_.load()));
    }
    std::vector<int16_t> samples() {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_;
    }

  private:
    void run() {
        // Real-time where the machine allows it, as the sound server's own threads are: the time
        // a block waits for this thread to be scheduled is not the program's. The figures are
        // taken as they come where it does not.
        sched_param fifo{};
        fifo.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo);
        int16_t block[blockFrames];
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(pa_, block, sizeof block, &error) < 0) {
                std::fprintf(stderr, "sound_latency: read: %s\n", pa_strerror(error));
                std::exit(1);
            }
            const auto now = Clock::now().time_since_epoch().count();
            bool loud = false;
            for (int16_t s : block) loud = loud || std::abs(static_cast<int>(s)) > audible;
            if (loud) {
                lastLoud_ = now;
                if (first_.load() == 0 && armedAt_.load() != 0 && now > armedAt_.load())
                    first_ = now;
            }
            if (keep_) {
                std::lock_guard<std::mutex> lock(mutex_);
                samples_.insert(samples_.end(), block, block + blockFrames);
            }
        }
    }

    bool keep_;
    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<Clock::rep> lastLoud_{Clock::now().time_since_epoch().count()};
    std::atomic<Clock::rep> armedAt_{0};
    std::atomic<Clock::rep> first_{0};
    std::mutex mutex_;
    std::vector<int16_t> samples_;
};

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string k; std::getline(in, k, ',');) out.push_back(k);
    return out;
}

class Keyboard {
  public:
    Keyboard() : d_(XOpenDisplay(nullptr)) {
        if (!d_) throw std::runtime_error("cannot open the display");
    }
    ~Keyboard() { XCloseDisplay(d_); }
    KeyCode code(const std::string& name) {
        KeySym sym = XStringToKeysym(name.c_str());
        KeyCode c = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
        if (!c) throw std::runtime_error("no key code for " + name);
        return c;
    }
    void down(KeyCode c) {
        XTestFakeKeyEvent(d_, c, True, CurrentTime);
        XFlush(d_);
    }
    void up(KeyCode c) {
        XTestFakeKeyEvent(d_, c, False, CurrentTime);
        XFlush(d_);
    }

  private:
    Display* d_;
};

// Waits until the monitor has been silent for half a second; false after 15 s of sound.
bool waitForSilence(const Recorder& r) {
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
        if (Clock::now() - r.lastLoud() >= 500ms) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(q * v.size()));
    return v[std::clamp<size_t>(i, 1, v.size()) - 1];
}

// Appends one figure a line to the file `label` in $SOUND_LATENCY_OUT, when set, so that rounds
// of the same case can be summed up by `summary`.
void keep(const std::string& label, const std::vector<double>& t) {
    const char* dir = std::getenv("SOUND_LATENCY_OUT");
    if (!dir) return;
    std::ofstream out(std::string(dir) + "/" + label, std::ios::app);
    for (double x : t) out << x << '\n';
}

void report(const std::string& label, const std::vector<double>& t, int missed) {
    const double median = quantile(t, 0.5), p90 = quantile(t, 0.9);
    std::printf("| %-36s | %6.1f ms | %6.1f ms | %4.2f | %3zu | %d |\n", label.c_str(), median, p90,
                p90 / median, t.size(), missed);
    std::fflush(stdout);
}

int keys(const std::string& label, bool twice, int count, const std::vector<std::string>& names) {
    Recorder rec(false);
    Keyboard kb;
    std::vector<double> t;
    int missed = 0;
    // One unmeasured key first: a program's first key loads what it keeps for the next ones.
    if (!waitForSilence(rec)) throw std::runtime_error("the sound never stops");
    const KeyCode warm = kb.code(names.back());
    kb.down(warm);
    kb.up(warm);
    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < count; ++i) {
        const KeyCode c = kb.code(names[static_cast<size_t>(i) % names.size()]);
        if (twice) {
            if (!waitForSilence(rec)) throw std::runtime_error("the sound never stops");
            kb.down(c);
            kb.up(c);
            std::this_thread::sleep_for(100ms);
        }
        if (!waitForSilence(rec)) throw std::runtime_error("the sound never stops");
        rec.arm();
        const auto start = Clock::now();
        kb.down(c);
        std::this_thread::sleep_for(20ms);
        kb.up(c);
        while (!rec.heard() && Clock::now() - start < 3s) std::this_thread::sleep_for(1ms);
        if (!rec.heard()) {
            ++missed;
            continue;
        }
        t.push_back(ms(rec.firstLoud() - start));
    }
    keep(label, t);
    if (t.empty()) {
        std::printf("%s: no sound heard for any of %d keys\n", label.c_str(), count);
        return 1;
    }
    report(label, t, missed);
    return 0;
}

// Each key once, unmeasured, with the monitor silent before it.
int warm(const std::vector<std::string>& names) {
    Recorder rec(false);
    Keyboard kb;
    for (const std::string& name : names) {
        if (!waitForSilence(rec)) throw std::runtime_error("the sound never stops");
        const KeyCode c = kb.code(name);
        kb.down(c);
        kb.up(c);
        std::this_thread::sleep_for(100ms);
    }
    waitForSilence(rec);
    return 0;
}

// The rounds of each case kept in `dir`, one row each, in the order given.
int summary(const std::string& dir, const std::vector<std::string>& labels) {
    std::printf(
        "| case | median | p90 | p90/median | keys | silent |\n|---|---|---|---|---|---|\n");
    for (const std::string& label : labels) {
        std::ifstream in(dir + "/" + label);
        std::vector<double> t;
        for (double x; in >> x;) t.push_back(x);
        if (t.empty()) {
            std::printf("| %-36s | no figures |\n", label.c_str());
            continue;
        }
        report(label, t, 0);
    }
    return 0;
}

// A starved stream plays silence: a stretch of 0.5 ms (a half period of a 1 kHz tone always
// holds a peak) far below the tone's level is a gap.
int reportGaps(const std::vector<int16_t>& s) {
    auto loud = [&](size_t i) { return std::abs(static_cast<int>(s[i])) > audible; };
    size_t begin = 0, end = s.size();
    while (begin < end && !loud(begin)) ++begin;
    while (end > begin && !loud(end - 1)) --end;
    if (end - begin < static_cast<size_t>(rate)) {
        std::printf("tone: less than a second recorded\n");
        return 1;
    }
    int peak = 0;
    for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    constexpr size_t window = 24;
    int count = 0;
    double total = 0;
    size_t gapStart = 0;
    bool inGap = false;
    for (size_t i = begin; i + window <= end; i += window) {
        int m = 0;
        for (size_t j = i; j < i + window; ++j) m = std::max(m, std::abs(static_cast<int>(s[j])));
        const bool quiet = m < peak / 4;
        if (quiet && !inGap) gapStart = i;
        if (!quiet && inGap) {
            ++count;
            const double len = (i - gapStart) * 1000.0 / rate;
            total += len;
            std::printf("  gap at %.3f s, %.1f ms\n", (gapStart - begin) / double(rate), len);
        }
        inGap = quiet;
    }
    std::printf("tone %.1f s, peak %d: %d gaps, %.1f ms in all\n", (end - begin) / double(rate),
                peak, count, total);
    return 0;
}

int gaps(double seconds) {
    Recorder rec(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return reportGaps(rec.samples());
}

// The same of a recording made by another client: raw 16-bit mono at 44.1 kHz.
int gapsIn(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::vector<int16_t> s;
    for (int16_t x; in.read(reinterpret_cast<char*>(&x), sizeof x);) s.push_back(x);
    return reportGaps(s);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "keys" && argc == 6)
            return keys(argv[2], std::string(argv[3]) == "twice", std::atoi(argv[4]),
                        split(argv[5]));
        if (mode == "warm" && argc == 3) return warm(split(argv[2]));
        if (mode == "gaps" && argc == 3) return gaps(std::atof(argv[2]));
        if (mode == "gaps-in" && argc == 3) return gapsIn(argv[2]);
        if (mode == "summary" && argc > 2)
            return summary(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        std::fprintf(stderr,
                     "usage: sound_latency keys LABEL once|twice COUNT KEY[,KEY...]\n"
                     "       sound_latency warm KEY[,KEY...]\n"
                     "       sound_latency gaps SECONDS\n"
                     "       sound_latency gaps-in RAW_FILE\n"
                     "       sound_latency summary DIR LABEL...\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_latency: %s\n", e.what());
        return 1;
    }
}
