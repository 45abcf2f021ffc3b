// Whole-file reads and writes, with errors that name the file and the system's reason.
#pragma once

#include <string>

namespace vantor {

// The whole content of `path` ("cannot open imgs.dat: No such file or directory").
std::string readFile(const std::string& path);

// A file opened for writing: created, or emptied when it exists, as soon as it is made.
class OutFile {
  public:
    explicit OutFile(std::string path);  // throws "cannot create <path>: <reason>"
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    void write(const std::string& bytes);
    void close();  // a full disk may only show here, so it is checked

  private:
    std::string path_;
    int fd_;
};

// Creates or empties `path` and writes `bytes` to it.
void writeFile(const std::string& path, const std::string& bytes);

// Writes `bytes` to `path` through a temporary file in the same folder, renamed over `path`, so a
// reader that still has the old file open keeps seeing it whole.
void replaceFile(const std::string& path, const std::string& bytes);

// folder + "/" + name
std::string inFolder(const std::string& folder, const std::string& name);

// "<what>: <strerror(errno)>", for the caller to throw.
std::string systemError(const std::string& what);

}  // namespace vantor
