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
    // No callback: the samples wait in SDL's queue until take() collects them. The rate and the
    // format are ours (SDL converts to them); the channels are the device's, mixed down here.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no microphone: " + reason);
    }
    if (have.freq != want.freq || have.format != want.format || have.channels == 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no microphone: the capture device gives " +
                                 std::to_string(have.freq) + " Hz, " +
                                 std::to_string(int(have.channels)) + " channels in format " +
                                 std::to_string(int(have.format)));
    }
    channels_ = have.channels;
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
    // Whole frames only: the rest waits for the next call.
    const size_t frame = channels_ * sizeof(Sint16);
    std::vector<Sint16> raw(SDL_GetQueuedAudioSize(device_) / frame * channels_);
    const Uint32 got = SDL_DequeueAudio(device_, raw.data(), Uint32(raw.size() * sizeof(Sint16)));
    raw.resize(got / sizeof(Sint16));
    // One sample a frame: the mean of its channels.
    std::vector<float> samples(raw.size() / channels_);
    for (size_t i = 0; i < samples.size(); ++i) {
        float sum = 0;
        for (size_t c = 0; c < channels_; ++c) sum += float(raw[i * channels_ + c]);
        samples[i] = sum / float(channels_) / 32768.0f;
    }
    return samples;
}

}  // namespace pindle::audio
