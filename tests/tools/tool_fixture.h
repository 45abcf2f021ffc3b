// Temporary folders, child processes and fixture media for the pindle-pack tests.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace pack_test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct Outcome {
    int status = -1;  // the exit status; -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct RunOptions {
    std::optional<mode_t> umask;
    bool unsetDisplay = false;
    std::optional<std::string> display;  // DISPLAY for the child
    std::optional<std::string> cwd;
};

// Runs `args` (args[0] looked up in PATH) and waits for it.
Outcome run(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs the pindle-pack binary with `args`.
Outcome pindlePack(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs `args` and fails the current test (returning its stdout anyway) unless it exits with 0.
std::string mustRun(const std::vector<std::string>& args, const RunOptions& options = {});

// An Ogg Vorbis file: a `seconds` long tone of `hertz` made by sox and oggenc.
std::string makeOgg(const TempDir& scratch, int hertz, double seconds = 0.3);

// A 40x30 picture of one colour (an ImageMagick colour name) in the format `ext` names.
std::string makePicture(const TempDir& scratch, const std::string& colour, const std::string& ext);

std::vector<std::string> listFolder(const std::string& folder);  // sorted file names
bool exists(const std::string& path);
// Sets the modification (and access) time of every file in `folder`.
void setTimes(const std::string& folder, std::time_t when);
// 2001-01-01 12:00 UTC: a time no file of a test run has by chance.
inline constexpr std::time_t longAgo = 978'350'400;
mode_t modeOf(const std::string& path);  // permission bits
std::vector<std::string> lines(const std::string& text);

}  // namespace pack_test
