// The floor of key-to-sound latency: the least a wxWidgets program can do through our audio layer.
// One window; any key but Escape plays a sound that was read before the first key, as a stream of
// the audio layer, the way Pindle plays its sounds, on a device opened on Pindle's road (PipeWire
// or PulseAudio through our own connection, else SDL's usual driver) with Pindle's sizes, or with
// CHUNK_FRAMES for PipeWire's quantum and SDL's mixer on every road it takes. SDL_AUDIODRIVER keeps
// it on SDL's road, as it does Pindle. With FLOOR_SAMPLE=NAME a key plays the sample NAME from the
// PulseAudio server's own sample cache instead (pactl upload-sample put it there): the fastest a
// sound server offers, its sound on the server before the key.
// Usage: floor_app SOUND.ogg [CHUNK_FRAMES]
#include <SDL_mixer.h>
#include <pulse/pulseaudio.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "audio/audio.h"
#include "data/files.h"
#include "data/limits.h"

namespace {

// Mixed buffers that came more than twice a buffer's length after the one before: the thread that
// fills the stream was late. Beside the gaps in the recording, it tells whether a gap was ours or
// the server's. Said when Escape ends the program.
std::atomic<int> late{0};
std::atomic<long long> lastMix{0};
long long bufferNs = 0;
void noteMix(int, void*, int, void*) {
    const long long now = std::chrono::steady_clock::now().time_since_epoch().count();
    const long long before = lastMix.exchange(now);
    if (before && now - before > 2 * bufferNs) ++late;
}

// A connection of its own to the server, for its sample cache.
class SampleCache {
  public:
    explicit SampleCache(std::string name)
        : name_(std::move(name)), loop_(pa_threaded_mainloop_new()) {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "floor sample cache");
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(loop_);
        for (int i = 0; i < 5000; ++i) {
            pa_threaded_mainloop_lock(loop_);
            const pa_context_state_t state = pa_context_get_state(context_);
            pa_threaded_mainloop_unlock(loop_);
            if (state == PA_CONTEXT_READY) return;
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            wxMilliSleep(1);
        }
        throw std::runtime_error("no PulseAudio server for the sample cache");
    }
    ~SampleCache() {
        pa_threaded_mainloop_lock(loop_);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    void play() {
        pa_threaded_mainloop_lock(loop_);
        if (pa_operation* op = pa_context_play_sample(context_, name_.c_str(), nullptr,
                                                      PA_VOLUME_NORM, nullptr, nullptr))
            pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop_);
    }

  private:
    std::string name_;
    pa_threaded_mainloop* loop_;
    pa_context* context_ = nullptr;
};

class FloorFrame : public wxFrame {
  public:
    FloorFrame(pindle::audio::Stream& sound, SampleCache* cache)
        : wxFrame(nullptr, wxID_ANY, "Latency floor"), sound_(sound), cache_(cache) {
        auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        panel->Bind(wxEVT_KEY_DOWN, &FloorFrame::onKey, this);
        panel->SetFocus();
        Show();
        Maximize();
    }

  private:
    void onKey(wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            Destroy();
            return;
        }
        if (cache_) {
            cache_->play();
            return;
        }
        sound_.stop();
        sound_.start();
    }
    pindle::audio::Stream& sound_;
    SampleCache* cache_;
};

class FloorApp : public wxApp {
  public:
    bool OnInit() override {
        if (argc < 2) {
            std::cerr << "usage: floor_app SOUND.ogg [CHUNK_FRAMES]\n";
            return false;
        }
        // Pindle's buffers, unless one size is given for every road.
        const int chunk =
            argc > 2 ? std::atoi(argv[2].c_str()) : pindle::audio::AudioOutput::pipewireQuantum;
        const int usual = argc > 2 ? chunk : pindle::audio::AudioOutput::usualChunkFrames;
        try {
            // Pindle's road to the sound server.
            audio_ = std::make_unique<pindle::audio::AudioOutput>(
                chunk, pindle::audio::AudioOutput::Road::serverProtocol, usual);
            if (!audio_->note().empty()) std::cerr << "floor_app: " << audio_->note() << '\n';
        } catch (const std::exception& e) {
            std::cerr << "floor_app: " << e.what() << '\n';
            return false;
        }
        // Which road the device took, for the benchmark's log.
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        std::cerr << "floor_app: " << audio_->road();
        if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
            std::cerr << ", " << usual << " frames";
            bufferNs = usual * 1'000'000'000LL / frequency;
            Mix_RegisterEffect(MIX_CHANNEL_POST, noteMix, nullptr, nullptr);
        }
        std::cerr << '\n';
        try {
            sound_ = std::make_unique<pindle::audio::Stream>(
                argv[1].ToStdString(),
                pindle::data::readFile(argv[1].ToStdString(), pindle::data::limits::entryBytes));
        } catch (const std::exception& e) {
            std::cerr << "floor_app: " << e.what() << '\n';
            return false;
        }
        if (const char* sample = std::getenv("FLOOR_SAMPLE"); sample && *sample) {
            try {
                cache_ = std::make_unique<SampleCache>(sample);
            } catch (const std::exception& e) {
                std::cerr << "floor_app: " << e.what() << '\n';
                return false;
            }
            std::cerr << "floor_app: the sample " << sample << " from PulseAudio's sample cache\n";
        }
        new FloorFrame(*sound_, cache_.get());
        return true;
    }
    int OnExit() override {
        if (bufferNs) std::cerr << "floor_app: " << late << " late buffers\n";
        cache_.reset();
        sound_.reset();
        audio_.reset();
        return 0;
    }

  private:
    std::unique_ptr<pindle::audio::AudioOutput> audio_;
    std::unique_ptr<pindle::audio::Stream> sound_;
    std::unique_ptr<SampleCache> cache_;
};

}  // namespace

wxIMPLEMENT_APP(FloorApp);
