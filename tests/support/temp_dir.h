// Scratch folders, whole-file helpers, and the environment and working folder of a test.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace pindle_test {

namespace fs = std::filesystem;

// A scratch folder under $TMPDIR (or /tmp) that is gone again, with all in it, when the object
// dies.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "pindle-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Every file and folder under `folder`, relative to it, sorted; for "nothing was written here".
std::string listing(const std::filesystem::path& folder);
// The same with each file's bytes ("(folder)" for a folder): for "nothing here was changed".
std::map<std::string, std::string> contents(const std::filesystem::path& folder);

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& bytes);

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

}  // namespace pindle_test
