#include "audio/pulse_road.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "audio/loop_lock.h"
#include "audio/ogg_memory.h"

namespace pindle::audio {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the server holds of a sound ahead of what it plays: a server too busy to take our writes
// for less than this never plays a gap. Most sounds fit whole.
constexpr pa_usec_t aheadUsec = 250'000;
// How much of the sink's own buffer our stream asks for (where nothing else asks for less). The
// sink rewinds to play a new stream's first bytes at once; one that cannot rewind plays them
// after this.
constexpr pa_usec_t sinkUsec = 10'000;
// What a key writes of its sound before it returns, more than the sink's share; the rest is
// decoded on libpulse's thread right after, while the first of it plays.
constexpr pa_usec_t firstUsec = 20'000;
// Streams kept ready on the server, one for each shape of sound: the default set's, and a
// parent's own, which the build converts to another rate.
constexpr size_t voicesKept = 2;
// A question the server has not answered for this long: it stalls.
constexpr auto stallAfter = 1s;
// Between tries to reach a server that has not been ready yet.
constexpr pa_usec_t retryUsec = 1'000'000;

using Locked =
    LoopLock<pa_threaded_mainloop, pa_threaded_mainloop_lock, pa_threaded_mainloop_unlock>;

std::string contextError(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

// The buffer attributes of every stream of ours in `spec`: the server asks for all it holds ahead
// at once, then for more each time that much less the sink's share has played, and it starts with
// the first frame it has (again after each time it ran dry).
pa_buffer_attr bufferAttributes(const pa_sample_spec& spec) {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(aheadUsec, &spec));
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes((aheadUsec - sinkUsec) / 2, &spec));
    attr.prebuf = static_cast<uint32_t>(pa_frame_size(&spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

void writeSilence(pa_stream* stream, size_t asked, void*) {
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream, &buffer, &asked) < 0 || !buffer) return;
    std::memset(buffer, 0, asked);
    pa_stream_write(stream, buffer, asked, nullptr, 0, PA_SEEK_RELATIVE);
}

// A stream the server has not acknowledged yet cannot be disconnected, and one merely let go
// would stay on the server: it is ended once the server says it is there, or let go when it fails.
void endOnceKnown(pa_stream* stream, void*) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// Takes a stream of ours off the server and lets it go, now or once the server knows it.
void release(pa_stream* stream) {
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, endOnceKnown, nullptr);
    endOnceKnown(stream, nullptr);
}

void drop(pa_operation* op) {
    if (op) pa_operation_unref(op);
}

}  // namespace

// The sound's decoder, read by libpulse's thread when the server asks for more.
struct PulseSound::Decoder {
    explicit Decoder(const std::string& bytes)
        : sound(bytes),
          spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sound.rate()),
               static_cast<uint8_t>(sound.channels())} {}
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Writes what the server asked for, as far as the sound goes.
    void write(pa_stream* stream, size_t asked) {
        const size_t frame = pa_frame_size(&spec);
        while (asked >= frame && !finished) {
            void* buffer = nullptr;
            size_t bytes = asked;
            if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || bytes < frame) return;
            auto* out = static_cast<float*>(buffer);
            const long frames = static_cast<long>(bytes / frame);
            long made = 0;
            while (made < frames) {
                float** pcm = nullptr;
                const long got = sound.read(pcm, frames - made);
                if (got == 0) {
                    finished = true;
                    break;
                }
                for (long i = 0; i < got; ++i)
                    for (int c = 0; c < spec.channels; ++c) *out++ = pcm[c][i] * volume;
                made += got;
            }
            if (made == 0) {
                pa_stream_cancel_write(stream);
                // A sound with nothing in it never starts, so it never runs dry either.
                drained = finished && !wroteAny;
                return;
            }
            wroteAny = true;
            pa_stream_write(stream, buffer, static_cast<size_t>(made) * frame, nullptr, 0,
                            PA_SEEK_RELATIVE);
            asked -= static_cast<size_t>(made) * frame;
        }
    }

    OggInMemory sound;
    pa_sample_spec spec{};
    float volume = 1;
    bool finished = false;  // decoded to the end
    bool wroteAny = false;  // since it started
    bool drained = false;   // and played out
};

// A stream on the server for sounds of one shape, made once and kept: a key only writes to it.
// Between sounds it has nothing to play and waits, ready, for the next one.
struct PulseConnection::Voice {
    Voice(PulseConnection& owner, const pa_sample_spec& shape) : connection(owner), spec(shape) {
        pa_channel_map map;
        pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> props(pa_proplist_new(),
                                                                        pa_proplist_free);
        pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
        stream = pa_stream_new_with_proplist(owner.context_, "sound", &spec, &map, props.get());
        if (!stream) throw std::runtime_error(contextError(owner.context_));
        pa_stream_set_write_callback(stream, onWrite, this);
        pa_stream_set_underflow_callback(stream, onUnderflow, this);
        pa_stream_set_state_callback(stream, onState, this);
        const pa_buffer_attr attr = bufferAttributes(spec);
        if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0) {
            const std::string reason = contextError(owner.context_);
            release(stream);
            throw std::runtime_error(reason);
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(owner.loop_.get());
        rest = api->defer_new(api, onRest, this);
        api->defer_enable(rest, 0);
    }
    ~Voice() {
        if (rest) pa_threaded_mainloop_get_api(connection.loop_.get())->defer_free(rest);
        release(stream);
    }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    bool ready() const { return pa_stream_get_state(stream) == PA_STREAM_READY; }
    // Drops what the server holds of the sound playing, and lets that sound go.
    void silence() {
        if (feeding && !feeding->drained && ready())
            drop(pa_stream_flush(stream, nullptr, nullptr));
        feeding = nullptr;
    }

    static void onWrite(pa_stream* stream, size_t asked, void* self) {
        if (PulseSound::Decoder* d = static_cast<Voice*>(self)->feeding) d->write(stream, asked);
    }
    static void onUnderflow(pa_stream*, void* self) {
        if (PulseSound::Decoder* d = static_cast<Voice*>(self)->feeding) d->drained = d->finished;
    }
    // What the server asked for beyond the key's first piece.
    static void onRest(pa_mainloop_api* api, pa_defer_event* event, void* self) {
        api->defer_enable(event, 0);
        auto* voice = static_cast<Voice*>(self);
        const size_t asked = pa_stream_writable_size(voice->stream);
        if (voice->feeding && asked != static_cast<size_t>(-1))
            voice->feeding->write(voice->stream, asked);
    }
    // A stream the server refused is said once, and the next sound of its shape tries a new one.
    static void onState(pa_stream* stream, void* self) {
        auto* voice = static_cast<Voice*>(self);
        if (pa_stream_get_state(stream) != PA_STREAM_FAILED) return;
        PulseConnection& c = voice->connection;
        if (pa_context_get_state(c.context_) == PA_CONTEXT_READY && c.refusal_.empty())
            c.refusal_ = contextError(c.context_);
        std::erase_if(c.voices_, [&](const auto& v) { return v.get() == voice; });
    }

    PulseConnection& connection;
    pa_sample_spec spec;
    pa_stream* stream = nullptr;
    pa_defer_event* rest = nullptr;
    PulseSound::Decoder* feeding = nullptr;  // the sound it plays
};

void PulseConnection::Free::operator()(pa_threaded_mainloop* m) const {
    pa_threaded_mainloop_stop(m);
    pa_threaded_mainloop_free(m);
}

PulseConnection::PulseConnection() : loop_(pa_threaded_mainloop_new()) {
    if (!loop_) throw std::runtime_error("cannot start libpulse's thread");
    connect();
    if (!context_ || pa_threaded_mainloop_start(loop_.get()) < 0) {
        close();
        throw std::runtime_error("cannot start libpulse's thread");
    }
}

// Disconnecting only closes our end: it never waits for the server.
PulseConnection::~PulseConnection() { close(); }

// A new try, in place of the last one: on libpulse's thread, or before it runs.
void PulseConnection::connect() {
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    // No name of our own: libpulse names the client after the program, as it names SDL's.
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_.get()), nullptr);
    if (!context_) return;
    pa_context_set_state_callback(
        context_,
        [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->onContextState(); },
        this);
    // A refusal here has already been through onContextState.
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void PulseConnection::onContextState() {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
        wasReady_ = tried_ = true;
        const pa_sample_spec spec{PA_SAMPLE_S16NE, 44100, 1};
        awake_ = pa_stream_new(context_, "silence between sounds", &spec, nullptr);
        if (awake_) {
            pa_stream_set_write_callback(awake_, writeSilence, nullptr);
            const pa_buffer_attr attr = bufferAttributes(spec);
            pa_stream_connect_playback(awake_, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        }
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        tried_ = true;
        if (!wasReady_) {
            timeval when;
            pa_timeval_add(pa_gettimeofday(&when), retryUsec);
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_.get());
            if (retry_)
                api->time_restart(retry_, &when);
            else
                retry_ = api->time_new(
                    api, &when,
                    [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
                        static_cast<PulseConnection*>(self)->connect();
                    },
                    this);
        }
    }
}

void PulseConnection::close() {
    Locked locked(loop_.get());
    if (retry_) pa_threaded_mainloop_get_api(loop_.get())->time_free(retry_);
    retry_ = nullptr;
    voices_.clear();
    if (awake_) {
        release(awake_);
        awake_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

PulseConnection::State PulseConnection::state() const {
    Locked locked(loop_.get());
    const bool ready = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (wasReady_) return ready ? State::ready : State::lost;
    if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return State::refused;
    return State::connecting;
}

PulseConnection::State PulseConnection::waitForAnswer(std::chrono::milliseconds wait) const {
    // A server that is there answers within milliseconds; a stopped one never does.
    const auto deadline = Clock::now() + wait;
    for (;;) {
        {
            Locked locked(loop_.get());
            if (tried_) break;
        }
        if (Clock::now() > deadline) break;
        std::this_thread::sleep_for(1ms);
    }
    return state();
}

void PulseConnection::ask() {
    if (waiting_) return;
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info*, void* self) {
            static_cast<PulseConnection*>(self)->waiting_ = false;
        },
        this);
    if (!op) return;
    pa_operation_unref(op);
    waiting_ = true;
    asked_ = Clock::now();
}

std::string PulseConnection::trouble() {
    Locked locked(loop_.get());
    if (said_ || !context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return "";
    if (!refusal_.empty()) {
        said_ = true;
        return "the sound server refused a sound (" + refusal_ + "); the next sounds try again";
    }
    if (waiting_ && Clock::now() - asked_ > stallAfter) {
        said_ = true;
        return "the sound server does not answer; sounds play again once it does";
    }
    ask();
    return "";
}

PulseConnection::Voice* PulseConnection::voiceFor(const pa_sample_spec& spec) {
    auto same = std::find_if(voices_.begin(), voices_.end(),
                             [&](const auto& v) { return pa_sample_spec_equal(&v->spec, &spec); });
    if (same != voices_.end()) {
        std::rotate(same, same + 1, voices_.end());
        return voices_.back().get();
    }
    if (voices_.size() >= voicesKept) {
        // The least recent the server has acknowledged: one it has not is still being made, and
        // ending it could only pile up more streams on a server that does not answer.
        auto old =
            std::find_if(voices_.begin(), voices_.end(), [](const auto& v) { return v->ready(); });
        if (old == voices_.end()) return nullptr;
        voices_.erase(old);
    }
    voices_.push_back(std::make_unique<Voice>(*this, spec));
    return voices_.back().get();
}

PulseSound::PulseSound(std::shared_ptr<PulseConnection> connection, const std::string& bytes)
    : connection_(std::move(connection)), decoder_(std::make_unique<Decoder>(bytes)) {}

PulseSound::~PulseSound() {
    Locked locked(connection_->loop_.get());
    end();
}

void PulseSound::end() {
    for (const auto& voice : connection_->voices_)
        if (voice->feeding == decoder_.get()) voice->silence();
}

void PulseSound::start(double volume) {
    PulseConnection& c = *connection_;
    Locked locked(c.loop_.get());
    if (!c.context_ || pa_context_get_state(c.context_) != PA_CONTEXT_READY)
        throw std::runtime_error("the sound server is gone");
    // One sound at a time, as on the mixer: whatever plays stops.
    for (const auto& voice : c.voices_) voice->silence();
    Decoder& d = *decoder_;
    d.sound.rewind();
    d.volume = static_cast<float>(volume);
    d.finished = d.wroteAny = d.drained = false;
    // None while the server has not answered for the streams already asked for: trouble() says
    // so, and the sound is not heard.
    PulseConnection::Voice* voice = c.voiceFor(d.spec);
    if (!voice) return;
    voice->feeding = &d;
    // A stream still being made asks for the sound once it is there.
    if (!voice->ready()) return;
    d.write(voice->stream, pa_usec_to_bytes(firstUsec, &d.spec));
    pa_threaded_mainloop_get_api(c.loop_.get())->defer_enable(voice->rest, 1);
}

void PulseSound::stop() {
    Locked locked(connection_->loop_.get());
    end();
}

bool PulseSound::playing() const {
    Locked locked(connection_->loop_.get());
    for (const auto& voice : connection_->voices_)
        if (voice->feeding == decoder_.get()) return !decoder_->drained;
    return false;
}

}  // namespace pindle::audio
