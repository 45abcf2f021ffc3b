// A screen of a chosen size for one test: a private Xvfb with a US keyboard layout and openbox,
// gone with the object. For what the shared display (tests/support/with-display, 1920x1080)
// cannot show: small laptop screens, and large ones that a scaled desktop makes small.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace pindle_test {

class OwnScreen {
  public:
    // Throws when the server or the window manager does not come up.
    OwnScreen(int width, int height);
    ~OwnScreen();
    OwnScreen(const OwnScreen&) = delete;
    OwnScreen& operator=(const OwnScreen&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // Kills the X server at once, as a crash would: its clients lose their connection.
    void killServer() { server_->kill(); }

  private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string display_;
};

}  // namespace pindle_test
