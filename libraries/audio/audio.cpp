#include "audio/audio.h"

#include <SDL.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "audio/pipewire_road.h"
#include "audio/pulse_road.h"
#include "audio/quiet_stderr.h"
#include "data/files.h"
#include "data/limits.h"
#include "data/text.h"

namespace pindle::audio {

namespace {

std::string sdlError() { return SDL_GetError(); }

// The Vorbis decoder's codes ("ov_time_seek: OV_EINVAL") mean nothing to a parent.
std::string playError() {
    std::string reason = Mix_GetError();
    if (reason.find("OV_") != std::string::npos) return "damaged Ogg Vorbis data";
    return reason;
}

// The mixer plays one music at a time and cannot say which; we remember the one we started.
Mix_Music* started = nullptr;
// The connection streams are made on while the device is on one of our own roads.
std::weak_ptr<PulseConnection> pulseRoad;
std::weak_ptr<PipeWireConnection> pipewireRoad;

// How long a sound server may take to answer at all: a stopped one never does.
constexpr std::chrono::milliseconds serverWait{1000};

// Where PipeWire's clients look for its socket; empty where no full path can be made.
std::string pipewireSocket() {
    if (const char* remote = std::getenv("PIPEWIRE_REMOTE"); remote && remote[0] == '/')
        return remote;
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    const char* dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!dir || !dir[0]) dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/') return "";
    return std::string(dir) + "/" + (remote && remote[0] ? remote : "pipewire-0");
}

// PipeWire's socket is there: the desktop runs PipeWire.
bool pipewireRuns() {
    const std::string socket = pipewireSocket();
    struct stat st;
    return !socket.empty() && ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The mixer on the audio subsystem, which is up: empty once it is open, else the reason.
std::string openMixer(int frames) {
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, frames) == 0) return "";
    std::string reason = Mix_GetError();
    Mix_Quit();
    return reason;
}

// Empty once the device is open, else the reason it is not.
std::string openDevice(int frames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return sdlError();
    std::string reason = openMixer(frames);
    if (!reason.empty()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
}

// The threads of this process, by id.
std::set<long> threads() {
    std::set<long> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(std::strtol(entry.path().filename().c_str(), nullptr, 10));
    return ids;
}

// SDL's PipeWire driver mixes in threads of its own at the normal priority, and the graph wants
// each quantum back within one cycle: on a busy machine they wait their turn, the stream starves
// and the sound breaks up. Even at SDL's time-critical nice level two busy cores still broke it up
// (bench/RESULTS.md), so they run real-time, as PipeWire's own data thread does (through
// RealtimeKit when the user may not raise them alone), or at that nice level where neither allows
// it. PipeWire's data thread keeps its own priority.
void raiseNewThreads(const std::set<long>& before) {
    // Any real-time priority is ahead of every ordinary thread; the lowest keeps PipeWire's data
    // thread ahead of these, and a program Pindle starts gets none of it.
    sched_param lowest{};
    lowest.sched_priority = sched_get_priority_min(SCHED_RR);
    for (long id : threads()) {
        const auto tid = static_cast<pid_t>(id);
        if (before.count(id) || sched_getscheduler(tid) != SCHED_OTHER) continue;
        const bool realTime =
            sched_setscheduler(tid, SCHED_RR | SCHED_RESET_ON_FORK, &lowest) == 0 ||
            SDL_LinuxSetThreadPriorityAndPolicy(id, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR) ==
                0;
        if (!realTime)
            SDL_LinuxSetThreadPriorityAndPolicy(id, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER);
    }
}

// Why our own roads did not open, each where its server was there (or libpulse would not start).
struct RoadFailures {
    std::string pipewire, pulse;
};

// On PipeWire's own road when PipeWire plays the desktop's sound: true once `pipewire` is open;
// false anywhere else, and `failure` says why when PipeWire was there. Waits for the server only
// at the start: a reopening at a key never does.
bool openOnPipeWire(int quantum, bool starting, std::string& failure,
                    std::shared_ptr<PipeWireConnection>& pipewire) {
    if (std::getenv("SDL_AUDIODRIVER") || !pipewireRuns()) return false;
    try {
        pipewire = std::make_shared<PipeWireConnection>(
            quantum, starting ? serverWait : std::chrono::milliseconds(0));
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
}

// The device on `road`, the one place a road is picked: empty once it is open, else the reason;
// `failures` says why our own roads did not open. On our own roads
// `pulse` or `pipewire` is the connection; a PulseAudio server that is there and does not answer
// is left in `pending`, still trying, and nothing else is opened: SDL's drivers would wait for it
// too, half a minute each.
std::string openOutput(int frames, AudioOutput::Road road, int usualFrames, RoadFailures& failures,
                       std::shared_ptr<PulseConnection>& pulse,
                       std::shared_ptr<PulseConnection>& pending,
                       std::shared_ptr<PipeWireConnection>& pipewire, bool starting) {
    QuietStderr quiet;
    // SDL would turn SIGINT and SIGTERM into events that nobody reads here, and Pindle would no
    // longer stop on Ctrl+C or kill.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::set<long> before = threads();
    if (road == AudioOutput::Road::serverProtocol &&
        openOnPipeWire(frames, starting, failures.pipewire, pipewire)) {
        // Where RealtimeKit or our rights did not let PipeWire raise its stream's thread.
        raiseNewThreads(before);
        return "";
    }
    before = threads();
    if (road == AudioOutput::Road::serverProtocol && !std::getenv("SDL_AUDIODRIVER")) {
        try {
            auto connection = std::make_shared<PulseConnection>();
            // The server's own threads are real-time on a desktop; ours, which writes each sound
            // to it, keeps up in the same way.
            raiseNewThreads(before);
            switch (connection->waitForAnswer(serverWait)) {
                case PulseConnection::State::ready:
                    pulse = std::move(connection);
                    return "";
                case PulseConnection::State::connecting:
                    pending = std::move(connection);
                    return "the PulseAudio server does not answer";
                default:
                    break;  // no PulseAudio server here
            }
        } catch (const std::exception& e) {
            failures.pulse = e.what();
        }
        // SDL finds what there is.
        before = threads();
    }
    std::string reason = openDevice(usualFrames > 0 ? usualFrames : frames);
    // A desktop's PulseAudio mixes in real time; SDL's thread that fills its stream must keep up
    // in the same way, or a busy machine starves the stream.
    if (reason.empty()) raiseNewThreads(before);
    return reason;
}

void openStandIn(int frames);

}  // namespace

AudioOutput::AudioOutput(int frames, Road road, int usualFrames)
    : frames_(frames), road_(road), usualFrames_(usualFrames) {
    RoadFailures failures;
    const std::string reason =
        openOutput(frames, road, usualFrames, failures, pulse_, pending_, pipewire_, true);
    if (pending_) {
        openStandIn(usualFrames > 0 ? usualFrames : frames);
        standIn_ = true;
        note_ = pindle::data::tr(
            "the sound server does not answer; Pindle plays without sound until it does");
        return;
    }
    if (!reason.empty()) throw std::runtime_error("cannot open the audio output: " + reason);
    pulseRoad = pulse_;
    pipewireRoad = pipewire_;
    // Whole sentences: what did not open, and the road taken instead.
    const std::string& pipewire = failures.pipewire;
    const std::string& pulse = failures.pulse;
    using pindle::data::fill;
    using pindle::data::tr;
    if (!pipewire.empty() && !pulse.empty())
        note_ = fill(tr("PipeWire's own audio driver did not open ({0}), nor PulseAudio's own "
                        "connection ({1}); playing through SDL's usual driver instead"),
                     {pipewire, pulse});
    else if (!pipewire.empty())
        note_ = fill(pulse_ ? tr("PipeWire's own audio driver did not open ({0}); playing "
                                 "through PulseAudio instead")
                            : tr("PipeWire's own audio driver did not open ({0}); playing "
                                 "through SDL's usual driver instead"),
                     {pipewire});
    else if (!pulse.empty())
        note_ = fill(tr("PulseAudio's own connection did not open ({0}); playing through SDL's "
                        "usual driver instead"),
                     {pulse});
}

std::string AudioOutput::road() const {
    if (pipewire_)
        return "PipeWire, a stream of our own at " + std::to_string(frames_) + "/" +
               std::to_string(PipeWireConnection::rate);
    if (pulse_) return "PulseAudio, a few streams of our own kept ready";
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (standIn_ || Mix_QuerySpec(&frequency, &format, &channels) == 0) return "none (silent)";
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::string("SDL's ") + (driver ? driver : "?") + " driver, " +
           std::to_string(frequency) + " Hz";
}

// Nothing of SDL's is closed: closing waits for the sound server, for good when it is stopped or
// hung, and the end of the process releases the device anyway. Our own connection to PulseAudio
// closes without waiting, once no stream uses it.
AudioOutput::~AudioOutput() = default;

namespace {

// Whether SDL said that the output device is gone (its sound server died or restarted): the
// device events are taken off SDL's queue, where nobody else reads them.
bool outputRemoved() {
    bool removed = false;
    SDL_Event events[8];
    int n;
    while ((n = SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_AUDIODEVICEADDED,
                               SDL_AUDIODEVICEREMOVED)) > 0) {
        for (int i = 0; i < n; ++i)
            removed |= events[i].type == SDL_AUDIODEVICEREMOVED && !events[i].adevice.iscapture;
    }
    return removed;
}

// Only for a device that is gone: closing one that is there waits for its server. SDL's audio is
// shut down with it, as its driver's connection died with the server.
void closeLostDevice() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The mixer on SDL's dummy driver, which plays to nobody in real time: while the real device is
// gone, streams start and end as usual, silently.
void openStandIn(int frames) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    openDevice(frames);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

}  // namespace

// On PulseAudio's road nothing here waits for the server: a connection tries in the background
// while the stand-in plays, and takes its place at the first key after it is ready.
std::string AudioOutput::reopenOnPulseAudio() {
    const bool open = Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
    if (pending_) {
        if (pending_->state() != PulseConnection::State::ready) return "";
        if (open) closeLostDevice();
        pulse_ = std::move(pending_);
        pending_.reset();
        standIn_ = false;
        pulseRoad = pulse_;
        return "";
    }
    if (pulse_->state() != PulseConnection::State::lost) return pulse_->trouble();
    pulse_.reset();
    pulseRoad.reset();
    try {
        pending_ = std::make_shared<PulseConnection>();
    } catch (const std::exception&) {
        // libpulse cannot even start: SDL's roads are tried at the next key.
    }
    QuietStderr quiet;
    openStandIn(usualFrames_ > 0 ? usualFrames_ : frames_);
    standIn_ = true;
    tried_ = std::chrono::steady_clock::now();
    return "the sound output was lost (the sound server stopped or restarted); sounds play again "
           "once it is back";
}

std::string AudioOutput::reopenIfLost() {
    if (pulse_ || pending_) return reopenOnPulseAudio();
    const bool open = Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
    if (pipewire_ ? !pipewire_->lost() : !standIn_ && open && !outputRemoved()) return "";
    // A try that finds no server costs 50 to 100 ms (SDL probes each driver): a child mashing keys
    // while the server is away pays it once a second, not at every key.
    const auto now = std::chrono::steady_clock::now();
    if (standIn_ && open && now - tried_ < std::chrono::seconds(1)) return "";
    tried_ = now;
    const bool news = !standIn_;
    pulse_.reset();
    pipewire_.reset();
    if (open) closeLostDevice();
    RoadFailures failures;
    const int usualFrames = usualFrames_ > 0 ? usualFrames_ : frames_;
    standIn_ =
        !openOutput(frames_, road_, usualFrames_, failures, pulse_, pending_, pipewire_, false)
             .empty();
    if (standIn_) {
        QuietStderr quiet;
        openStandIn(usualFrames);
    }
    pulseRoad = pulse_;
    pipewireRoad = pipewire_;
    if (!news) return "";
    return standIn_ ? "the sound output was lost (the sound server stopped or restarted); sounds "
                      "play again once it is back"
                    : "the sound output was lost (the sound server stopped or restarted) and is "
                      "open again";
}

namespace {

// A sound of `bytes` on `road`'s connection, when the device is on it.
template <class Sound, class Connection>
std::unique_ptr<Sound> onOwnRoad(const std::weak_ptr<Connection>& road, const std::string& path,
                                 const std::string& bytes) {
    const std::shared_ptr<Connection> connection = road.lock();
    if (!connection) return nullptr;
    try {
        return std::make_unique<Sound>(connection, bytes);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot play " + path + ": " + e.what());
    }
}

}  // namespace

Stream::Stream(const std::string& path) : path_(path) {
    if (!pulseRoad.expired() || !pipewireRoad.expired()) {
        try {
            bytes_ = data::readFile(path, data::limits::entryBytes);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot play " + path + ": " + e.what());
        }
        if ((pulse_ = onOwnRoad<PulseSound>(pulseRoad, path, bytes_))) return;
        if ((pipewire_ = onOwnRoad<PipeWireSound>(pipewireRoad, path, bytes_))) return;
    }
    music_.reset(Mix_LoadMUS(path.c_str()));
    if (!music_) throw std::runtime_error("cannot play " + path + ": " + playError());
}

Stream::Stream(const std::string& path, std::string bytes) : bytes_(std::move(bytes)), path_(path) {
    if ((pulse_ = onOwnRoad<PulseSound>(pulseRoad, path, bytes_))) return;
    if ((pipewire_ = onOwnRoad<PipeWireSound>(pipewireRoad, path, bytes_))) return;
    // The mixer frees the reader with the music; the bytes stay until then.
    music_.reset(
        Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())), 1));
    if (!music_) throw std::runtime_error("cannot play " + path + ": " + playError());
}

void Stream::setVolume(double v) {
    volume_ = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME));
}

void Stream::start() {
    if (pipewire_) {
        pipewire_->start(double(volume_) / MIX_MAX_VOLUME);
        return;
    }
    if (pulse_) {
        try {
            pulse_->start(double(volume_) / MIX_MAX_VOLUME);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot play " + path_ + ": " + e.what());
        }
        return;
    }
    // The mixer has one music volume; it is set for each start, so it belongs to this stream.
    Mix_VolumeMusic(volume_);
    if (Mix_PlayMusic(music_.get(), 1) != 0)
        throw std::runtime_error("cannot play " + path_ + ": " + playError());
    started = music_.get();
}

void Stream::stop() {
    if (pulse_)
        pulse_->stop();
    else if (pipewire_)
        pipewire_->stop();
    else if (playing())
        Mix_HaltMusic();
}

bool Stream::playing() const {
    if (pulse_) return pulse_->playing();
    if (pipewire_) return pipewire_->playing();
    return started == music_.get() && Mix_PlayingMusic();
}

Stream::~Stream() {
    if (music_ && started == music_.get()) started = nullptr;
}

}  // namespace pindle::audio
