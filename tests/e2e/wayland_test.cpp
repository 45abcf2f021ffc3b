// Pindle on Wayland, natively (no Xwayland), under a headless sway with bindings that close the
// focused window: while Pindle runs they reach Pindle, not sway; Escape still ends it. Keys come
// from wtype, a virtual keyboard of the compositor's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/pindle_app.h"

namespace pindle_test {
namespace {

bool onPath(const std::string& program) {
    return run(ProcessOptions{{"sh", "-c", "command -v " + program}}).status == 0;
}

// sway without a screen, in a runtime folder of its own. sway refuses to run as root; as root the
// test runs it as nobody, and the programs that talk to it (root passes any permission) as root.
class HeadlessSway {
  public:
    HeadlessSway() : runtime_("pindle-sway") {
        const bool root = geteuid() == 0;
        if (root && chown(runtime_.path().c_str(), 65534, 65534) != 0)
            throw std::runtime_error("cannot give " + runtime_.str() + " to nobody");
        writeText(runtime_ / "config",
                  "output HEADLESS-1 resolution 1920x1080\n"
                  "bindsym Mod4+Shift+q kill\n"
                  "bindsym Mod1+F4 kill\n");
        std::vector<std::string> argv{"sway", "-c", (runtime_ / "config").string()};
        if (root)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        process_ = std::make_unique<Process>(ProcessOptions{argv,
                                                            runtime_.str(),
                                                            {{"XDG_RUNTIME_DIR", runtime_.str()},
                                                             {"WLR_BACKENDS", "headless"},
                                                             {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                             {"WLR_RENDERER", "pixman"},
                                                             {"DISPLAY", std::nullopt},
                                                             {"WAYLAND_DISPLAY", std::nullopt}}});
        waitUntil(
            [&] {
                if (!process_->running()) return true;
                for (const auto& e : fs::directory_iterator(runtime_.path()))
                    if (e.path().filename().string().starts_with("sway-ipc."))
                        ipc_ = e.path().string();
                return !ipc_.empty() && fs::exists(runtime_ / "wayland-1");
            },
            15s);
    }

    // Empty when it runs; otherwise why not.
    std::string failure() {
        if (!process_->running())
            return "sway ended (" + describeStatus(*process_->status()) + "): " + process_->err();
        if (ipc_.empty()) return "sway made no IPC socket in " + runtime_.str();
        return "";
    }

    // What a program needs to reach this compositor, and only it.
    Env clientEnv() const {
        return {{"XDG_RUNTIME_DIR", runtime_.str()},
                {"WAYLAND_DISPLAY", "wayland-1"},
                {"SWAYSOCK", ipc_},
                {"DISPLAY", std::nullopt},
                {"GDK_BACKEND", "wayland"}};
    }

    // Whether the window titled `title` is there and focused, as sway's tree says: "[true]",
    // "[false]", or "[]" when there is none.
    std::string focusOf(const std::string& title) const {
        const std::string filter =
            "[.. | objects | select(.name? == \"" + title + "\")] | map(.focused) | tostring";
        RunResult r = run(ProcessOptions{
            {"sh", "-c", "swaymsg -t get_tree | jq -r '" + filter + "'"}, {}, clientEnv()});
        return r.status == 0 ? lines(r.out).at(0) : "swaymsg failed: " + r.err;
    }

    // Types through a new virtual keyboard. Its first key can be lost, so a key Pindle ignores
    // goes first.
    void type(std::vector<std::string> wtypeArgs) const {
        std::vector<std::string> argv{"wtype", "-k", "KP_Add", "-s", "700"};
        argv.insert(argv.end(), wtypeArgs.begin(), wtypeArgs.end());
        RunResult r = run(ProcessOptions{argv, {}, clientEnv()});
        if (r.status != 0) throw std::runtime_error("wtype failed: " + r.err);
    }

  private:
    TempDir runtime_;
    std::unique_ptr<Process> process_;
    std::string ipc_;
};

TEST(Wayland, SwaysCloseBindingsReachPindleAndEscapeEndsIt) {
    for (const char* tool : {"sway", "swaymsg", "wtype", "jq", "setpriv"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps test)";
    HeadlessSway sway;
    if (std::string why = sway.failure(); !why.empty())
        GTEST_SKIP() << "headless sway cannot run here: " << why;

    WorkDir work;
    work.withSharedData();
    PindleApp app(work.path(), sway.clientEnv());
    ASSERT_TRUE(waitUntil(
        [&] { return sway.focusOf(kTitle) == "[true]" || !app.process().running(); }, 15s))
        << "Pindle's window is not focused in sway: " << sway.focusOf(kTitle)
        << "; stderr: " << app.process().err();
    ASSERT_TRUE(app.process().running()) << app.process().err();

    // sway's kill binding, then Alt+F4 (also bound to kill), then a letter. wtype's -M only sets
    // the modifiers' state, without a key event of their own, so Pindle answers Q and F4 alone.
    sway.type({"-M",  "logo", "-M",  "shift", "-k", "q",  "-m",  "shift", "-m",  "logo", "-s",
               "500", "-M",   "alt", "-k",    "F4", "-m", "alt", "-s",    "500", "-k",   "a"});
    EXPECT_TRUE(app.waitForFile("a.ogg")) << "A was not answered; " << app.process().err();
    EXPECT_TRUE(app.waitForFile("f4.ogg")) << "F4 was not answered; " << app.process().err();
    EXPECT_TRUE(app.waitForFile("q.ogg")) << "Q was not answered; " << app.process().err();
    ASSERT_TRUE(app.process().running())
        << "a binding ended it: " << describeStatus(*app.process().status());
    EXPECT_EQ(sway.focusOf(kTitle), "[true]");

    sway.type({"-k", "Escape"});
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    EXPECT_EQ(sway.focusOf(kTitle), "[]");
}

}  // namespace
}  // namespace pindle_test
