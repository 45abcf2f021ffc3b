// Times onKeyPress in the real window on the default data set, and the delay from a key event to
// the first mixed audio buffer that holds its sound. Run in a data folder, under a display.
#include <SDL_mixer.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/picture_store.h"
#include "media/picture_cache.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/startup.h"
#include "startup/state.h"
#include "startup/toolkit.h"

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<Clock::rep> firstSound{0};
std::atomic<bool> armed{false};

// Runs on the mixer's thread after each buffer is mixed: the first buffer with a sample above
// silence after the key event marks when the sound reached the device.
void postMix(void*, Uint8* stream, int len) {
    if (!armed.load()) return;
    auto* samples = reinterpret_cast<const Sint16*>(stream);
    for (int i = 0; i < len / 2; ++i) {
        if (samples[i] > 64 || samples[i] < -64) {
            firstSound = Clock::now().time_since_epoch().count();
            armed = false;
            return;
        }
    }
}

void pump() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    double median, p99;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
    };
    return {at(0.5), at(0.99)};
}

void press(vantor::Mywin& win, int code) {
    wxKeyEvent ev(wxEVT_KEY_DOWN);
    // wx leaves the keysym and the hardware key code unset; none stands for a key whose code is
    // taken as it is.
    ev.m_rawCode = ev.m_rawFlags = 0;
    ev.m_keyCode = code;
    ev.SetEventObject(win.panel);
    win.panel->GetEventHandler()->ProcessEvent(ev);
}

double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// `setup` runs untimed before each press, to put `last` where the case needs it. The CPU time of
// the GUI thread is reported beside the wall time: it holds still when the machine is busy.
void timeCase(vantor::Mywin& win, const char* name, int presses, const std::function<void()>& setup,
              const std::vector<int>& codes) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < presses; ++i) {
        setup();
        pump();
        auto start = Clock::now();
        double cpuStart = threadCpuMs();
        press(win, codes[static_cast<size_t>(i) % codes.size()]);
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(ms(Clock::now() - start));
        pump();
    }
    Stats s = stats(wall);
    Stats c = stats(cpu);
    std::printf("%-34s median %7.3f ms   p99 %7.3f ms   (cpu median %6.3f ms, n=%d)\n", name,
                s.median, s.p99, c.median, presses);
}

// False when no press was heard at all: the benchmark is broken, whatever the machine's load.
bool latency(vantor::Mywin& win, int presses) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    Mix_SetPostMix(postMix, nullptr);
    std::vector<double> t;
    for (int i = 0; i < presses; ++i) {
        Mix_HaltMusic();
        vantor::last = {"", 0};
        // Let a silent buffer or two pass so the measurement starts from silence.
        auto quiet = Clock::now();
        while (Clock::now() - quiet < std::chrono::milliseconds(30)) pump();
        firstSound = 0;
        auto start = Clock::now();
        armed = true;
        press(win, 'A');
        while (firstSound.load() == 0 && Clock::now() - start < std::chrono::seconds(1)) pump();
        if (firstSound.load() == 0) continue;
        t.push_back(ms(Clock::duration(firstSound.load()) - start.time_since_epoch()));
    }
    Mix_SetPostMix(nullptr, nullptr);
    if (t.empty()) {
        std::fprintf(stderr, "key_bench: no sound from any of %d presses of A\n", presses);
        return false;
    }
    Stats s = stats(t);
    // Sound leaves the mixer one device buffer after it is mixed; SDL asks for chunks of that size.
    // SDL's usual driver (here its dummy one) has the larger buffer.
    const double bufferMs = pindle::audio::AudioOutput::usualChunkFrames * 1000.0 / frequency;
    std::printf(
        "%-34s median %7.3f ms   p99 %7.3f ms   (n=%zu, mixed; + %.1f ms device buffer = "
        "%.1f ms median)\n",
        "key to first mixed buffer", s.median, s.p99, t.size(), bufferMs, s.median + bufferMs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 500;
    if (presses < 1) {
        std::cerr << "usage: key_bench [PRESSES]   (at least 1)\n";
        return 2;
    }
    std::optional<vantor::ToolkitSession> toolkit;
    try {
        vantor::init();
        vantor::zf = std::make_unique<pindle::data::ZipArchive>(
            pindle::data::ZipArchive::openFile("sounds.dat"));
        vantor::imgs = pindle::data::decodePictureStore(
            pindle::data::readFile("imgs.dat", pindle::data::limits::pictureStoreBytes),
            "imgs.dat");
        vantor::makeResourceFolder();
        toolkit.emplace();
    } catch (const std::exception& e) {
        std::cerr << "key_bench: " << e.what() << '\n';
        return 1;
    }
    auto* win = new vantor::Mywin(nullptr, "Pindle. By Quorvane.");
    for (int i = 0; i < 50; ++i) pump();

    // The digit's two lines are part of its cost, but not of this report.
    std::ostringstream digitLines;
    std::streambuf* out = std::cout.rdbuf(digitLines.rdbuf());
    auto fresh = [] { vantor::last = {"", 0}; };
    auto spokenA = [] { vantor::last = {"a", 1}; };
    auto nothing = [] {};
    timeCase(*win, "letter, spoken by its name", presses, fresh, {'A'});
    timeCase(*win, "same letter again (its word)", presses, spokenA, {'A'});
    // A to Z in turn with no picture kept: every press decodes its picture, as the first press of
    // each letter does (and every press, where the pictures are too many for the cache).
    std::vector<int> alphabet;
    for (int c = 'A'; c <= 'Z'; ++c) alphabet.push_back(c);
    auto forgetPictures = [win] {
        vantor::last = {"", 0};
        win->shownPictures = std::make_unique<vantor::PictureCache>();
    };
    timeCase(*win, "letter, its picture decoded", presses, forgetPictures, alphabet);
    // Digits in turn, as a child presses them: each press paints a new colour.
    timeCase(*win, "digit", presses, fresh, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    timeCase(*win, "key with a name (space)", presses, nothing, {WXK_SPACE});
    timeCase(*win, "passed-on key (insert)", presses, nothing, {WXK_INSERT});
    const bool heard = latency(*win, presses);
    std::cout.rdbuf(out);

    win->Destroy();
    pump();
    return heard ? 0 : 1;
}
