// Pindle under a real GNOME Shell on Wayland, headless (tests/desktops/gnome-wayland): GNOME asks
// once whether Pindle may take its shortcuts, remembers the answer for the installed desktop file,
// and every later start fills the monitor with no title bar, keeps Alt+F4, Alt+Tab and Super (even
// after Super+Escape gave them back to GNOME) and the hot corner from the desktop, and ends on
// Escape; the pointer is asked to stay in the window. With the parent's choice, a held Escape is
// timed by the shell's stamps however late Pindle reaches it; and the shell killed under Pindle
// ends it with Pindle's line. GNOME drawing with the CPU is slow: one desktop for the whole test,
// several starts in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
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

class HeadlessGnome {
  public:
    HeadlessGnome() : dir_("pindle-gnome") {
        // Known to the shell from its start: a desktop file written while it runs is noticed only
        // seconds later.
        writeText(applications() / appId, "[Desktop Entry]\nType=Application\nName=Pindle\nExec=" +
                                              std::string(PINDLE_BINARY) + "\nTerminal=false\n");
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
            std::vector<std::string> f;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
                 start = tab + 1)
                f.push_back(line.substr(start, tab - start));
            f.push_back(line.substr(start));
            if (f.size() == 6 && f[5] == kTitle) return f[1] + " " + f[3] + " " + f[4];
        }
        return "";
    }
    fs::path path() const { return dir_.path(); }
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

}  // namespace
}  // namespace pindle_test
