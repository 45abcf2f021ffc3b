#include "audio/pipewire_road.h"

#include <pipewire/pipewire.h>
#include <soxr.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audio/loop_lock.h"
#include "audio/ogg_memory.h"

namespace pindle::audio {

namespace {

using namespace std::chrono_literals;

constexpr int channels = 2;  // the stream's: a mono sound plays on both
// The most frames the graph asks for in one cycle that a sound is decoded for at once; a larger
// buffer gets silence after them, and no graph runs that large a quantum on our stream.
constexpr size_t mostFrames = 8192;

using Locked = LoopLock<pw_thread_loop, pw_thread_loop_lock, pw_thread_loop_unlock>;

std::string errorText(int error) { return std::strerror(error < 0 ? -error : error); }

}  // namespace

struct PipeWireConnection::Parts {
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    spa_hook streamListener{};
};

// The sound's decoder, run by the stream's thread.
struct PipeWireSound::Decoder {
    explicit Decoder(const std::string& bytes)
        : sound(bytes),
          soundChannels(sound.channels()),
          decoded(mostFrames * soundChannels),
          resampled(mostFrames * soundChannels) {
        if (sound.rate() != PipeWireConnection::rate) {
            // The voices of the default set are at 22.05 kHz, a parent's at 48 kHz.
            soxr_error_t error = nullptr;
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            resampler = soxr_create(double(sound.rate()), PipeWireConnection::rate,
                                    unsigned(soundChannels), &error, &io, &quality, nullptr);
            if (error) throw std::runtime_error(std::string("cannot resample: ") + error);
        }
    }
    ~Decoder() {
        if (resampler) soxr_delete(resampler);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void rewind(float v) {
        sound.rewind();
        if (resampler) soxr_clear(resampler);
        volume = v;
        at = length = 0;
        ended = finished = false;
    }

    // Up to `frames` of the stream's frames into `out`, as far as the sound goes; the number made.
    size_t fill(float* out, size_t frames) {
        size_t made = 0;
        while (made < frames && !finished) {
            if (at == length && !ended) decode();
            const float* from = nullptr;
            size_t got = 0;
            if (resampler) {
                size_t taken = 0;
                // No input at all is the end of it: the resampler gives out what it holds.
                const float* input = at < length ? &decoded[at * soundChannels] : nullptr;
                soxr_process(resampler, input, length - at, &taken, resampled.data(), frames - made,
                             &got);
                at += taken;
                from = resampled.data();
                if (!input && got == 0) finished = true;
            } else {
                got = std::min(length - at, frames - made);
                from = &decoded[at * soundChannels];
                at += got;
                if (ended && at == length) finished = true;
            }
            for (size_t i = 0; i < got; ++i, ++made)
                for (int c = 0; c < channels; ++c)
                    out[made * channels + c] = from[i * soundChannels + c % soundChannels] * volume;
        }
        return made;
    }

    // The next stretch of the sound into `decoded`, or the end.
    void decode() {
        at = length = 0;
        float** pcm = nullptr;
        const long got = sound.read(pcm, long(mostFrames));
        if (got == 0) {
            ended = true;
            return;
        }
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < soundChannels; ++c) decoded[i * soundChannels + c] = pcm[c][i];
        length = static_cast<size_t>(got);
    }

    OggInMemory sound;
    int soundChannels = 1;
    std::vector<float> decoded, resampled;  // the sound's own frames, and the stream's
    soxr_t resampler = nullptr;
    size_t at = 0, length = 0;  // how far `decoded` was used, and what it holds
    float volume = 1;
    bool ended = false;     // decoded to the end
    bool finished = false;  // and played out of the resampler too
};

struct PipeWireConnection::Events {
    static void coreDone(void* data, uint32_t id, int seq) {
        auto* c = static_cast<PipeWireConnection*>(data);
        if (id == PW_ID_CORE && seq == c->sync_) c->answered_ = true;
    }
    // An error on the core itself is the connection's end (the server died, or refused us).
    static void coreError(void* data, uint32_t id, int, int, const char*) {
        if (id == PW_ID_CORE) static_cast<PipeWireConnection*>(data)->lost_ = true;
    }
    static void global(void* data, uint32_t, uint32_t, const char* type, uint32_t,
                       const spa_dict* props) {
        if (!props || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
        const char* kind = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (kind &&
            (std::strcmp(kind, "Audio/Sink") == 0 || std::strcmp(kind, "Audio/Duplex") == 0))
            static_cast<PipeWireConnection*>(data)->sink_ = true;
    }
    static void stateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
            static_cast<PipeWireConnection*>(data)->lost_ = true;
    }

    // In the stream's real-time thread, once a cycle: the sound playing, else silence. It never
    // waits: while a key hands a sound over (a moment), this cycle is silent.
    static void process(void* data) {
        auto* c = static_cast<PipeWireConnection*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(c->parts_->stream);
        if (!b) return;
        spa_data& d = b->buffer->datas[0];
        auto* out = static_cast<float*>(d.data);
        if (!out) {
            pw_stream_queue_buffer(c->parts_->stream, b);
            return;
        }
        constexpr uint32_t stride = sizeof(float) * channels;
        size_t frames = d.maxsize / stride;
        if (b->requested) frames = std::min<size_t>(frames, b->requested);
        size_t made = 0;
        std::unique_lock<std::mutex> lock(c->playing_, std::try_to_lock);
        if (lock && c->current_) {
            PipeWireSound& sound = *c->current_;
            made = sound.decoder_->fill(out, std::min(frames, mostFrames));
            if (sound.decoder_->finished) {
                sound.played_ = true;
                c->current_ = nullptr;
            }
        }
        if (lock) lock.unlock();
        std::fill(out + made * channels, out + frames * channels, 0.0f);
        d.chunk->offset = 0;
        d.chunk->stride = stride;
        d.chunk->size = static_cast<uint32_t>(frames * stride);
        pw_stream_queue_buffer(c->parts_->stream, b);
    }

    static constexpr pw_core_events core() {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = coreDone;
        e.error = coreError;
        return e;
    }
    static constexpr pw_registry_events registry() {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = global;
        return e;
    }
    static constexpr pw_stream_events stream() {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = stateChanged;
        e.process = process;
        return e;
    }
};

namespace {

constexpr pw_core_events coreEvents = PipeWireConnection::Events::core();
constexpr pw_registry_events registryEvents = PipeWireConnection::Events::registry();
constexpr pw_stream_events streamEvents = PipeWireConnection::Events::stream();

}  // namespace

PipeWireConnection::PipeWireConnection(int quantum, std::chrono::milliseconds wait)
    : loop_(nullptr, pw_thread_loop_destroy), parts_(std::make_unique<Parts>()) {
    pw_init(nullptr, nullptr);
    loop_.reset(pw_thread_loop_new("pindle-sound", nullptr));
    if (!loop_) throw std::runtime_error("cannot start PipeWire's thread");
    // client-rt: the stream's thread runs real-time, as the graph wants each cycle back in time.
    parts_->context =
        pw_context_new(pw_thread_loop_get_loop(loop_.get()),
                       pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!parts_->context) throw std::runtime_error("cannot make a PipeWire context");
    try {
        if (pw_thread_loop_start(loop_.get()) < 0)
            throw std::runtime_error("cannot start PipeWire's thread");
        {
            Locked locked(loop_.get());
            parts_->core = pw_context_connect(parts_->context, nullptr, 0);
            if (!parts_->core) throw std::runtime_error(errorText(errno));
            pw_core_add_listener(parts_->core, &parts_->coreListener, &coreEvents, this);
            parts_->registry = pw_core_get_registry(parts_->core, PW_VERSION_REGISTRY, 0);
            pw_registry_add_listener(parts_->registry, &parts_->registryListener, &registryEvents,
                                     this);
            // Answered once the server has told us of every object it has, the sinks among them.
            sync_ = pw_core_sync(parts_->core, PW_ID_CORE, 0);
        }
        // A server that is there answers within milliseconds; a stopped one never does, and
        // Pindle must start all the same.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (wait > 0ms && !answered_) {
            if (lost_) throw std::runtime_error("the PipeWire server refused the connection");
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the PipeWire server does not answer");
            std::this_thread::sleep_for(1ms);
        }
        // A PipeWire that runs beside PulseAudio only for screen sharing has no sink: a stream
        // there would play to nobody.
        if (answered_ && !sink_) throw std::runtime_error("PipeWire has no sound output");

        Locked locked(loop_.get());
        const std::string latency =
            std::to_string(quantum) + "/" + std::to_string(PipeWireConnection::rate);
        // No name of our own: PipeWire names the client after the program.
        parts_->stream =
            pw_stream_new(parts_->core, "sound",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                            "Playback", PW_KEY_MEDIA_ROLE, "Game",
                                            PW_KEY_NODE_LATENCY, latency.c_str(), nullptr));
        if (!parts_->stream) throw std::runtime_error(errorText(errno));
        pw_stream_add_listener(parts_->stream, &parts_->streamListener, &streamEvents, this);
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_F32;
        format.rate = PipeWireConnection::rate;
        format.channels = channels;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        uint8_t space[1024];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, space, sizeof space);
        const spa_pod* params[] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        // The stream runs from now on, silent between sounds: a key's sound goes out in the next
        // cycle, and the sink is never suspended under it.
        const int connected = pw_stream_connect(
            parts_->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                         PW_STREAM_FLAG_RT_PROCESS),
            params, 1);
        if (connected < 0) throw std::runtime_error(errorText(connected));
    } catch (...) {
        close();
        throw;
    }
}

// Nothing here waits for the server: the stream and the core only close our end.
PipeWireConnection::~PipeWireConnection() { close(); }

void PipeWireConnection::close() {
    {
        Locked locked(loop_.get());
        if (parts_->stream) {
            spa_hook_remove(&parts_->streamListener);
            pw_stream_destroy(parts_->stream);
        }
        if (parts_->registry) {
            spa_hook_remove(&parts_->registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(parts_->registry));
        }
        if (parts_->core) {
            spa_hook_remove(&parts_->coreListener);
            pw_core_disconnect(parts_->core);
        }
        parts_->stream = nullptr;
        parts_->registry = nullptr;
        parts_->core = nullptr;
    }
    pw_thread_loop_stop(loop_.get());
    pw_context_destroy(parts_->context);
    parts_->context = nullptr;
}

PipeWireSound::PipeWireSound(std::shared_ptr<PipeWireConnection> connection,
                             const std::string& bytes)
    : connection_(std::move(connection)), decoder_(std::make_unique<Decoder>(bytes)) {}

PipeWireSound::~PipeWireSound() { stop(); }

void PipeWireSound::start(double volume) {
    stop();
    decoder_->rewind(static_cast<float>(volume));
    played_ = false;
    started_ = true;
    const std::lock_guard<std::mutex> lock(connection_->playing_);
    // One sound at a time: the one it replaces has done playing.
    if (connection_->current_) connection_->current_->played_ = true;
    connection_->current_ = this;
}

void PipeWireSound::stop() {
    {
        const std::lock_guard<std::mutex> lock(connection_->playing_);
        if (connection_->current_ == this) connection_->current_ = nullptr;
    }
    played_ = true;
}

}  // namespace pindle::audio
