/*
 * Reads and writes whole files through POSIX descriptors and turns failures into exceptions
 * carrying the path and the errno text. Descriptors have two kinds of owner, with -1 meaning none
 * held: a local one for reading and for temporary files, and OutFile for writing in place. Both
 * share one write loop. An OutFile is opened by its constructor, written to, then closed
 * explicitly, because its destructor closes without reporting an error.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vantor {

namespace {

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Closing is where a full disk can show up for the first time, so it is checked.
    bool closeChecked() {
        // The descriptor is given up before the close, so the destructor cannot close the same
        // number again if this fails.
        int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

void writeAll(int fd, const std::string& bytes, const std::string& path) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than asked: if 60 of 100 go out, the next round sends the other
    // 40 from p + 60.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(systemError("cannot write " + path));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string readFile(const std::string& path) {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) throw std::runtime_error(systemError("cannot open " + path));
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(systemError("cannot read " + path));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

OutFile::OutFile(std::string path)
    : path_(std::move(path)),
      fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    if (fd_ < 0) throw std::runtime_error(systemError("cannot create " + path_));
}

OutFile::~OutFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutFile::write(const std::string& bytes) { writeAll(fd_, bytes, path_); }

void OutFile::close() {
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw std::runtime_error(systemError("cannot write " + path_));
}

void writeFile(const std::string& path, const std::string& bytes) {
    OutFile out(path);
    out.write(bytes);
    out.close();
}

void replaceFile(const std::string& path, const std::string& bytes) {
    // mkostemp fills in the six X in place, so tmp then holds the real name for rename and unlink.
    std::string tmp = path + ".XXXXXX";
    Fd out(::mkostemp(tmp.data(), O_CLOEXEC));
    if (out.fd < 0) throw std::runtime_error(systemError("cannot write " + path));
    try {
        writeAll(out.fd, bytes, path);
        if (!out.closeChecked()) throw std::runtime_error(systemError("cannot write " + path));
        // The new content is complete and closed before it takes the name, so opening path gives
        // the old file or the new one, not a part.
        if (::rename(tmp.c_str(), path.c_str()) != 0)
            throw std::runtime_error(systemError("cannot replace " + path));
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

}  // namespace vantor
