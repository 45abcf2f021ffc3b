// The real Pindle binary as a test drives it: its own working folder and resource folder, its
// window found by title, its scratch files watched.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data.h"
#include "process.h"
#include "temp_dir.h"
#include "wait.h"
#include "x11.h"

namespace pindle_test {

inline constexpr const char* kTitle = "Pindle. By Quorvane.";

// Built with the sanitizers (PINDLE_SANITIZE), the program runs several times slower and checks
// for leaks on its way out: a test that bounds its speed allows for that.
#ifdef PINDLE_E2E_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

using Env = std::map<std::string, std::optional<std::string>>;

class PindleApp {
  public:
    // Starts Pindle in `workDir`, with a fresh resource folder unless `env` names one; through
    // `wrapper` (e.g. a shell that closes a descriptor first) when given: the binary's path is
    // its last argument.
    explicit PindleApp(const fs::path& workDir, Env env = {},
                       std::vector<std::string> wrapper = {});

    Process& process() { return *process_; }
    // In the cache folder of the environment it was given: its own fresh one unless `env` named
    // another.
    fs::path resourceFolder() const { return resourceFolder_; }
    fs::path resourceFile(const std::string& name) const { return resourceFolder() / name; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // Waits for the window to be mapped, maximised and active; fails the test otherwise.
    Window waitForWindow(std::chrono::milliseconds timeout = 15s);
    // The status once it has ended, or nullopt.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s) {
        return process_->wait(timeout);
    }
    // True once `name` exists in the resource folder and was written after `since`. Take `since`
    // from the file system (a file's time), never from a clock: file times are coarser.
    bool waitForFile(const std::string& name,
                     std::filesystem::file_time_type since = std::filesystem::file_time_type::min(),
                     std::chrono::milliseconds timeout = 5s);

  private:
    std::unique_ptr<TempDir> cache_;
    fs::path resourceFolder_;
    std::unique_ptr<Process> process_;
    std::chrono::steady_clock::time_point started_;
};

// A working folder for one run: empty, or holding copies of the shared data files.
struct WorkDir : TempDir {
    WorkDir() : TempDir("pindle-work") {}
    WorkDir& withSharedData();
};

// Every test of the real program needs a display with a window manager; without one it fails
// at once, saying so, instead of skipping.
class E2eTest : public ::testing::Test {
  protected:
    void SetUp() override;
};

// Keeps the screenshot next to the test binary, as a PPM file, when the test has failed by the
// time this goes out of scope.
struct KeepOnFailure {
    const Image& shot;
    std::string what;
    ~KeepOnFailure();
};

}  // namespace pindle_test
