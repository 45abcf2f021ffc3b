#include "support/own_screen.h"

#include <csignal>
#include <stdexcept>

#include "support/wait.h"
#include "support/x11.h"

namespace pindle_test {

OwnScreen::OwnScreen(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server takes the first free display number itself and writes it to its
    // standard output once it accepts clients, so no two tests (or developers) pick the same.
    // -noreset and -ardelay as in with-display: keep the layout, no repeats of a slow key press.
    server_ = std::make_unique<Process>(
        ProcessOptions{{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                        "-noreset", "-ardelay", "10000"}});
    const bool up = waitUntil(
        [&] { return !server_->running() || server_->out().find('\n') != std::string::npos; }, 10s,
        20ms);
    const std::string out = server_->out();
    if (!up || out.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb " + screen + " did not start: " + server_->err());
    display_ = ":" + out.substr(0, out.find('\n'));

    const Env env{{"DISPLAY", display_}};
    run({{"setxkbmap", "-layout", "us"}, {}, env});
    windowManager_ = std::make_unique<Process>(ProcessOptions{{"openbox"}, {}, env});
    XConnection x(display_);
    if (!waitUntil([&] { return x.hasWindowManager() || !windowManager_->running(); }, 10s) ||
        !x.hasWindowManager())
        throw std::runtime_error("openbox did not start on " + display_ + ": " +
                                 windowManager_->err());
}

// The window manager first, then the server it talks to. The server is asked to end, so that it
// removes its lock file and socket; killed only if it does not.
OwnScreen::~OwnScreen() {
    for (Process* p : {windowManager_.get(), server_.get()}) {
        if (!p || !p->running()) continue;
        p->signal(SIGTERM);
        if (!p->wait(5s)) p->kill();
    }
}

}  // namespace pindle_test
