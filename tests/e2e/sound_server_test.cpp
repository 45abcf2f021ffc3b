// Pindle on a real sound server, started for each test in a runtime folder of its own, with no
// audio driver chosen: on PipeWire it plays through PipeWire's own protocol on a stream that asks
// the graph for Pindle's quantum, on PulseAudio through PulseAudio's, and a PipeWire socket that
// nobody answers (left behind by a PipeWire that is gone) costs one line on stderr, never the
// sound. A server that restarts gets Pindle's sound back at the next keys; one that hangs never
// holds up its end, nor its start. On PulseAudio the stream is held well ahead of what it plays,
// and a server that stalls again and again, or for seconds, under a child's keys keeps only a few
// of Pindle's streams, on PulseAudio and on pipewire-pulse. A thousand keys leave nothing behind
// on either road.
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "e2e/pindle_app.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// The quantum Pindle asks of PipeWire's graph (bench/RESULTS.md says why this one).
constexpr const char* kQuantum = "128/48000";

struct Road {
    const char* name;
    bool pipewire;       // PipeWire with WirePlumber and pipewire-pulse; else PulseAudio
    bool stalePipeWire;  // a socket named pipewire-0 in the runtime folder, with nobody behind it
    const char* err;     // "": nothing on stderr; else its one line holds this
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

class SoundServerTest : public E2eTest, public ::testing::WithParamInterface<Road> {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(::chmod(runtime_.str().c_str(), 0700), 0);
        startServer();
    }
    void TearDown() override {
        // A stopped server group takes SIGTERM only once it runs again.
        if (!server_ || !GetParam().pipewire) return;
        signalServer(SIGCONT);
        signalServer(SIGTERM);
    }

    // The server of the road, in the runtime folder; fails the test when it does not come up.
    void startServer() {
        if (GetParam().pipewire) {
            // WirePlumber, which links a stream to the sink, wants a session bus; the group is a
            // process group of its own, so that it ends as one.
            server_ = std::make_unique<Process>(
                ProcessOptions{{"setsid", "dbus-run-session", "--", "sh", "-c",
                                "pipewire & sleep 1; wireplumber & pipewire-pulse & wait"},
                               "",
                               env()});
        } else {
            server_ = std::make_unique<Process>(ProcessOptions{
                {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                 "--load=module-null-sink sink_name=nul", "--load=module-native-protocol-unix"},
                "",
                env()});
        }
        ASSERT_TRUE(
            waitUntil([&] { return pactl({"info"}).status == 0 || !server_->running(); }, 10s) &&
            server_->running())
            << "the sound server did not start: " << server_->err();
        if (GetParam().pipewire) {
            // pipewire-pulse answers before the graph takes modules, and a new sink shows a
            // moment after it was made, now and then on a busy machine.
            RunResult done;
            for (std::vector<std::string> step :
                 {std::vector<std::string>{"load-module", "module-null-sink", "sink_name=nul"},
                  std::vector<std::string>{"set-default-sink", "nul"}}) {
                ASSERT_TRUE(waitUntil([&] { return (done = pactl(step)).status == 0; }, 10s))
                    << step[0] << ": " << done.err;
            }
        }
    }
    // To every process of the server: PipeWire's are a group.
    void signalServer(int sig) {
        if (GetParam().pipewire)
            ::kill(-server_->pid(), sig);
        else
            server_->signal(sig);
    }
    // Pindle's stream is on the server running now: on PipeWire's road one node, of a client of
    // PipeWire's own protocol, asking for Pindle's quantum; on PulseAudio a sink input.
    bool pindleOnServer(std::string& seen) const {
        if (GetParam().pipewire) {
            seen = "clients: " + pipewireClients();
            const std::string latency = pipewireLatency();
            seen += "nodes' latency: " + latency;
            return pipewireClients() == "protocol-native\n" &&
                   latency == std::string(kQuantum) + "\n";
        }
        seen = pactl({"list", "sink-inputs"}).out;
        return seen.find("application.process.binary = \"Pindle\"") != std::string::npos;
    }

    Env env() const {
        return {{"XDG_RUNTIME_DIR", runtime_.str()}, {"PULSE_SERVER", std::nullopt}};
    }
    RunResult pactl(std::vector<std::string> args) const {
        args.insert(args.begin(), "pactl");
        return run(ProcessOptions{args, "", env()});
    }
    // How Pindle's clients reached the server: PipeWire's own protocol ("protocol-native") or
    // PulseAudio's, through pipewire-pulse ("protocol-pulse"); one line each.
    std::string pipewireClients() const {
        return run(ProcessOptions{{"sh", "-c",
                                   "pw-dump | jq -r '.[] | .info.props? | "
                                   "select(.[\"application.process.binary\"] == \"Pindle\") | "
                                   ".[\"pipewire.protocol\"] // empty' | sort -u"},
                                  "",
                                  env()})
            .out;
    }
    // The latency each node of Pindle's asks of the graph (`node.latency`), one line each.
    std::string pipewireLatency() const {
        return run(ProcessOptions{
                       {"sh", "-c",
                        "pw-dump | jq -r '[.[] | select(.type == \"PipeWire:Interface:Client\") | "
                        "select(.info.props[\"application.process.binary\"] == \"Pindle\") | "
                        ".id] as $pindle | .[] | select(.type == \"PipeWire:Interface:Node\") "
                        "| .info.props | select(.[\"client.id\"] as $c | $pindle | index($c)) "
                        "| .[\"node.latency\"] // \"none\"'"},
                       "",
                       env()})
            .out;
    }

    // How many of process `pid`'s threads run under scheduling `policy`.
    static int threadsIn(pid_t pid, int policy) {
        int count = 0;
        const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
        for (const auto& task : fs::directory_iterator(tasks))
            count += (sched_getscheduler(std::stoi(task.path().filename().string())) &
                      ~SCHED_RESET_ON_FORK) == policy;
        return count;
    }

    // The "Buffer Latency" of Pindle's sink input in `pactl list sink-inputs`.
    static std::optional<long> bufferUsec(const std::string& inputs) {
        for (size_t at = inputs.find("Sink Input #"); at != std::string::npos;) {
            const size_t next = inputs.find("Sink Input #", at + 1);
            const std::string input = inputs.substr(at, next - at);
            const size_t latency = input.find("Buffer Latency: ");
            if (input.find("application.process.binary = \"Pindle\"") != std::string::npos &&
                latency != std::string::npos)
                return std::atol(input.c_str() + latency + 16);
            at = next;
        }
        return std::nullopt;
    }

    TempDir runtime_{"pindle-runtime"};
    std::unique_ptr<Process> server_;
};

TEST_P(SoundServerTest, PlaysThroughTheServer) {
    if (GetParam().stalePipeWire) {
        // Bound and closed: the name stays, a connection to it is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (runtime_.path() / "pipewire-0").string();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    WorkDir work;
    work.withSharedData();
    Env env = this->env();
    env["SDL_AUDIODRIVER"] = std::nullopt;
    PindleApp app(work.path(), env);
    ASSERT_NE(app.waitForWindow(), 0u);

    // Pindle keeps a stream on the server from the start (on PipeWire SDL does).
    std::string seen;
    EXPECT_TRUE(waitUntil([&] { return pindleOnServer(seen); }, 10s))
        << "no stream of Pindle's on the server (on PipeWire, its clients came through: " << seen
        << ")";
    // Both servers want the stream filled in time, busy machine or not: where real time may be
    // had, the threads that mix it have it (PipeWire's own stream thread is FIFO).
    if (run(ProcessOptions{{"chrt", "-r", "1", "true"}}).status == 0) {
        EXPECT_GE(
            threadsIn(app.process().pid(), SCHED_RR) + threadsIn(app.process().pid(), SCHED_FIFO),
            1)
            << "no thread of Pindle's is real-time";
    }

    // On PulseAudio each sound is on the server well ahead of what it plays, so that a server too
    // busy to take Pindle's writes for a while plays no gap: the server says how far.
    if (!GetParam().pipewire) {
        const std::optional<long> ahead = bufferUsec(pactl({"list", "sink-inputs"}).out);
        ASSERT_TRUE(ahead) << pactl({"list", "sink-inputs"}).out;
        EXPECT_GE(*ahead, 100'000) << "Pindle's stream is held only " << *ahead << " us ahead";
    }

    const std::string err = app.process().err();
    if (*GetParam().err) {
        EXPECT_EQ(lines(err).size(), 1u) << err;
        EXPECT_NE(err.find(GetParam().err), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, SoundServerTest,
                         ::testing::Values(Road{"PipeWire", true, false, ""},
                                           Road{"PulseAudio", false, false, ""},
                                           Road{"StalePipeWireSocket", false, true,
                                                "PipeWire's own audio driver did not open"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same roads, with the server failing under a running Pindle.
class ServerFaultTest : public SoundServerTest {
  protected:
    void SetUp() override {
        SoundServerTest::SetUp();
        if (HasFatalFailure()) return;
        work_.withSharedData();
        Env env = this->env();
        env["SDL_AUDIODRIVER"] = std::nullopt;
        app_ = std::make_unique<PindleApp>(work_.path(), env);
        ASSERT_NE(app_->waitForWindow(), 0u);
        std::string seen;
        ASSERT_TRUE(waitUntil([&] { return pindleOnServer(seen); }, 10s)) << seen;
    }

    WorkDir work_;
    std::unique_ptr<PindleApp> app_;
};

// The desktop's sound service restarts: the key after it plays on the new server, and the
// parent reads one line about it. A key while there is no server still shows its picture and
// writes its files.
TEST_P(ServerFaultTest, TheSoundComesBackAfterARestart) {
    signalServer(SIGKILL);
    ASSERT_TRUE(server_->wait(10s));
    pressKey("b");
    EXPECT_TRUE(app_->waitForFile("b.ogg")) << "stderr: " << app_->process().err();
    EXPECT_TRUE(app_->waitForFile("butterfly.jpg")) << "stderr: " << app_->process().err();

    startServer();
    std::string seen;
    ASSERT_FALSE(pindleOnServer(seen)) << "a stream of Pindle's on the new server before a key";
    int keys = 0;
    for (const char* key : {"a", "c", "d"}) {
        pressKey(key);
        ++keys;
        if (waitUntil([&] { return pindleOnServer(seen); }, 3s)) break;
    }
    EXPECT_TRUE(pindleOnServer(seen))
        << "no stream of Pindle's on the new server after " << keys << " keys: " << seen;
    std::cout << "[ measured ] on the new server after " << keys << " key(s)\n";
    // Our own PipeWire connection is made again at once: the first key finds the new server.
    if (GetParam().pipewire) {
        EXPECT_EQ(keys, 1);
    }

    ASSERT_TRUE(app_->process().running());
    const std::string err = app_->process().err();
    EXPECT_EQ(lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("Pindle: the sound output was lost"), std::string::npos) << err;
}

// A hung server (stopped): keys are still answered, their sounds handed to a stream that no
// longer plays, and Escape still ends Pindle at once, with status 0; nothing waits for the server.
TEST_P(ServerFaultTest, AStoppedServerHoldsUpNoKeyNorTheEnd) {
    pressKey("a");
    ASSERT_TRUE(app_->waitForFile("a.ogg")) << "stderr: " << app_->process().err();
    signalServer(SIGSTOP);
    pressKeys({"b", "c", "b", "1"});
    EXPECT_TRUE(app_->waitForFile("butterfly.jpg")) << "stderr: " << app_->process().err();
    EXPECT_TRUE(app_->waitForFile("1.ogg")) << "stderr: " << app_->process().err();
    EXPECT_TRUE(
        waitUntil([&] { return app_->process().out().find("white\n") != std::string::npos; }, 5s))
        << "the digit's colour was not painted; stdout: " << app_->process().out();
    const auto pressed = std::chrono::steady_clock::now();
    pressKey("Escape");
    const std::optional<int> status = app_->waitForExit(1s);
    std::cout << "[ measured ] ended " << msSince(pressed) << " ms after Escape\n";
    ASSERT_TRUE(status) << "still running " << hangBound(1s).count()
                        << " ms after Escape, with the server stopped";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app_->process().err();
    EXPECT_EQ(app_->process().err(), "");
    signalServer(SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Roads, ServerFaultTest,
                         ::testing::Values(Road{"PipeWire", true, false, ""},
                                           Road{"PulseAudio", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pindle on its own PulseAudio road, on PulseAudio and on pipewire-pulse (where Pindle is kept
// from seeing PipeWire's own socket, as where PipeWire's driver does not open).
class PulseRoadTest : public SoundServerTest {
  protected:
    Env pindleEnv() const {
        Env env = this->env();
        env["SDL_AUDIODRIVER"] = std::nullopt;
        if (GetParam().pipewire) env["PIPEWIRE_REMOTE"] = (runtime_.path() / "none").string();
        return env;
    }
    // How many streams of Pindle's the server holds.
    int pindleStreams() const {
        const std::string inputs = pactl({"list", "sink-inputs"}).out;
        int count = 0;
        for (size_t at = 0;
             (at = inputs.find("application.process.binary = \"Pindle\"", at)) != std::string::npos;
             ++at)
            ++count;
        return count;
    }
    // Whether the sink plays anything within `length` while `press` types keys: its monitor is
    // recorded meanwhile.
    bool heard(std::chrono::milliseconds length, const std::function<void()>& press) const {
        Process recorder(ProcessOptions{
            {"timeout", std::to_string(length.count() / 1000.0), "parec", "-d", "nul.monitor",
             "--raw", "--format=s16le", "--channels=1", "--rate=44100", "--latency-msec=20"},
            "",
            env()});
        // Until the recorder is on the server: a source output.
        waitUntil([&] { return pactl({"list", "short", "source-outputs"}).out != ""; }, 5s);
        press();
        recorder.wait(length + 10s);
        const std::string raw = recorder.out();
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            int16_t sample;
            std::memcpy(&sample, raw.data() + i, 2);
            if (std::abs(int{sample}) > 100) return true;
        }
        return false;
    }
    // Pindle on the road, with its first stream on the server.
    void startPindle() {
        work_.withSharedData();
        app_ = std::make_unique<PindleApp>(work_.path(), pindleEnv());
        ASSERT_NE(app_->waitForWindow(), 0u);
        ASSERT_TRUE(waitUntil([&] { return pindleStreams() > 0; }, 10s)) << app_->process().err();
    }
    // Whether one of a few keys pressed now, in two seconds, is heard.
    bool aKeyIsHeard() const {
        return heard(2s, [] {
            for (int i = 0; i < 3; ++i) {
                pressKey("a");
                std::this_thread::sleep_for(600ms);
            }
        });
    }
    // The server's memory, in kB: on PipeWire, pipewire-pulse's.
    long serverKb() const {
        if (!GetParam().pipewire) return 0;
        const std::string pid = run(ProcessOptions{{"pgrep", "-g", std::to_string(server_->pid()),
                                                    "-x", "pipewire-pulse"}})
                                    .out;
        std::ifstream status("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
    // Stops the server for `stopped` of every `period`, for `total`, from another thread.
    std::thread stall(std::chrono::milliseconds stopped, std::chrono::milliseconds period,
                      std::chrono::milliseconds total) {
        return std::thread([=, this] {
            const auto end = std::chrono::steady_clock::now() + total;
            while (std::chrono::steady_clock::now() < end) {
                signalServer(SIGSTOP);
                std::this_thread::sleep_for(stopped);
                signalServer(SIGCONT);
                std::this_thread::sleep_for(period - stopped);
            }
        });
    }

    WorkDir work_;
    std::unique_ptr<PindleApp> app_;
};

// A child mashing keys while the server stops for seconds, then while it stalls a fifth of every
// second: Pindle keeps a few streams on it, says once that it does not answer, and the next key
// is heard; pipewire-pulse, which sets no limit of its own, does not grow.
TEST_P(PulseRoadTest, StreamsStayFewWhileTheServerStalls) {
    ASSERT_NO_FATAL_FAILURE(startPindle());
    PindleApp& app = *app_;
    pressKey("a");
    const long before = serverKb();

    const std::vector<std::string> keys{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    std::vector<std::string> fifty;
    for (int i = 0; i < 5; ++i) fifty.insert(fifty.end(), keys.begin(), keys.end());
    std::thread stopped = stall(5s, 6s, 1s);
    pressKeys(fifty, 100);
    stopped.join();
    // Every second for a minute and a half (less where the sanitizers slow everything down).
    const auto stalling = kSanitized ? 20s : 90s;
    std::thread stalls = stall(200ms, 1s, stalling);
    for (const auto end = std::chrono::steady_clock::now() + stalling;
         std::chrono::steady_clock::now() < end;)
        pressKeys(keys, 50);
    stalls.join();
    signalServer(SIGCONT);

    int streams = 0;
    EXPECT_TRUE(waitUntil([&] { return (streams = pindleStreams()) <= 4; }, 5s))
        << streams << " streams of Pindle's on the server";
    std::cout << "[ measured ] " << pindleStreams() << " streams of Pindle's on the server\n";
    EXPECT_TRUE(heard(3s, [] { pressKey("m"); })) << "the next key was not heard";
    if (GetParam().pipewire) {
        const long after = serverKb();
        std::cout << "[ measured ] pipewire-pulse " << before << " kB before, " << after
                  << " kB after\n";
        EXPECT_LT(after, before + 50'000)
            << "pipewire-pulse grew from " << before << " to " << after << " kB";
    }
    ASSERT_TRUE(app.process().running());
    const std::string err = app.process().err();
    EXPECT_EQ(lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("the sound server does not answer"), std::string::npos) << err;
}

// A server stopped before Pindle starts: the window comes at once, with one line, and the sound
// once the server goes on.
TEST_P(PulseRoadTest, AServerStoppedAtTheStartHoldsNothingUp) {
    WorkDir work;
    work.withSharedData();
    signalServer(SIGSTOP);
    PindleApp app(work.path(), pindleEnv());
    const bool shown = app.waitForWindow(3s) != 0u;
    std::cout << "[ measured ] window " << msSince(app.started()) << " ms after the start\n";
    signalServer(SIGCONT);
    ASSERT_TRUE(shown) << "no window within 3 s: " << app.process().err();
    const std::string err = app.process().err();
    EXPECT_EQ(lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("the sound server does not answer"), std::string::npos) << err;

    EXPECT_TRUE(aKeyIsHeard()) << "no key heard once the server went on: " << app.process().err();
    EXPECT_EQ(lines(app.process().err()).size(), 1u) << app.process().err();
}

// The server restarts into one that hangs: the keys meanwhile are answered at once, silently, and
// the sound comes back once the server goes on.
TEST_P(PulseRoadTest, ARestartIntoAHungServerCostsAKeyNothing) {
    ASSERT_NO_FATAL_FAILURE(startPindle());
    PindleApp& app = *app_;
    signalServer(SIGKILL);
    ASSERT_TRUE(server_->wait(10s));
    startServer();
    signalServer(SIGSTOP);
    pressKeys({"b", "c"});
    // The window answers the keys: each shows its picture, and its files are written.
    EXPECT_TRUE(app.waitForFile("cow.jpg", fs::file_time_type::min(), 3s)) << app.process().err();
    signalServer(SIGCONT);
    EXPECT_TRUE(aKeyIsHeard()) << "no key heard once the server went on: " << app.process().err();
    const std::string err = app.process().err();
    EXPECT_EQ(lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("the sound output was lost"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Roads, PulseRoadTest,
                         ::testing::Values(Road{"PipeWirePulse", true, false, ""},
                                           Road{"PulseAudio", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each sound is a decoder of its own on the road's connection, made at its key and let go at the
// next: after a thousand keys nothing of them is left.
class ThousandKeysTest : public ServerFaultTest {
  protected:
    // Types `n` keys of every kind; true once Pindle has used no processor time for a while.
    bool type(int n) {
        static const std::vector<std::string> keys{"a", "b", "c",     "m",    "z",  "q",    "0",
                                                   "7", "4", "space", "Left", "F1", "comma"};
        std::vector<std::string> batch;
        for (int i = 0; i < n; ++i) batch.push_back(keys[i % keys.size()]);
        pressKeys(batch, 4);
        return waitForIdle(app_->process(), 60s);
    }
};

TEST_P(ThousandKeysTest, LeaveNothingBehind) {
    // Every picture shown once and kept, every sound met.
    ASSERT_TRUE(type(200)) << "stderr: " << app_->process().err();
    const long warm = app_->process().residentKb();
    ASSERT_TRUE(type(1000)) << "stderr: " << app_->process().err();
    const long after = app_->process().residentKb();
    std::cout << "[ measured ] VmRSS " << warm << " kB after 200 keys, " << after
              << " kB after 1200\n";
    ASSERT_TRUE(app_->process().running());
    EXPECT_EQ(app_->process().err(), "");
    // A sanitized build keeps freed memory in quarantine, so it grows whatever the program does;
    // LeakSanitizer looks for leaks at its exit instead. Elsewhere 16 MB is what rests of the
    // allocator and the last pictures move the figure by (tests/e2e/mash_test.cpp), and a sound
    // left behind at each key is more.
    if (!kSanitized) {
        EXPECT_LT(after - warm, 16 * 1024) << "kB grown over 1000 keys";
    }
    std::string seen;
    EXPECT_TRUE(pindleOnServer(seen)) << seen;
}

INSTANTIATE_TEST_SUITE_P(Roads, ThousandKeysTest,
                         ::testing::Values(Road{"PipeWire", true, false, ""},
                                           Road{"PulseAudio", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pindle_test
