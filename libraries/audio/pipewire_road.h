// PipeWire through a connection of our own: one playback stream that runs from the start, silent
// between sounds, and asks the graph for a small quantum; a sound starts in the graph's next cycle.
// The library's own header.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

struct pw_thread_loop;

namespace pindle::audio {

class PipeWireSound;

// A connection to the PipeWire server the desktop's clients reach (PIPEWIRE_REMOTE, else the
// user's runtime folder), with its stream. Nothing a key does waits for the server: a sound is
// handed to the stream's real-time thread through a lock that thread only ever tries.
class PipeWireConnection {
  public:
    // The stream's rate, the graph's own unless the desktop set another; `quantum` is in it.
    static constexpr int rate = 48000;
    // throws the reason when the server is not there, does not answer within `wait` (where it is
    // more than zero) or plays to no sink
    PipeWireConnection(int quantum, std::chrono::milliseconds wait);
    ~PipeWireConnection();
    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    // The server went away (it died or restarted): sounds no longer reach it.
    bool lost() const { return lost_; }

    struct Events;

  private:
    friend class PipeWireSound;
    struct Parts;
    void close();
    std::unique_ptr<pw_thread_loop, void (*)(pw_thread_loop*)> loop_;
    std::unique_ptr<Parts> parts_;  // the context, the core, the stream and their listeners
    std::atomic<bool> lost_{false};
    std::atomic<bool> answered_{false};  // the server answered our first question
    std::atomic<bool> sink_{false};      // and it has somewhere to play
    int sync_ = 0;
    // What the stream plays now, taken by its thread only when the lock is free at once.
    std::mutex playing_;
    PipeWireSound* current_ = nullptr;
};

// One Ogg Vorbis sound, from bytes that outlive it, decoded (and brought to the stream's rate)
// by the stream's thread as the graph asks for it.
class PipeWireSound {
  public:
    // throws the reason when the bytes are no Ogg Vorbis
    PipeWireSound(std::shared_ptr<PipeWireConnection> connection, const std::string& bytes);
    ~PipeWireSound();
    PipeWireSound(const PipeWireSound&) = delete;
    PipeWireSound& operator=(const PipeWireSound&) = delete;

    void start(double volume);  // 0 to 1, linear, as the mixer's volume
    void stop();
    bool playing() const { return started_ && !played_; }

    struct Decoder;

  private:
    friend struct PipeWireConnection::Events;
    std::shared_ptr<PipeWireConnection> connection_;  // alive while a sound of it is
    std::unique_ptr<Decoder> decoder_;
    bool started_ = false;
    std::atomic<bool> played_{false};  // to the end, or taken off the stream
};

}  // namespace pindle::audio
