// A scratch folder that is gone again when the object dies.
#pragma once

#include <filesystem>
#include <string>

namespace pindle_test {

namespace fs = std::filesystem;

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

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& bytes);

}  // namespace pindle_test
