// Scratch folders and whole-file helpers for the in-process tests.
#pragma once

#include <filesystem>
#include <string>

namespace inproc {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object dies.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "pindle-inproc");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Every file and folder under `folder`, relative to it, sorted, one a line ("pindle/",
// "pindle/a.ogg"): what a test compares to see that nothing else was written.
std::string listing(const std::filesystem::path& folder);

// Throws naming the file when it cannot be read or written.
std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// Sets an environment variable for as long as the object lives, then puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const char* value);  // nullptr unsets it
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// chdir() for as long as the object lives.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::filesystem::path& to);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::filesystem::path old_;
};

}  // namespace inproc
