// A headless sway of a test's own, for Pindle natively on Wayland (no Xwayland): started in a
// runtime folder of its own, asked through swaymsg, typed to through wtype (a virtual keyboard).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {

// Whether `program` is on PATH.
bool onPath(const std::string& program);

// sway without a screen. sway refuses to run as root; as root it runs as nobody, and the programs
// that talk to it (root passes any permission) as root.
class HeadlessSway {
  public:
    HeadlessSway();
    // The first program it needs (sway, swaymsg, wtype, jq, setpriv) that is not installed, or "".
    static std::string missingTool();

    // Empty when it runs; otherwise why not.
    std::string failure();
    // What a program needs to reach this compositor, and only it.
    Env clientEnv() const;
    // Whether the window titled `title` is there and focused, as sway's tree says: "[true]",
    // "[false]", or "[]" when there is none.
    std::string focusOf(const std::string& title) const;
    // Types through a new virtual keyboard. Its first key can be lost, so a key Pindle ignores
    // goes first.
    void type(std::vector<std::string> wtypeArgs) const;
    // Ends it as a crash would: no client hears a word before its connection closes.
    void crash();

  private:
    TempDir runtime_;
    std::unique_ptr<Process> process_;
    std::string ipc_;
};

}  // namespace pindle_test
