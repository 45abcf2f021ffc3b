// Our audio layer: one output device, on PipeWire's road, PulseAudio's or SDL2_mixer's (picked
// once, in audio.cpp), and the streams that play on it one at a time.
#pragma once

#include <SDL_mixer.h>

#include <chrono>
#include <memory>
#include <string>

namespace pindle::audio {

// The default output device, open from the object's start to the end of the process: nothing
// closes it, as closing waits for the sound server, for good when the server is stopped.
class PulseConnection;
class PulseSound;
class PipeWireConnection;
class PipeWireSound;

class AudioOutput {
  public:
    // 256 sample frames is about 6 ms at 44.1 kHz: the mixer's buffer is the largest part of the
    // delay between a key and its sound, and a toddler hears anything much longer as lag.
    static constexpr int chunkFrames = 256;
    // On SDL's usual driver (ALSA, or PulseAudio when SDL_AUDIODRIVER chose it) the stream is held
    // to one chunk: with both cores busy (stress-ng --cpu 2) 256 and 512 frames broke up within a
    // minute on PulseAudio, 1024 did not (bench/RESULTS.md).
    static constexpr int usualChunkFrames = 1024;
    // On PipeWire's own road, the quantum the graph is asked for, in frames at 48 kHz: 2.7 ms a
    // cycle. The graph runs every stream at the smallest any asks for: 64 frames was as free of
    // gaps with both cores busy, but wakes the whole desktop's sound twice as often for about 2 ms
    // less (bench/RESULTS.md).
    static constexpr int pipewireQuantum = 128;

    // How the device reaches the desktop's sound server.
    enum class Road {
        sdlChoice,  // the driver SDL picks (on PipeWire, its PulseAudio client via pipewire-pulse)
        // Where nobody chose a driver (SDL_AUDIODRIVER), the server's own protocol. Where PipeWire
        // plays the desktop's sound, a PipeWire connection of our own: one stream, running from
        // the start, on a quantum of `frames` (SDL's PipeWire driver and pipewire-pulse hold a
        // stream a buffer or more ahead of what it plays). Else a PulseAudio server, through a
        // connection of our own on which sounds play on a few streams kept ready, which the
        // server holds ahead of what it plays (SDL's PulseAudio driver keeps the server one
        // buffer ahead, and a busy server ran dry below 1024 frames). Anywhere else, or when
        // neither opens (then note() says why ours did not), SDL's choice.
        serverProtocol,
    };

    // throws "cannot open the audio output: <reason>"; another size is for measuring only.
    // `frames`: the quantum on PipeWire's own road, else the mixer's chunk on SDL's driver.
    explicit AudioOutput(int frames = chunkFrames, Road road = Road::sdlChoice,
                         int usualFrames = 0);  // on SDL's usual driver; 0: `frames`
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Why the road asked for was not taken, when it failed; empty otherwise.
    const std::string& note() const { return note_; }
    // The road the device is on, in a few words: "PipeWire, a stream of our own at 128/48000".
    std::string road() const;

    // Call before a stream starts. When the device was lost (the sound server died or restarted:
    // SDL's device-removed event, or on our own roads the connection's end) it is opened
    // again, on the road and with the sizes first asked for; until that succeeds the mixer plays on
    // SDL's dummy driver, silently, and a call at least a second after the last try tries again.
    // On PulseAudio's road (and where its server did not answer at the start) a connection tries
    // in the background instead, and the first call after it is ready plays on it: no call waits
    // for the server. Returns one line to show when the loss (or a server that stalls or refuses
    // a sound) is first noticed, else empty. Streams made before a reopening are to be released.
    std::string reopenIfLost();

  private:
    std::string reopenOnPulseAudio();
    std::string note_;
    int frames_;
    Road road_;
    int usualFrames_;
    bool standIn_ = false;                         // on the dummy driver: the real device is gone
    std::chrono::steady_clock::time_point tried_;  // the last try to open it again
    // On our own roads: the connection. Streams share it, so one made before a reopening still
    // ends on the connection it started on.
    std::shared_ptr<PulseConnection> pulse_;
    std::shared_ptr<PulseConnection>
        pending_;  // trying to reach a server, while the stand-in plays
    std::shared_ptr<PipeWireConnection> pipewire_;
};

struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};

// A stream that reads a sound file while it plays; the file must stay readable until it is
// released. Or a stream of the file's bytes, which it keeps: it starts without the file.
class Stream {
  public:
    explicit Stream(const std::string& path);            // throws "cannot play <path>: <reason>"
    Stream(const std::string& path, std::string bytes);  // `path` names it in errors
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    const std::string& path() const { return path_; }
    // 1.0 is full volume.
    void setVolume(double v);
    int volume() const { return volume_; }  // on the mixer's scale, 0 to MIX_MAX_VOLUME
    void start();  // returns at once; the sound plays on in the mixer's thread
    void stop();   // stops this stream if it is the one playing
    bool playing() const;

  private:
    std::string bytes_;  // what music_, pulse_ or pipewire_ reads, when it plays from memory:
                         // released after it
    std::unique_ptr<Mix_Music, MusicFree> music_;
    std::unique_ptr<PulseSound> pulse_;        // on PulseAudio's road, in place of music_
    std::unique_ptr<PipeWireSound> pipewire_;  // on PipeWire's
    std::string path_;
    int volume_ = MIX_MAX_VOLUME;
};

}  // namespace pindle::audio
