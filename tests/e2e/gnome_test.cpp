// Pindle under a real GNOME Shell on Wayland, headless (tests/desktops/gnome-wayland): GNOME asks
// once whether Pindle may take its shortcuts, remembers the answer for the installed desktop file,
// and every later start fills the monitor with no title bar, keeps Alt+F4, Alt+Tab and Super (even
// after Super+Escape gave them back to GNOME) and the hot corner from the desktop, and ends on
// Escape; the pointer is asked to stay in the window. With the parent's choice, a held Escape is
// timed by the shell's stamps however late Pindle reaches it; its keys answer by the key, whatever
// input source GNOME is given while it runs (French, Russian); and the shell killed under Pindle
// ends it with Pindle's line. GNOME drawing with the CPU is slow: one desktop for the whole test,
// several starts in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <regex>
#include <thread>

#include "e2e/pindle_app.h"

namespace pindle_test {
namespace {

const std::string kit = PINDLE_SOURCE_DIR "/tests/desktops/gnome-wayland";
const std::string appId = "com.quorvane.pindle.desktop";
const std::string screen = "1366x768";

bool onPath(const std::string& program) {
    return run(ProcessOptions{{"sh", "-c", "command -v " + program}}).status == 0;
}

// A line of the kit's tab separated output.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    return f;
}

class HeadlessGnome {
  public:
    // `entry`: Pindle's desktop file; by default one that starts the build's Pindle itself.
    explicit HeadlessGnome(std::string entry = "") : dir_("pindle-gnome") {
        if (entry.empty())
            entry = "[Desktop Entry]\nType=Application\nName=Pindle\nExec=" +
                    std::string(PINDLE_BINARY) + "\nTerminal=false\n";
        // Known to the shell from its start: a desktop file written while it runs is noticed only
        // seconds later.
        writeText(applications() / appId, entry);
        started_ = run(ProcessOptions{{kit, "start"}, {}, env()}, 330s);
    }
    ~HeadlessGnome() { run(ProcessOptions{{kit, "stop"}, {}, env()}, 60s); }

    std::string failure() const {
        return started_.status == 0 ? "" : "gnome-wayland start failed: " + started_.err;
    }
    fs::path applications() const {
        fs::create_directories(dir_ / "home/.local/share/applications");
        return dir_ / "home/.local/share/applications";
    }
    // The kit's command (key, windows, allow, ...); its output.
    std::string ctl(std::vector<std::string> args) const {
        args.insert(args.begin(), kit);
        RunResult r = run(ProcessOptions{args, {}, env()}, 60s);
        if (r.status != 0) throw std::runtime_error(args.at(1) + ": " + r.err);
        return r.out;
    }
    // Runs a program inside the desktop's session: `wrapper` for PindleApp, or a command's start.
    std::vector<std::string> inside() const {
        return {"sh", "-c", ". \"$0\"; exec \"$@\"", (dir_ / "env").string()};
    }
    // Pindle's window as the shell sees it: "focus WxH app-id", or "" when it has none.
    std::string pindle() const {
        for (const std::string& line : lines(ctl({"windows"}))) {
            const std::vector<std::string> f = tabFields(line);
            if (f.size() == 6 && f[5] == kTitle) return f[1] + " " + f[3] + " " + f[4];
        }
        return "";
    }
    fs::path path() const { return dir_.path(); }
    // How many windows of Pindle's the shell has.
    size_t pindles() const {
        size_t n = 0;
        for (const std::string& line : lines(ctl({"windows"})))
            n += line.ends_with(std::string("\t") + kTitle);
        return n;
    }
    // Ends GNOME Shell as a crash would; the rest of the session stays until the destructor.
    void crashShell() const {
        const std::string runtime = "XDG_RUNTIME_DIR=" + (dir_ / "run").string();
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string cmdline, environment;
            try {
                cmdline = readText(e.path() / "cmdline");
                environment = readText(e.path() / "environ");
            } catch (const std::exception&) {
                continue;  // gone, or not ours to read
            }
            if (!cmdline.starts_with(std::string("gnome-shell\0", 12))) continue;
            const std::string nul(1, '\0');
            if ((nul + environment).find(nul + runtime + nul) == std::string::npos) continue;
            ::kill(std::stoi(name), SIGKILL);
            return;
        }
        throw std::runtime_error("no GNOME Shell runs in " + dir_.str());
    }

  private:
    Env env() const {
        return {{"DESKTOP_DIR", dir_.str()}, {"DESKTOP_SIZE", screen}, {"TMPDIR", dir_.str()}};
    }

    TempDir dir_;
    RunResult started_{};
};

// The colour of one pixel of the screen, RRGGBB in hexadecimal.
std::string pixel(const HeadlessGnome& gnome, int x, int y) {
    const fs::path shot = gnome.path() / "shot.png";
    gnome.ctl({"shot", shot.string()});
    return runChecked({"convert", shot.string(), "-depth", "8", "-format",
                       "%[hex:u.p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"})
        .substr(0, 6);
}

// GNOME's keyboard layout, set as Settings → Keyboard sets it: its one input source.
void setInputSource(const HeadlessGnome& gnome, const std::string& xkb) {
    std::vector<std::string> argv = gnome.inside();
    const std::vector<std::string> set{"env",
                                       "HOME=" + (gnome.path() / "home").string(),
                                       "gsettings",
                                       "set",
                                       "org.gnome.desktop.input-sources",
                                       "sources",
                                       "[('xkb', '" + xkb + "')]"};
    argv.insert(argv.end(), set.begin(), set.end());
    RunResult r = run(ProcessOptions{argv}, 60s);
    if (r.status != 0) throw std::runtime_error("gsettings: " + r.err);
}

// Presses the physical key (evdev's code) until Pindle answers it with `sound`: the layout GNOME
// was just given reaches the window a moment later.
bool answersOnceSet(const HeadlessGnome& gnome, PindleApp& pindle, int evdev,
                    const std::string& sound) {
    for (int tries = 0; tries < 15; ++tries) {
        fs::remove(pindle.resourceFile(sound + ".ogg"));
        gnome.ctl({"key", "kc:" + std::to_string(evdev)});
        if (pindle.waitForFile(sound + ".ogg", fs::file_time_type::min(), 2s)) return true;
    }
    return false;
}

TEST(GnomeWayland, AskedOnceThenEveryStartFillsTheScreenAndKeepsTheDesktopsKeys) {
    for (const char* program : {"gnome-shell", "/usr/libexec/xdg-permission-store", "convert"})
        if (!onPath(program)) GTEST_SKIP() << program << " is not installed";
    HeadlessGnome gnome;
    ASSERT_EQ(gnome.failure(), "");
    WorkDir work;
    work.withSharedData();
    const std::string filled = "focus " + screen + " " + appId;

    {
        SCOPED_TRACE("first start: GNOME asks, the parent allows");
        PindleApp pindle(work.path(), {}, gnome.inside());
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() != ""; }, 60s, 500ms));
        EXPECT_EQ(gnome.pindle().substr(gnome.pindle().rfind(' ') + 1), appId);
        ASSERT_TRUE(waitUntil(
            [&] {
                gnome.ctl({"allow"});
                return gnome.ctl({"permissions"}).find(appId + "\tGRANTED") != std::string::npos;
            },
            60s, 2s));
        gnome.ctl({"key", "Escape"});
        // Right after the answer the first key may be lost.
        if (!pindle.waitForExit(10s)) gnome.ctl({"key", "Escape"});
        EXPECT_EQ(pindle.waitForExit(30s), 0);
    }

    // A window to switch to.
    Process other(ProcessOptions{[&] {
        auto argv = gnome.inside();
        for (const char* a : {"zenity", "--info", "--title=other", "--text=another window"})
            argv.push_back(a);
        return argv;
    }()});
    // Shown before Pindle starts, or it could come up over it.
    ASSERT_TRUE(waitUntil(
        [&] { return gnome.ctl({"windows"}).find("\tother\n") != std::string::npos; }, 60s, 500ms));

    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // The protocol's traffic, to read back the compositor's word that the pointer is held.
        PindleApp pindle(work.path(), {{"WAYLAND_DEBUG", "client"}}, gnome.inside());
        // No question this time: the window has the focus, over the whole monitor.
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() == filled; }, 60s, 500ms))
            << gnome.pindle();
        EXPECT_NE(gnome.ctl({"permissions"}).find(appId + "\tGRANTED"), std::string::npos);
        // Where GNOME draws a title bar's close button over a window; the panel is white.
        EXPECT_EQ(pixel(gnome, 1350, 12), "FFFFFF");
        gnome.ctl({"key", "Shift_L"});  // a key that may be lost

        struct Step {
            std::vector<std::string> keys;
            std::string then;  // a letter pressed after them, which Pindle must answer
        };
        const Step steps[] = {
            {{"Super_L+Escape", "Super_L"}, "a"},
            {{"Alt_L+F4"}, "b"},
            {{"Alt_L+Tab"}, "c"},
            {{"Super_L"}, "d"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.keys.front());
            std::vector<std::string> args{"key"};
            args.insert(args.end(), step.keys.begin(), step.keys.end());
            args.push_back(step.then);
            gnome.ctl(args);
            EXPECT_TRUE(pindle.waitForFile(step.then + ".ogg", fs::file_time_type::min(), 30s));
            EXPECT_EQ(gnome.pindle(), filled);
            EXPECT_EQ(gnome.ctl({"overview"}), "off\n");
        }
        gnome.ctl({"corner"});
        // The pointer held in the window: asked of the compositor for the window's own surface
        // with the seat's pointer, and taken (a refused or repeated request ends the connection,
        // and with it Pindle, which still answers below).
        EXPECT_TRUE(std::regex_search(
            pindle.process().err(),
            std::regex(
                R"(zwp_pointer_constraints_v1@\d+\.confine_pointer\(new id )"
                R"(zwp_confined_pointer_v1@\d+, wl_surface@\d+, wl_pointer@\d+, nil, 2\))")));
        gnome.ctl({"key", "e"});
        EXPECT_TRUE(pindle.waitForFile("e.ogg", fs::file_time_type::min(), 30s));
        EXPECT_EQ(gnome.ctl({"overview"}), "off\n");
        EXPECT_EQ(gnome.pindle(), filled);

        gnome.ctl({"key", "Escape"});
        EXPECT_EQ(pindle.waitForExit(30s), 0);
        if (HasFailure()) return;
    }

    {
        // Timed by the shell's own stamps: Pindle stopped while Escape goes down, as a window
        // busy with a row of photos is, reaches the press late. A tap is a key still; a hold of
        // 4.2 s of which the window hears only the last second ends it.
        SCOPED_TRACE("only a held Escape ends Pindle");
        writeText(work / "settings", "escape-ends-only-when-held = yes\n");
        PindleApp pindle(work.path(), {}, gnome.inside());
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() == filled; }, 60s, 500ms))
            << gnome.pindle();
        gnome.ctl({"key", "Shift_L"});  // a key that may be lost
        auto answered = [&](const std::string& key) {
            const auto before = fs::file_time_type::clock::now();
            gnome.ctl({"key", key});
            return pindle.waitForFile(key + ".ogg", before, 30s);
        };
        ASSERT_TRUE(answered("b"));  // reached at once
        pindle.process().signal(SIGSTOP);
        gnome.ctl({"down", "Escape"});
        std::this_thread::sleep_for(1200ms);
        gnome.ctl({"up", "Escape"});
        std::this_thread::sleep_for(2s);
        pindle.process().signal(SIGCONT);
        EXPECT_TRUE(answered("c")) << "the key after a tap reached late was not answered";
        ASSERT_TRUE(pindle.process().running()) << "a tap reached late ended it";

        pindle.process().signal(SIGSTOP);
        gnome.ctl({"down", "Escape"});
        std::this_thread::sleep_for(3200ms);
        pindle.process().signal(SIGCONT);
        std::this_thread::sleep_for(1s);
        gnome.ctl({"up", "Escape"});
        EXPECT_EQ(pindle.waitForExit(30s), 0) << "a hold of 4.2 s reached 3.2 s late";
        fs::remove(work / "settings");
        if (HasFailure()) return;
    }

    {
        SCOPED_TRACE("the input source changed while Pindle runs: French, then Russian");
        PindleApp pindle(work.path(), {}, gnome.inside());
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() == filled; }, 60s, 500ms))
            << gnome.pindle();
        struct Source {
            std::string xkb;
            int changed;  // a key that answers "a" once the layout is this one, another before
            std::vector<std::pair<int, std::string>> keys;  // evdev code, its answer
        };
        // Evdev codes: 2 the main row's 1, 16 US Q's place (AZERTY's A), 30 US A's, 48 US B's.
        const Source sources[] = {
            {"fr", 16, {{2, "1"}, {30, "q"}}},
            {"ru", 30, {{2, "1"}, {48, "b"}}},
        };
        for (const Source& source : sources) {
            SCOPED_TRACE(source.xkb);
            setInputSource(gnome, source.xkb);
            ASSERT_TRUE(answersOnceSet(gnome, pindle, source.changed, "a"))
                << "stderr: " << pindle.process().err();
            for (const auto& [evdev, answer] : source.keys) {
                SCOPED_TRACE("kc:" + std::to_string(evdev) + " -> " + answer);
                fs::remove(pindle.resourceFile(answer + ".ogg"));
                const size_t before = lines(pindle.process().out()).size();
                gnome.ctl({"key", "kc:" + std::to_string(evdev)});
                EXPECT_TRUE(pindle.waitForFile(answer + ".ogg", fs::file_time_type::min(), 30s));
                if (answer == "1") {
                    EXPECT_TRUE(waitUntil(
                        [&] { return lines(pindle.process().out()).size() == before + 2; }, 30s));
                    const std::vector<std::string> out = lines(pindle.process().out());
                    EXPECT_EQ(out.size() > before ? out[before] : "", "white");
                }
            }
        }
        gnome.ctl({"key", "Escape"});
        EXPECT_EQ(pindle.waitForExit(30s), 0);
        if (HasFailure()) return;
    }

    // Last, as the desktop goes with it: the shell gone under Pindle is the display gone.
    SCOPED_TRACE("GNOME Shell gone");
    PindleApp pindle(work.path(), {}, gnome.inside());
    ASSERT_TRUE(waitUntil([&] { return gnome.pindle() == filled; }, 60s, 500ms)) << gnome.pindle();
    gnome.crashShell();
    EXPECT_EQ(pindle.waitForExit(30s), 1);
    const std::vector<std::string> said = lines(pindle.process().err());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Pindle: the display is gone; start Pindle again from the desktop");
}

// What the shell's notification service was asked and answered (tests/desktops/lib/
// notifications.py on the desktop's bus).
class Notifications {
  public:
    struct Sent {
        std::string id, app, urgency, summary, body;
    };
    explicit Notifications(const HeadlessGnome& gnome)
        : watch_(ProcessOptions{[&] {
              auto argv = gnome.inside();
              argv.push_back("/usr/bin/python3");
              argv.push_back(PINDLE_SOURCE_DIR "/tests/desktops/lib/notifications.py");
              return argv;
          }()}) {
        waitUntil([&] { return watch_.out().starts_with("ready\n") || !watch_.running(); }, 30s,
                  50ms);
    }
    std::string failure() {
        return watch_.out().starts_with("ready\n") ? "" : "no bus monitor: " + watch_.err();
    }
    std::vector<Sent> sent() const {
        std::vector<Sent> all;
        for (const std::vector<std::string>& f : fields("sent"))
            if (f.size() == 6) all.push_back({f[1], f[2], f[3], unescaped(f[4]), unescaped(f[5])});
        return all;
    }
    // Pindle's notifications the service still holds: sent, and not said to be closed.
    std::vector<Sent> remaining() const {
        std::vector<Sent> left;
        for (const Sent& s : sent()) {
            bool closed = false;
            for (const std::vector<std::string>& f : fields("closed")) closed |= f.at(1) == s.id;
            if (s.app == "Pindle" && !closed) left.push_back(s);
        }
        return left;
    }
    std::string log() const { return watch_.out(); }

  private:
    std::vector<std::vector<std::string>> fields(const std::string& kind) const {
        std::vector<std::vector<std::string>> found;
        for (const std::string& line : lines(watch_.out())) {
            const std::vector<std::string> f = tabFields(line);
            if (f[0] == kind) found.push_back(f);
        }
        return found;
    }
    static std::string unescaped(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        return out;
    }
    Process watch_;
};

// The words on the top of the screen, where the shell shows its banners, read by tesseract.
std::string bannerText(const HeadlessGnome& gnome) {
    const fs::path shot = gnome.path() / "banner.png", big = gnome.path() / "banner-big.png";
    gnome.ctl({"shot", shot.string()});
    runChecked({"convert", shot.string(), "-crop", "1366x220+0+0", "-resize", "200%", "-negate",
                big.string()});
    return run(ProcessOptions{{"tesseract", big.string(), "-"}}, 60s).out;
}

// Pindle as a parent starts it: installed, from its menu entry (gio launch: what the shell runs),
// with a parent's mistakes in own/. The parent is shown the way out and what to answer GNOME
// before any key reaches Pindle; a Deny is said after Pindle ends; Studio's Ask again makes GNOME
// ask at the next start; a double start makes one window; nothing stays running, and at most one
// of Pindle's notifications stays in the shell's list.
TEST(GnomeWayland, FromTheMenuTheParentIsToldTheWayOutAndGnomesQuestionOnePindleAtATime) {
    for (const char* program :
         {"gnome-shell", "/usr/libexec/xdg-permission-store", "convert", "tesseract", "gio"})
        if (!onPath(program)) GTEST_SKIP() << program << " is not installed";
    if (!fs::exists(PINDLE_DEFAULT_SET_DIR "/sounds"))
        GTEST_SKIP() << "no default set in " PINDLE_DEFAULT_SET_DIR;
    TempDir dir("pindle-gnome-menu");
    const fs::path prefix = dir / "prefix";
    const RunResult installed = run(
        ProcessOptions{{CMAKE_COMMAND, "--install", PINDLE_BUILD_DIR, "--prefix", prefix.string()}},
        300s);
    ASSERT_EQ(installed.status, 0) << installed.err;
    HeadlessGnome gnome(readText(prefix / DATADIR / "applications" / appId));
    ASSERT_EQ(gnome.failure(), "");
    Notifications notifications(gnome);
    ASSERT_EQ(notifications.failure(), "");

    const fs::path data = dir / "data";
    fs::create_directories(data / "own/sounds");
    runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                (data / "own/sounds/appel.wav").string(), "synth", "0.5", "sine", "440"});
    writeText(data / "own/sounds/memo.m4a", "a phone's recording");
    const std::string mark = "PINDLE_DATA_DIR=" + data.string();
    const Env env{{"PINDLE_DATA_DIR", data.string()},
                  {"SDL_AUDIODRIVER", "dummy"},
                  {"XDG_CACHE_HOME", (dir / "cache").string()},
                  {"TMPDIR", dir.str()}};
    const auto menuStart = [&] {
        auto argv = gnome.inside();
        for (const std::string& a :
             {std::string("gio"), std::string("launch"), (gnome.applications() / appId).string()})
            argv.push_back(a);
        return run(ProcessOptions{argv, {}, env}, 60s);
    };
    const auto answered = [&](const std::string& answer, const std::string& stored) {
        return waitUntil(
            [&] {
                gnome.ctl({answer});
                return gnome.ctl({"permissions"}).find(appId + "\t" + stored) != std::string::npos;
            },
            60s, 2s);
    };
    // Escape until Pindle ends (the first key after GNOME's question may be lost), then until
    // nothing started from the menu runs.
    const auto escape = [&](const std::string& label) {
        for (int i = 0; i < 3 && gnome.pindle() != ""; ++i) {
            gnome.ctl({"key", "Escape"});
            waitUntil([&] { return gnome.pindle() == ""; }, 10s, 100ms);
        }
        ASSERT_EQ(gnome.pindle(), "") << label;
        const auto gone = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitUntil([&] { return processesWith(mark).empty(); }, 10s, 20ms))
            << label << ": left running: " << processesWith(mark).front();
        std::cout << label << ": nothing of Pindle's ran "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count()
                  << " s after its window went\n";
    };

    {
        SCOPED_TRACE("first start: GNOME asks, a child's Escape answers Deny");
        ASSERT_EQ(menuStart().status, 0);
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() != ""; }, 120s, 500ms));
        // Before any key: the way out is on the screen, with what to answer GNOME.
        std::string banner;
        EXPECT_TRUE(waitUntil(
            [&] {
                banner = bannerText(gnome);
                return banner.find("Escape ends Pindle") != std::string::npos;
            },
            60s, 1s))
            << banner;
        const std::vector<Notifications::Sent> sent = notifications.sent();
        ASSERT_FALSE(sent.empty()) << notifications.log();
        EXPECT_EQ(sent[0].summary, "Escape ends Pindle");
        EXPECT_EQ(sent[0].urgency, "2");
        EXPECT_NE(sent[0].body.find("GNOME now asks \"Allow inhibiting shortcuts\": click Allow "
                                    "with the mouse"),
                  std::string::npos)
            << sent[0].body;
        ASSERT_TRUE(answered("deny", "DENIED"));
        ASSERT_NO_FATAL_FAILURE(escape("after Deny"));
        // One notification stays: what the parent must do, the build's words and GNOME's refusal.
        ASSERT_TRUE(waitUntil([&] { return notifications.sent().size() >= 2; }, 20s, 100ms));
        const std::vector<Notifications::Sent> left = notifications.remaining();
        ASSERT_EQ(left.size(), 1u) << notifications.log();
        EXPECT_EQ(left[0].summary, "Pindle left out some of your own files");
        for (const char* said :
             {"appel.wav: Pindle never asks for a sound named appel; Pindle Studio and the "
              "parents' "
              "guide list the names",
              "memo.m4a: Pindle does not read .m4a files; save it as WAV, FLAC, Ogg, Opus or MP3",
              "GNOME's question \"Allow inhibiting shortcuts\" was Deny",
              "open Pindle Studio and press \"Ask again\""})
            EXPECT_NE(left[0].body.find(said), std::string::npos) << said << "\n" << left[0].body;
    }

    {
        SCOPED_TRACE("Studio's Ask again");
        Process studio(ProcessOptions{[&] {
                                          auto argv = gnome.inside();
                                          argv.push_back(
                                              (prefix / BINDIR / "pindle-studio").string());
                                          return argv;
                                      }(),
                                      {},
                                      env});
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const std::string& line : lines(gnome.ctl({"windows"})))
                    if (line.ends_with("\tPindle Studio") &&
                        line.find("\tfocus\t") != std::string::npos)
                        return true;
                return false;
            },
            120s, 500ms))
            << gnome.ctl({"windows"}) << studio.err();
        EXPECT_TRUE(waitUntil(
            [&] {
                gnome.ctl({"key", "Alt_L+g"});
                return gnome.ctl({"permissions"}).find(appId) == std::string::npos;
            },
            30s, 2s))
            << gnome.ctl({"permissions"}) << studio.err();
        studio.kill();
    }

    {
        SCOPED_TRACE("a double click on the menu entry: GNOME asks again, one window");
        ASSERT_EQ(menuStart().status, 0);
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(menuStart().status, 0);
        ASSERT_TRUE(waitUntil([&] { return gnome.pindle() != ""; }, 120s, 500ms));
        ASSERT_TRUE(answered("allow", "GRANTED"));
        std::this_thread::sleep_for(2s);
        EXPECT_EQ(gnome.pindles(), 1u);
        const std::vector<Notifications::Sent> sent = notifications.sent();
        size_t wayOuts = 0;
        for (const Notifications::Sent& s : sent) wayOuts += s.summary == "Escape ends Pindle";
        EXPECT_EQ(wayOuts, 2u) << "the second start said nothing" << notifications.log();
        EXPECT_NE(sent.back().body.find("Allow inhibiting shortcuts"), std::string::npos)
            << notifications.log();
        ASSERT_NO_FATAL_FAILURE(escape("after Allow"));
        ASSERT_TRUE(waitUntil([&] { return notifications.sent().size() >= 4; }, 20s, 100ms));
        // The last start's own files, said again; the one before withdrawn; nothing of GNOME's.
        const std::vector<Notifications::Sent> left = notifications.remaining();
        ASSERT_EQ(left.size(), 1u) << notifications.log();
        EXPECT_NE(left[0].body.find("memo.m4a"), std::string::npos) << left[0].body;
        EXPECT_EQ(left[0].body.find("GNOME"), std::string::npos) << left[0].body;
    }
}

}  // namespace
}  // namespace pindle_test
