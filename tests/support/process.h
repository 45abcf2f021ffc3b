// Child processes of the tests (the program, pindle-pack, fixture tools): started with posix_spawn
// in a chosen folder and environment, stdout and stderr captured to files, waited for with a hang
// bound, killed when the owner goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace pindle_test {

using Env = std::map<std::string, std::optional<std::string>>;

struct ProcessOptions {
    ProcessOptions(std::vector<std::string> argv = {}, std::string cwd = {}, Env env = {})
        : argv(std::move(argv)), cwd(std::move(cwd)), env(std::move(env)) {}

    std::vector<std::string> argv;  // argv[0] is looked up in PATH when it holds no slash
    std::string cwd;                // empty: the test's own
    // Changes to the test's environment: a value sets the variable, nullopt removes it.
    Env env;
    std::optional<mode_t> umask;  // the child's; none: the test's own
};

// How a process ended: its exit code, or minus the signal that killed it.
std::string describeStatus(int status);

class Process {
  public:
    explicit Process(const ProcessOptions& options);  // throws when the program cannot start
    ~Process();                                       // SIGKILL and reap if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The status, or nullopt when it still runs after hangBound(timeout).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void signal(int sig);
    // Stops the process, however it ends; the status is kept.
    int kill();
    std::optional<int> status() const { return status_; }

    // From /proc while it runs: resident memory (VmRSS) in kB, and the processor time it has used
    // (user and system) in clock ticks. Throw once it has ended.
    long residentKb() const;
    long cpuTicks() const;

    // What it has written so far.
    std::string out() const;
    std::string err() const;

  private:
    bool reap(bool block);

    std::unique_ptr<TempDir> capture_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Every process below `root` (its children, theirs, ...), from /proc.
std::vector<pid_t> descendants(pid_t root);

// Whether a process below `root` runs `program` (by its name in /proc/PID/comm).
bool runsBelow(pid_t root, const std::string& program);

// Waits until the process has used no processor time for a while (every key it was sent handled,
// a held key's repeats included); false after `timeout`.
bool waitForIdle(Process& p, std::chrono::milliseconds timeout);

// The peak resident memory of a process and every process below it (helpers it starts), in kB:
// the sum of each one's own peak (VmHWM) as last seen, so never less than the tree's true peak as
// long as each helper is seen once. Call sample() often while the tree runs.
class TreePeak {
  public:
    explicit TreePeak(pid_t root) : root_(root) {}
    void sample();
    long kb() const;

  private:
    pid_t root_;
    std::map<pid_t, long> peaks_;
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs to the end; throws when it takes longer than hangBound(timeout) (and kills it).
RunResult run(const ProcessOptions& options,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// run() for a tool that must succeed; throws with its stderr otherwise.
std::string runChecked(const std::vector<std::string>& argv, const std::string& cwd = {});

// The lines of what a process printed, without their line ends.
std::vector<std::string> lines(const std::string& text);

// Every process of this machine whose environment holds `entry` ("NAME=value"), as "PID COMMAND":
// what a program started with that mark left running.
std::vector<std::string> processesWith(const std::string& entry);

}  // namespace pindle_test
