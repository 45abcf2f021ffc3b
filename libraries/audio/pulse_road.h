// PulseAudio through a connection of our own: each sound is a stream of its own, written to the
// server as a whole (or a quarter of a second ahead) as soon as it starts, so that nothing on this
// side has to keep up with the server for it to play whole. The library's own header.
#pragma once

#include <chrono>
#include <memory>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace pindle::audio {

// A connection to the PulseAudio server the desktop's clients reach (PULSE_SERVER, else the user's
// runtime folder), on a libpulse thread of its own. Nothing it does waits for the server, except
// the constructor, and that no longer than it is told: a stopped server holds nothing up.
class PulseConnection {
  public:
    // throws the reason when no server is ready within `wait`
    explicit PulseConnection(std::chrono::milliseconds wait);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // The server went away (it died or restarted): sounds no longer reach it.
    bool lost() const;

  private:
    friend class PulseSound;
    struct Free {
        void operator()(pa_threaded_mainloop* m) const;
    };
    void close();
    std::unique_ptr<pa_threaded_mainloop, Free> loop_;
    pa_context* context_ = nullptr;  // ours; unreferenced before the loop is freed
    // Silence, played for as long as the connection lives: a sink that nothing plays on is
    // suspended after a few seconds, and waking it would cost the next key its promptness.
    pa_stream* awake_ = nullptr;
};

// One Ogg Vorbis sound as a stream on the server, from bytes that outlive it.
class PulseSound {
  public:
    // throws the reason when the bytes are no Ogg Vorbis
    PulseSound(std::shared_ptr<PulseConnection> connection, const std::string& bytes);
    ~PulseSound();
    PulseSound(const PulseSound&) = delete;
    PulseSound& operator=(const PulseSound&) = delete;

    void start(double volume);  // 0 to 1, linear, as the mixer's volume
    void stop();
    bool playing() const;

    struct Decoder;

  private:
    void end();                                    // the stream is taken off the server, at once
    std::shared_ptr<PulseConnection> connection_;  // alive while a stream of it is
    std::unique_ptr<Decoder> decoder_;
    pa_stream* stream_ = nullptr;
};

}  // namespace pindle::audio
