#include "support/headless_sway.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/wait.h"

namespace pindle_test {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
    return run(ProcessOptions{{"sh", "-c", "command -v " + program}}).status == 0;
}

std::string HeadlessSway::missingTool() {
    for (const char* tool : {"sway", "swaymsg", "wtype", "jq", "setpriv"})
        if (!onPath(tool)) return tool;
    return "";
}

HeadlessSway::HeadlessSway() : runtime_("pindle-sway") {
    const bool root = geteuid() == 0;
    if (root && chown(runtime_.path().c_str(), 65534, 65534) != 0)
        throw std::runtime_error("cannot give " + runtime_.str() + " to nobody");
    writeText(runtime_ / "config",
              "output HEADLESS-1 resolution 1920x1080\n"
              "bindsym Mod4+Shift+q kill\n"
              "bindsym Mod1+F4 kill\n");
    std::vector<std::string> argv{"sway", "-c", (runtime_ / "config").string()};
    if (root)
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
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
                if (e.path().filename().string().starts_with("sway-ipc.")) ipc_ = e.path().string();
            return !ipc_.empty() && fs::exists(runtime_ / "wayland-1");
        },
        15s);
}

std::string HeadlessSway::failure() {
    if (!process_->running())
        return "sway ended (" + describeStatus(*process_->status()) + "): " + process_->err();
    if (ipc_.empty()) return "sway made no IPC socket in " + runtime_.str();
    return "";
}

Env HeadlessSway::clientEnv() const {
    return {{"XDG_RUNTIME_DIR", runtime_.str()},
            {"WAYLAND_DISPLAY", "wayland-1"},
            {"SWAYSOCK", ipc_},
            {"DISPLAY", std::nullopt},
            {"GDK_BACKEND", "wayland"}};
}

std::string HeadlessSway::focusOf(const std::string& title) const {
    const std::string filter =
        "[.. | objects | select(.name? == \"" + title + "\")] | map(.focused) | tostring";
    RunResult r = run(ProcessOptions{
        {"sh", "-c", "swaymsg -t get_tree | jq -r '" + filter + "'"}, {}, clientEnv()});
    return r.status == 0 ? lines(r.out).at(0) : "swaymsg failed: " + r.err;
}

void HeadlessSway::type(std::vector<std::string> wtypeArgs) const {
    std::vector<std::string> argv{"wtype", "-k", "KP_Add", "-s", "700"};
    argv.insert(argv.end(), wtypeArgs.begin(), wtypeArgs.end());
    RunResult r = run(ProcessOptions{argv, {}, clientEnv()});
    if (r.status != 0) throw std::runtime_error("wtype failed: " + r.err);
}

void HeadlessSway::crash() {
    process_->signal(SIGKILL);
    process_->wait(5s);
}

}  // namespace pindle_test
