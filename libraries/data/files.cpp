#include "data/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "data/limits.h"
#include "data/text.h"

namespace pindle::data {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, which its destructor ignores, so the descriptor is closed once.
Fd::Fd(Fd&& other) noexcept : fd_(other.release()) {}

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor and then keep
    // its stale number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() { return std::exchange(fd_, -1); }

void Fd::closeChecked(const std::string& path) {
    if (::close(release()) != 0) throw systemFailure("cannot write " + path);
}

namespace {

// Opens `name` of `folder` for reading only when it is a regular file: a FIFO would block the
// open or the read for good, a device may never end.
Fd openRegularAt(int folder, const std::string& name, const std::string& shown, int flags,
                 off_t* size) {
    auto fail = [&](const std::string& reason) { return ReadError("cannot open", shown, reason); };
    auto failed = [&] {
        const int error = errno;
        return ReadError("cannot open", shown, std::strerror(error), failureOf(error), error);
    };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    Fd in(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
    if (!in) throw failed();
    struct stat st;
    if (::fstat(in.get(), &st) != 0) throw failed();
    if (!S_ISREG(st.st_mode))
        throw fail(S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file");
    int fl = ::fcntl(in.get(), F_GETFL);
    if (fl < 0 || ::fcntl(in.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) throw failed();
    if (size) *size = st.st_size;
    return in;
}

std::string readWhole(Fd in, off_t size, const std::string& path, std::size_t maxBytes) {
    const ReadError tooLarge("cannot read", path,
                             fill(tr("larger than {0}"), {limits::describeBytes(maxBytes)}),
                             Failure::TooLarge);
    if (static_cast<unsigned long long>(size) > maxBytes) throw tooLarge;
    std::string bytes;
    try {
        bytes.reserve(static_cast<size_t>(size));
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                throw ReadError("cannot read", path, std::strerror(error), failureOf(error), error);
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

}  // namespace

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st;
    // False means that stat failed for whatever reason: a link with no target or a folder that may
    // not be searched counts as absent too.
    return ::stat(path.c_str(), &st) == 0;
}

void makeParentFolders(const std::string& path) {
    // A fresh account may have no ~/.local/share or ~/.cache yet: missing parents are made
    // private, as the XDG rules ask of the base folders.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        struct stat st;
        if (::stat(parent.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            throw std::runtime_error("cannot create " + parent + ": Not a directory");
        }
        if (errno != ENOENT || (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST))
            throw systemFailure("cannot create " + parent);
    }
}

void makeFolder(const std::string& path) {
    makeParentFolders(path);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw systemFailure("cannot create " + path);
}

Fd openRegularFile(const std::string& path, off_t* size) {
    // AT_FDCWD resolves a relative path from the current folder, and passing no extra flags means
    // links are followed.
    return openRegularAt(AT_FDCWD, path, path, 0, size);
}

std::string readFile(const std::string& path, std::size_t maxBytes) {
    off_t size = 0;
    Fd in = openRegularFile(path, &size);
    return readWhole(std::move(in), size, path, maxBytes);
}

void replaceFile(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const Fd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) throw systemFailure("cannot write " + path);
    replaceFileAt(parent.get(), base, path, bytes, false);
}

Fd openFolder(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw systemFailure("cannot open " + path);
    return fd;
}

std::optional<struct stat> entryAt(int folder, const std::string& name) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw systemFailure("cannot open " + name);
    }
    return st;
}

std::optional<Fd> ownFolderAt(int parent, const std::string& name, const std::string& shown,
                              bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        throw systemFailure("cannot create " + shown);
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) return fd;
    const int why = errno;
    if (why == ENOENT) return std::nullopt;
    const std::optional<struct stat> st = entryAt(parent, name);
    if (st && S_ISLNK(st->st_mode)) throw linkRefused(shown);
    if (st && !S_ISDIR(st->st_mode))
        throw FileError(Failure::NotOurs,
                        fill(tr("cannot use {0}: it is not a folder, and Pindle keeps its own "
                                "files there; move it away and start again"),
                             {shown}));
    errno = why;
    throw systemFailure("cannot open " + shown);
}

std::vector<std::string> folderNamesAt(int folder, const std::string& shown) {
    // fdopendir takes the descriptor over; the caller keeps its own.
    Fd mine(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = mine ? ::fdopendir(mine.get()) : nullptr;
    if (!dir) throw systemFailure("cannot list " + shown);
    mine.release();
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) throw systemFailure("cannot list " + shown);
            break;
        }
        const std::string name = d->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> readOwnFileAt(int folder, const std::string& name,
                                         const std::string& shown, std::size_t maxBytes) {
    const std::optional<struct stat> st = entryAt(folder, name);
    if (!st) return std::nullopt;
    if (S_ISLNK(st->st_mode)) throw linkRefused(shown);
    off_t size = 0;
    Fd in = openRegularAt(folder, name, shown, O_NOFOLLOW, &size);
    return readWhole(std::move(in), size, shown, maxBytes);
}

namespace {
constexpr char scratchLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t scratchRandom = 6;
}  // namespace

std::string scratchName(const std::string& name, const std::string& shown) {
    unsigned char random[scratchRandom];
    if (::getrandom(random, sizeof random, 0) != sizeof random)
        throw systemFailure("cannot write " + shown);
    std::string scratch = "." + name + "." + std::to_string(::getpid()) + ".";
    for (unsigned char r : random) scratch += scratchLetters[r % (sizeof scratchLetters - 1)];
    return scratch;
}

std::optional<ScratchName> scratchNameOf(const std::string& fileName) {
    if (fileName.size() < 4 + scratchRandom || fileName[0] != '.') return std::nullopt;
    const size_t last = fileName.size() - scratchRandom - 1;
    if (fileName[last] != '.' ||
        fileName.find_first_not_of(scratchLetters, last + 1) != std::string::npos)
        return std::nullopt;
    const size_t pidDot = fileName.rfind('.', last - 1);
    if (pidDot == std::string::npos || pidDot < 2) return std::nullopt;  // a name before it
    const std::string pid = fileName.substr(pidDot + 1, last - pidDot - 1);
    if (pid.empty() || pid.size() > 9 ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ScratchName{fileName.substr(1, pidDot - 1), static_cast<pid_t>(std::stol(pid))};
}

NewFile::NewFile(int folder, const std::string& name, const std::string& shown)
    : folder_(folder), name_(name), shown_(shown) {
    // Hidden, beside the target (a rename cannot cross file systems), and unique to this process
    // and call, so that two programs writing the same name never share a temporary file.
    for (int attempt = 0; attempt < 100 && !out_; ++attempt) {
        temp_ = scratchName(name, shown);
        // O_EXCL never follows a link at the new name.
        out_ = Fd(::openat(folder, temp_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out_ && errno != EEXIST) break;
    }
    if (!out_) {
        installed_ = true;  // nothing was created
        throw systemFailure("cannot write " + shown);
    }
}

NewFile::~NewFile() {
    // Uses the caller's folder descriptor, which must therefore outlive this object. A failed
    // removal is ignored, since a destructor should not throw.
    if (!installed_) ::unlinkat(folder_, temp_.c_str(), 0);
}

void NewFile::write(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(out_.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemFailure("cannot write " + shown_);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

struct stat NewFile::finish(mode_t mode, bool durable) {
    struct stat st;
    if (::fchmod(out_.get(), mode) != 0 || (durable && ::fsync(out_.get()) != 0) ||
        ::fstat(out_.get(), &st) != 0)
        throw systemFailure("cannot write " + shown_);
    out_.closeChecked(shown_);
    return st;
}

void NewFile::install(bool refuseLink) {
    if (out_) finish(0600, false);
    if (refuseLink) {
        const std::optional<struct stat> st = entryAt(folder_, name_);
        if (st && S_ISLNK(st->st_mode)) throw linkRefused(shown_);
    }
    if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0)
        throw systemFailure("cannot replace " + shown_);
    installed_ = true;
}

void replaceFileAt(int folder, const std::string& name, const std::string& shown,
                   const std::string& bytes, bool refuseLink) {
    // If write or install throws, this object's destructor removes the temporary file and the old
    // target stays as it was.
    NewFile file(folder, name, shown);
    file.write(bytes);
    file.install(refuseLink);
}

}  // namespace pindle::data
