// The floor of key-to-sound latency: the least a wxWidgets + SDL2_mixer program can do. One window;
// any key but Escape plays a sound that was loaded before the first key, the way Pindle plays its
// sounds (a music stream), on a device opened the way Pindle opens it.
// Usage: floor_app SOUND.ogg [CHUNK_FRAMES]
#include <SDL.h>
#include <SDL_mixer.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "audio/audio.h"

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

struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};

class FloorFrame : public wxFrame {
  public:
    explicit FloorFrame(Mix_Music* music)
        : wxFrame(nullptr, wxID_ANY, "Latency floor"), music_(music) {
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
        Mix_PlayMusic(music_, 1);
    }
    Mix_Music* music_;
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
            argc > 2 ? std::atoi(argv[2].c_str()) : pindle::audio::AudioOutput::chunkFrames;
        const int usual = argc > 2 ? chunk : pindle::audio::AudioOutput::usualChunkFrames;
        try {
            // Pindle's road to the sound server.
            audio_ = std::make_unique<pindle::audio::AudioOutput>(
                chunk, pindle::audio::AudioOutput::Road::pipewireFirst, usual);
            if (!audio_->note().empty()) std::cerr << "floor_app: " << audio_->note() << '\n';
        } catch (const std::exception& e) {
            std::cerr << "floor_app: " << e.what() << '\n';
            return false;
        }
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        // Which road the device took, for the benchmark's log.
        const bool own = std::string(SDL_GetCurrentAudioDriver()) == "pipewire";
        std::cerr << "floor_app: " << SDL_GetCurrentAudioDriver() << ", " << frequency << " Hz, "
                  << (own ? chunk : usual) << " frames\n";
        bufferNs = (own ? chunk : usual) * 1'000'000'000LL / frequency;
        Mix_RegisterEffect(MIX_CHANNEL_POST, noteMix, nullptr, nullptr);
        music_.reset(Mix_LoadMUS(argv[1].c_str()));
        if (!music_) {
            std::cerr << "floor_app: cannot load " << argv[1] << ": " << Mix_GetError() << '\n';
            return false;
        }
        new FloorFrame(music_.get());
        return true;
    }
    int OnExit() override {
        std::cerr << "floor_app: " << late << " late buffers\n";
        music_.reset();
        audio_.reset();
        return 0;
    }

  private:
    std::unique_ptr<pindle::audio::AudioOutput> audio_;
    std::unique_ptr<Mix_Music, MusicFree> music_;
};

}  // namespace

wxIMPLEMENT_APP(FloorApp);
