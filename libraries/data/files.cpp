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

namespace pindle::data {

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

// Opens `name` of `folder` for reading only when it is a regular file: a FIFO would block the
// open or the read for good, a device may never end.
Fd openRegularAt(int folder, const std::string& name, const std::string& shown, int flags,
                 off_t* size) {
    auto fail = [&](const std::string& reason) { return ReadError("cannot open", shown, reason); };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    Fd in(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
    if (!in) throw fail(std::strerror(errno));
    struct stat st;
    if (::fstat(in.get(), &st) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw fail(S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file");
    int fl = ::fcntl(in.get(), F_GETFL);
    if (fl < 0 || ::fcntl(in.get(), F_SETFL, fl & ~O_NONBLOCK) != 0)
        throw fail(std::strerror(errno));
    if (size) *size = st.st_size;
    return in;
}

std::string readWhole(Fd in, off_t size, const std::string& path, std::size_t maxBytes) {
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

}  // namespace

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string runningProgramFolder() {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) throw std::runtime_error(systemError("cannot find this program's own folder"));
    self.resize(size_t(n));
    return self.substr(0, self.rfind('/'));
}

std::string ourProgram(const std::string& fromProgramFolder, const std::string& inBuildTree,
                       std::string* installed) {
    std::string dir = runningProgramFolder();
    // /proc/self/exe has no links left in it: "bin/.." is the bin folder's parent.
    std::string parent = dir, relative = fromProgramFolder;
    for (; relative.starts_with("../") && parent.rfind('/') != std::string::npos;
         relative.erase(0, 3))
        parent.resize(parent.rfind('/'));
    const std::string there = inFolder(parent, relative);
    if (installed) *installed = there;
    if (::access(there.c_str(), X_OK) == 0) return there;
    const std::string top = buildTreeTop();
    if (top.empty()) return "";
    const std::string built = inFolder(top, inBuildTree);
    return ::access(built.c_str(), X_OK) == 0 ? built : "";
}

std::string buildTreeTop() {
    std::string dir = runningProgramFolder();
    struct stat st;
    for (int up = 0; up < 8 && !dir.empty(); ++up) {
        if (::stat(inFolder(dir, "CMakeFiles").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
        if (exists(inFolder(dir, "CMakeCache.txt"))) return dir;
        dir.resize(dir.rfind('/'));
    }
    return "";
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
            throw std::runtime_error(systemError("cannot create " + parent));
    }
}

void makeFolder(const std::string& path) {
    makeParentFolders(path);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(systemError("cannot create " + path));
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

Fd openRegularFile(const std::string& path, off_t* size) {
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
    if (!parent) throw std::runtime_error(systemError("cannot write " + path));
    replaceFileAt(parent.get(), base, path, bytes, false);
}

std::string linkRefused(const std::string& shown) {
    return "cannot use " + shown +
           ": it is a symbolic link, and Pindle never follows one to its own files; remove the "
           "link and start again";
}

Fd openFolder(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw std::runtime_error(systemError("cannot open " + path));
    return fd;
}

std::optional<struct stat> entryAt(int folder, const std::string& name) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw std::runtime_error(systemError("cannot open " + name));
    }
    return st;
}

std::optional<Fd> ownFolderAt(int parent, const std::string& name, const std::string& shown,
                              bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(systemError("cannot create " + shown));
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) return fd;
    const int why = errno;
    if (why == ENOENT) return std::nullopt;
    const std::optional<struct stat> st = entryAt(parent, name);
    if (st && S_ISLNK(st->st_mode)) throw std::runtime_error(linkRefused(shown));
    if (st && !S_ISDIR(st->st_mode))
        throw std::runtime_error("cannot use " + shown +
                                 ": it is not a folder, and Pindle keeps its own files there; "
                                 "move it away and start again");
    errno = why;
    throw std::runtime_error(systemError("cannot open " + shown));
}

std::vector<std::string> folderNamesAt(int folder, const std::string& shown) {
    // fdopendir takes the descriptor over; the caller keeps its own.
    Fd mine(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = mine ? ::fdopendir(mine.get()) : nullptr;
    if (!dir) throw std::runtime_error(systemError("cannot list " + shown));
    mine.release();
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) throw std::runtime_error(systemError("cannot list " + shown));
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
    if (S_ISLNK(st->st_mode)) throw std::runtime_error(linkRefused(shown));
    off_t size = 0;
    Fd in = openRegularAt(folder, name, shown, O_NOFOLLOW, &size);
    return readWhole(std::move(in), size, shown, maxBytes);
}

NewFile::NewFile(int folder, const std::string& name, const std::string& shown)
    : folder_(folder), name_(name), shown_(shown) {
    // Hidden, beside the target (a rename cannot cross file systems), and unique to this process
    // and call, so that two programs writing the same name never share a temporary file.
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && !out_; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != sizeof random)
            throw std::runtime_error(systemError("cannot write " + shown));
        temp_ = "." + name + "." + std::to_string(::getpid()) + ".";
        for (unsigned char r : random) temp_ += letters[r % (sizeof letters - 1)];
        // O_EXCL never follows a link at the new name.
        out_ = Fd(::openat(folder, temp_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out_ && errno != EEXIST) break;
    }
    if (!out_) {
        installed_ = true;  // nothing was created
        throw std::runtime_error(systemError("cannot write " + shown));
    }
}

NewFile::~NewFile() {
    if (!installed_) ::unlinkat(folder_, temp_.c_str(), 0);
}

void NewFile::write(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(out_.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(systemError("cannot write " + shown_));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

struct stat NewFile::finish(mode_t mode, bool durable) {
    struct stat st;
    if (::fchmod(out_.get(), mode) != 0 || (durable && ::fsync(out_.get()) != 0) ||
        ::fstat(out_.get(), &st) != 0)
        throw std::runtime_error(systemError("cannot write " + shown_));
    out_.closeChecked(shown_);
    return st;
}

void NewFile::install(bool refuseLink) {
    if (out_) finish(0600, false);
    if (refuseLink) {
        const std::optional<struct stat> st = entryAt(folder_, name_);
        if (st && S_ISLNK(st->st_mode)) throw std::runtime_error(linkRefused(shown_));
    }
    if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0)
        throw std::runtime_error(systemError("cannot replace " + shown_));
    installed_ = true;
}

void replaceFileAt(int folder, const std::string& name, const std::string& shown,
                   const std::string& bytes, bool refuseLink) {
    NewFile file(folder, name, shown);
    file.write(bytes);
    file.install(refuseLink);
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

}  // namespace pindle::data
