// The default microphone, through SDL's capture device: one channel of samples at `rate` as they
// arrive, whatever channels the device has.
#pragma once

#include <SDL.h>

#include <vector>

namespace pindle::audio {

class Microphone {
  public:
    static constexpr int rate = 44100;

    // Opens the default capture device, not yet listening. Throws "no microphone: <reason>".
    Microphone();
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    void listen(bool on);
    // What arrived since the last call, full scale being 1.0.
    std::vector<float> take();

  private:
    SDL_AudioDeviceID device_ = 0;
    size_t channels_ = 1;  // as the device gives them
};

}  // namespace pindle::audio
