#include "audio/pulse_road.h"

#include <pulse/pulseaudio.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace pindle::audio {

namespace {

using namespace std::chrono_literals;

// What the server holds of a sound ahead of what it plays: a server too busy to take our writes
// for less than this never plays a gap. Most sounds fit whole.
constexpr pa_usec_t aheadUsec = 250'000;
// How much of the sink's own buffer our stream asks for (where nothing else asks for less). The
// sink rewinds to play a new stream's first bytes at once; one that cannot rewind plays them
// after this.
constexpr pa_usec_t sinkUsec = 10'000;

// The mainloop's lock, for as long as the object lives: every call into the context or a stream
// from outside libpulse's thread holds it.
class Locked {
  public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

std::string contextError(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

// The buffer attributes of every stream of ours in `spec`: the server asks for all it holds ahead
// at once, then for more each time that much less the sink's share has played, and it starts with
// the first frame it has.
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

}  // namespace

void PulseConnection::Free::operator()(pa_threaded_mainloop* m) const {
    pa_threaded_mainloop_stop(m);
    pa_threaded_mainloop_free(m);
}

PulseConnection::PulseConnection(std::chrono::milliseconds wait)
    : loop_(pa_threaded_mainloop_new()) {
    if (!loop_) throw std::runtime_error("cannot start libpulse's thread");
    // No name of our own: libpulse names the client after the program, as it names SDL's.
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_.get()), nullptr);
    if (!context_) throw std::runtime_error("cannot make a PulseAudio context");
    try {
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw std::runtime_error(contextError(context_));
        if (pa_threaded_mainloop_start(loop_.get()) < 0)
            throw std::runtime_error("cannot start libpulse's thread");
        // A server that is there answers within milliseconds; a stopped one never does, and
        // Pindle must start all the same.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            {
                Locked locked(loop_.get());
                const pa_context_state_t state = pa_context_get_state(context_);
                if (state == PA_CONTEXT_READY) break;
                if (!PA_CONTEXT_IS_GOOD(state)) throw std::runtime_error(contextError(context_));
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the PulseAudio server does not answer");
            std::this_thread::sleep_for(1ms);
        }
        Locked locked(loop_.get());
        const pa_sample_spec spec{PA_SAMPLE_S16NE, 44100, 1};
        awake_ = pa_stream_new(context_, "silence between sounds", &spec, nullptr);
        if (!awake_) throw std::runtime_error(contextError(context_));
        pa_stream_set_write_callback(awake_, writeSilence, nullptr);
        const pa_buffer_attr attr = bufferAttributes(spec);
        if (pa_stream_connect_playback(awake_, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0)
            throw std::runtime_error(contextError(context_));
    } catch (...) {
        close();
        throw;
    }
}

// Disconnecting only closes our end: it never waits for the server.
PulseConnection::~PulseConnection() { close(); }

void PulseConnection::close() {
    Locked locked(loop_.get());
    if (awake_) {
        pa_stream_set_write_callback(awake_, nullptr, nullptr);
        pa_stream_disconnect(awake_);
        pa_stream_unref(awake_);
        awake_ = nullptr;
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
}

bool PulseConnection::lost() const {
    Locked locked(loop_.get());
    return pa_context_get_state(context_) != PA_CONTEXT_READY;
}

// The sound's decoder, read by libpulse's thread when the server asks for more.
struct PulseSound::Decoder {
    explicit Decoder(const std::string& bytes) {
        // A stream over the bytes in memory: libvorbisfile reads it like a file and closes it.
        FILE* in = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        if (!in) throw std::runtime_error("cannot read the sound from memory");
        if (ov_open_callbacks(in, &file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
            std::fclose(in);
            throw std::runtime_error("damaged Ogg Vorbis data");
        }
        const vorbis_info* info = ov_info(&file, -1);
        // Mono or stereo, as every voice is: where Vorbis puts a third channel is not where
        // PulseAudio does.
        if (!info || info->channels < 1 || info->channels > 2) {
            ov_clear(&file);
            throw std::runtime_error(info ? "a sound of more than two channels"
                                          : "damaged Ogg Vorbis data");
        }
        spec = {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(info->rate),
                static_cast<uint8_t>(info->channels)};
        if (!pa_sample_spec_valid(&spec)) {
            ov_clear(&file);
            throw std::runtime_error("an Ogg Vorbis rate PulseAudio does not take");
        }
    }
    ~Decoder() { ov_clear(&file); }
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
                int section = 0;
                const long got =
                    ov_read_float(&file, &pcm, static_cast<int>(frames - made), &section);
                // The end, a damaged stretch, or a chained stream of another shape: it ends here.
                const vorbis_info* info = got > 0 ? ov_info(&file, section) : nullptr;
                if (!info || info->channels != int(spec.channels)) {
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

    OggVorbis_File file{};
    pa_sample_spec spec{};
    float volume = 1;
    bool finished = false;  // decoded to the end
    bool wroteAny = false;  // since it started
    bool drained = false;   // and played out
};

namespace {

void onWrite(pa_stream* stream, size_t asked, void* decoder) {
    static_cast<PulseSound::Decoder*>(decoder)->write(stream, asked);
}

void onUnderflow(pa_stream*, void* decoder) {
    auto* d = static_cast<PulseSound::Decoder*>(decoder);
    d->drained = d->finished;
}

}  // namespace

PulseSound::PulseSound(std::shared_ptr<PulseConnection> connection, const std::string& bytes)
    : connection_(std::move(connection)), decoder_(std::make_unique<Decoder>(bytes)) {}

PulseSound::~PulseSound() {
    Locked locked(connection_->loop_.get());
    end();
}

void PulseSound::end() {
    if (!stream_) return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseSound::start(double volume) {
    Locked locked(connection_->loop_.get());
    end();
    Decoder& d = *decoder_;
    ov_raw_seek(&d.file, 0);
    d.volume = static_cast<float>(volume);
    d.finished = d.wroteAny = d.drained = false;
    pa_channel_map map;
    pa_channel_map_init_auto(&map, d.spec.channels, PA_CHANNEL_MAP_DEFAULT);
    std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> props(pa_proplist_new(),
                                                                    pa_proplist_free);
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "game");
    stream_ =
        pa_stream_new_with_proplist(connection_->context_, "sound", &d.spec, &map, props.get());
    if (!stream_) throw std::runtime_error(contextError(connection_->context_));
    pa_stream_set_write_callback(stream_, onWrite, &d);
    pa_stream_set_underflow_callback(stream_, onUnderflow, &d);
    const pa_buffer_attr attr = bufferAttributes(d.spec);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) <
        0) {
        const std::string reason = contextError(connection_->context_);
        end();
        throw std::runtime_error(reason);
    }
}

void PulseSound::stop() {
    Locked locked(connection_->loop_.get());
    end();
}

bool PulseSound::playing() const {
    Locked locked(connection_->loop_.get());
    return stream_ && !decoder_->drained;
}

}  // namespace pindle::audio
