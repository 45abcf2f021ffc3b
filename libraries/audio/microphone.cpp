#include "audio/microphone.h"

#include <stdexcept>
#include <string>

#include "audio/quiet_stderr.h"

namespace pindle::audio {

Microphone::Microphone() {
    QuietStderr quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("no microphone: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // About 23 ms a block: the level meter moves smoothly and a stop is heard at once.
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No callback: the samples wait in SDL's queue until take() collects them.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no microphone: " + reason);
    }
}

Microphone::~Microphone() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Microphone::listen(bool on) {
    SDL_PauseAudioDevice(device_, on ? 0 : 1);
    if (!on) SDL_ClearQueuedAudio(device_);
}

std::vector<float> Microphone::take() {
    std::vector<Sint16> raw(SDL_GetQueuedAudioSize(device_) / sizeof(Sint16));
    const Uint32 got = SDL_DequeueAudio(device_, raw.data(), Uint32(raw.size() * sizeof(Sint16)));
    raw.resize(got / sizeof(Sint16));
    std::vector<float> samples(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) samples[i] = float(raw[i]) / 32768.0f;
    return samples;
}

}  // namespace pindle::audio
