// Scratch folders and whole-file helpers for the in-process tests.
#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace inproc {

// Scratch folders and whole-file helpers are the end-to-end tests' own.
using TempFolder = pindle_test::TempDir;
using pindle_test::listing;
inline std::string readBytes(const std::filesystem::path& file) {
    return pindle_test::readText(file);
}
inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    pindle_test::writeText(file, bytes);
}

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
