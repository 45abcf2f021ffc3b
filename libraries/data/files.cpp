#include "data/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "data/limits.h"

namespace vantor {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd::Fd(Fd&& other) noexcept : fd_(other.release()) {}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() { return std::exchange(fd_, -1); }

void Fd::closeChecked(const std::string& path) {
    if (::close(release()) != 0) throw std::runtime_error(systemError("cannot write " + path));
}

namespace {

void writeAll(int fd, const std::string& bytes, const std::string& path) {
    const char* p = bytes.data();
    size_t left = bytes.size();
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

// Removes the temporary file unless it was renamed into place.
struct TempName {
    std::string path;
    bool kept = false;
    ~TempName() {
        if (!kept) ::unlink(path.c_str());
    }
};

}  // namespace

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(systemError("cannot create " + path));
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

Fd openRegularFile(const std::string& path, off_t* size) {
    auto fail = [&](const std::string& reason) { return ReadError("cannot open", path, reason); };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    Fd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in) throw fail(std::strerror(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw fail(S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file");
    int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw fail(std::strerror(errno));
    if (size) *size = st.st_size;
    return in;
}

std::string readFile(const std::string& path, std::size_t maxBytes) {
    off_t size = 0;
    Fd in = openRegularFile(path, &size);
    const ReadError tooLarge("cannot read", path, "larger than " + limits::describeBytes(maxBytes),
                             true);
    if (static_cast<unsigned long long>(size) > maxBytes) throw tooLarge;
    std::string bytes;
    try {
        bytes.reserve(static_cast<size_t>(size));
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw ReadError("cannot read", path, std::strerror(errno));
            }
            if (n == 0) break;
            // The file may grow while it is read.
            if (bytes.size() + static_cast<size_t>(n) > maxBytes) throw tooLarge;
            bytes.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        throw ReadError("cannot read", path, "out of memory");
    }
    return bytes;
}

void replaceFile(const std::string& path, const std::string& bytes) {
    // Hidden, beside the target (a rename cannot cross file systems), and unique to this process
    // and call, so that two programs writing the same name never share a temporary file.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    TempName tmp{folder + "." + base + "." + std::to_string(::getpid()) + ".XXXXXX"};
    // mkostemp creates with O_CREAT | O_EXCL, which never follows a link at the final name.
    Fd out(::mkostemp(tmp.path.data(), O_CLOEXEC | O_NOFOLLOW));
    if (!out) {
        tmp.kept = true;  // nothing was created
        throw std::runtime_error(systemError("cannot write " + path));
    }
    writeAll(out.get(), bytes, path);
    out.closeChecked(path);
    if (::rename(tmp.path.c_str(), path.c_str()) != 0)
        throw std::runtime_error(systemError("cannot replace " + path));
    tmp.kept = true;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string homeFolder() {
    // A relative HOME ("-x", "relhome") would follow the current folder around and reach commands
    // as an option: it counts as unset, as a relative XDG folder does.
    std::string home = environment("HOME");
    if (home.starts_with('/')) return home;
    // Services and some session managers start programs without HOME.
    const passwd* user = ::getpwuid(::getuid());
    if (user && user->pw_dir && user->pw_dir[0] == '/') return user->pw_dir;
    throw std::runtime_error(
        "cannot find the home folder: HOME is not set to a full path and the user database has "
        "none for user " +
        std::to_string(::getuid()));
}

}  // namespace vantor
