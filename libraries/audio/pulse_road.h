// PulseAudio through a connection of our own: a few streams, made ready on the server ahead of the
// keys and kept, each sound written to one of them as a whole (or a quarter of a second ahead) as
// soon as it starts, so that nothing on this side has to keep up with the server for it to play
// whole. The library's own header.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_sample_spec;

namespace pindle::audio {

// A connection to the PulseAudio server the desktop's clients reach (PULSE_SERVER, else the user's
// runtime folder), on a libpulse thread of its own. Nothing it does waits for the server: it
// connects in the background, and until it is first ready it tries again a second after each
// failed try, so a server that is stopped, hung or not there yet holds nothing up.
class PulseConnection {
  public:
    PulseConnection();  // throws the reason when libpulse cannot start
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    enum class State {
        connecting,  // a try is under way: the server has not answered yet
        refused,     // the last try failed (no server there, or it said no); another follows
        ready,
        lost,  // the server went away after it was ready: sounds no longer reach it
    };
    State state() const;
    // Waits at most `wait` for the first try to end, and says how it ended.
    State waitForAnswer(std::chrono::milliseconds wait) const;

    // Call at each key: one line the first time the server is seen stalling (a question it has
    // not answered for a second) or refusing a stream, else empty.
    std::string trouble();

    struct Voice;

  private:
    friend class PulseSound;
    struct Free {
        void operator()(pa_threaded_mainloop* m) const;
    };
    void connect();
    void close();
    void onContextState();
    void ask();  // a question the server answers at once, while none is waiting
    // The stream for sounds of `spec`; none when the server has not answered for those it has.
    Voice* voiceFor(const pa_sample_spec& spec);
    std::unique_ptr<pa_threaded_mainloop, Free> loop_;
    pa_context* context_ = nullptr;  // ours; unreferenced before the loop is freed
    pa_time_event* retry_ = nullptr;
    bool wasReady_ = false;
    bool tried_ = false;  // the first try has ended
    // Silence, played for as long as the connection lives: a sink that nothing plays on is
    // suspended after a few seconds, and waking it would cost the next key its promptness.
    pa_stream* awake_ = nullptr;
    // The streams sounds play on, one for each shape of sound met lately, most recent last.
    std::vector<std::unique_ptr<Voice>> voices_;
    std::chrono::steady_clock::time_point asked_;  // when the question waiting was asked
    bool waiting_ = false;                         // for its answer
    std::string refusal_;                          // why the server refused a stream
    bool said_ = false;                            // trouble() has said its line
};

// One Ogg Vorbis sound, played on one of its connection's streams, from bytes that outlive it.
class PulseSound {
  public:
    // throws the reason when the bytes are no Ogg Vorbis, or of a shape Pindle does not play
    PulseSound(std::shared_ptr<PulseConnection> connection, const std::string& bytes);
    ~PulseSound();
    PulseSound(const PulseSound&) = delete;
    PulseSound& operator=(const PulseSound&) = delete;

    void start(double volume);  // 0 to 1, linear, as the mixer's volume
    void stop();
    bool playing() const;

    struct Decoder;

  private:
    void end();                                    // its stream drops what it has not played
    std::shared_ptr<PulseConnection> connection_;  // alive while a stream of it is
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace pindle::audio
