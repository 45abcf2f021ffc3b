#include "audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/quiet_stderr.h"

namespace vantor {

namespace {

std::string sdlError() { return SDL_GetError(); }

// The Vorbis decoder's codes ("ov_time_seek: OV_EINVAL") mean nothing to a parent.
std::string playError() {
    std::string reason = Mix_GetError();
    if (reason.find("OV_") != std::string::npos) return "damaged Ogg Vorbis data";
    return reason;
}

// The mixer plays one music at a time and cannot say which; we remember the one we started.
Mix_Music* started = nullptr;

}  // namespace

AudioOutput::AudioOutput(int frames) {
    QuietStderr quiet;
    // SDL would turn SIGINT and SIGTERM into events that nobody reads here, and Pindle would no
    // longer stop on Ctrl+C or kill.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error("cannot open the audio output: " + sdlError());
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, frames) != 0) {
        std::string reason = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("cannot open the audio output: " + reason);
    }
}

AudioOutput::~AudioOutput() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Stream::Stream(const std::string& path) : music_(Mix_LoadMUS(path.c_str())), path_(path) {
    if (!music_) throw std::runtime_error("cannot play " + path + ": " + playError());
}

void Stream::setVolume(double v) {
    volume_ = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME));
}

void Stream::start() {
    // The mixer has one music volume; it is set for each start, so it belongs to this stream.
    Mix_VolumeMusic(volume_);
    if (Mix_PlayMusic(music_.get(), 1) != 0)
        throw std::runtime_error("cannot play " + path_ + ": " + playError());
    started = music_.get();
}

void Stream::stop() {
    if (playing()) Mix_HaltMusic();
}

bool Stream::playing() const { return started == music_.get() && Mix_PlayingMusic(); }

Stream::~Stream() {
    if (started == music_.get()) started = nullptr;
}

}  // namespace vantor
