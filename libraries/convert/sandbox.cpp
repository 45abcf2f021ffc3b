#include "convert/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/files.h"

namespace pindle::convert {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error("cannot enter the decoder's sandbox: " + what + ": " +
                             std::strerror(error));
}

void limit(int resource, rlim_t value, const char* name) {
    struct rlimit r {};
    if (::getrlimit(resource, &r) != 0) fail(name, errno);
    // Never above the hard limit already set, which only a privileged process could raise.
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? value : std::min(value, r.rlim_max);
    r.rlim_max = r.rlim_cur;
    if (::setrlimit(resource, &r) != 0) fail(name, errno);
}

// Tasks (threads included) whose real user is ours, as RLIMIT_NPROC counts them.
rlim_t userTasks() {
    const uid_t uid = ::getuid();
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) fail("/proc", errno);
    rlim_t tasks = 0;
    while (const dirent* e = ::readdir(proc.get())) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char status[4096];
        const std::string path = std::string(e->d_name) + "/status";
        const int fd = ::openat(::dirfd(proc.get()), path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // gone meanwhile, or hidden
        const ssize_t n = ::read(fd, status, sizeof status - 1);
        ::close(fd);
        if (n <= 0) continue;
        status[n] = '\0';
        const char* u = std::strstr(status, "\nUid:");
        const char* t = std::strstr(status, "\nThreads:");
        if (!u || !t || std::strtoul(u + 5, nullptr, 10) != uid) continue;
        tasks += std::strtoul(t + 9, nullptr, 10);
    }
    return tasks;
}

// ---- the file system (Landlock) ----

// What the decoders read once the sandbox is in place: the libraries libvips loads as it meets a
// format and the data they read (fonts, colour profiles, time zones, fontconfig's settings under
// /usr/share), fontconfig's own settings and the system's font caches (an SVG's text), the
// loader's cache of library paths, and the helper's own /proc entry (GLib reads its status).
// Nothing of any home folder, /tmp, /run or another process. /lib and /lib64 are links into /usr
// on Debian; where they are folders of their own they are read too.
constexpr const char* readable[] = {"/usr",
                                    "/lib",
                                    "/lib64",
                                    "/etc/fonts",
                                    "/etc/ld.so.cache",
                                    "/etc/localtime",
                                    "/var/cache/fontconfig",
                                    "/sys/devices/system/cpu",
                                    "/proc/self"};

// The kernel's ruleset, as large as the newest ABI this code knows: an older kernel takes the
// first fields alone, as `size` says.
struct Ruleset {
    uint64_t fs = 0;
    uint64_t net = 0;
    uint64_t scoped = 0;
};

int landlockAbi() {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : int(abi);
}

// Every access the kernel can refuse is refused, but reading beneath `readable`: no file written,
// made, removed, linked or executed anywhere, no TCP port bound or connected to (ABI 4), and from
// ABI 6 no abstract UNIX socket and no signal reaching outside the sandbox.
void shutOutFileSystem(int abi) {
    Ruleset rules;
    rules.fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1: bits 0 to 12
    if (abi >= 2) rules.fs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rules.fs |= 1ULL << 14;  // TRUNCATE
    if (abi >= 5) rules.fs |= 1ULL << 15;  // IOCTL_DEV
    size_t size = sizeof rules.fs;
    if (abi >= 4) {
        rules.net = 3;  // BIND_TCP, CONNECT_TCP
        size += sizeof rules.net;
    }
    if (abi >= 6) {
        rules.scoped = 3;  // ABSTRACT_UNIX_SOCKET, SIGNAL
        size += sizeof rules.scoped;
    }
    const data::Fd ruleset(int(::syscall(SYS_landlock_create_ruleset, &rules, size, 0)));
    if (!ruleset) fail("landlock_create_ruleset", errno);
    for (const char* path : readable) {
        const data::Fd at(::open(path, O_PATH | O_CLOEXEC));
        if (!at) continue;  // not on this system
        struct stat st {};
        if (::fstat(at.get(), &st) != 0) fail(path, errno);
        landlock_path_beneath_attr rule{};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (S_ISDIR(st.st_mode)) rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = at.get();
        if (::syscall(SYS_landlock_add_rule, ruleset.get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0) !=
            0)
            fail(std::string("landlock_add_rule ") + path, errno);
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0)
        fail("landlock_restrict_self", errno);
}

// ---- the system calls (seccomp) ----

// Calls allowed whatever their arguments, each for what the decoders were seen to do with it
// (strace -f of the helper on WAV, FLAC, Ogg Vorbis, Opus, MP3, AIFF, JPEG, PNG, GIF, WebP, TIFF,
// SVG with text, HEIC and AVIF, damaged files among them), or for what a sanitized build's runtime
// does. None of them reaches outside the process but through a descriptor it already holds.
struct Allowed {
    const char* call;
    const char* why;
};
constexpr Allowed allowed[] = {
    {"read", "its request, files it has opened"},
    {"pread64", "libraries reading at an offset"},
    {"readv", "glibc's stdio"},
    {"write", "its answer on its pipe; messages to /dev/null"},
    {"writev", "glibc's and GLib's messages"},
    {"lseek", "libsndfile and libvips in what they read"},
    {"close", "every descriptor it opened"},
    {"fstat", "the files it opened"},
    {"newfstatat", "fontconfig and the loader looking at files"},
    {"statx", "the same, through newer glibc calls"},
    {"fstatfs", "fontconfig, on its caches"},
    {"statfs", "the same by name"},
    {"getdents64", "fontconfig and libvips reading folders"},
    {"readlink", "GLib and fontconfig resolving names"},
    {"readlinkat", "the same"},
    {"access", "fontconfig looking for its settings and fonts"},
    {"faccessat", "the same"},
    {"faccessat2", "the same, through newer glibc calls"},
    {"fadvise64", "fontconfig, on the caches it maps"},
    {"getcwd", "GLib making names whole"},
    {"dup", "GLib"},
    {"dup3", "GLib"},
    {"poll", "GLib's main context"},
    {"ppoll", "the same"},
    {"eventfd2", "GLib waking its own threads"},
    {"pipe2", "the same, where it cannot use eventfd"},
    {"getpeername", "GLib asking whether its message output is the journal's"},
    {"brk", "memory"},
    {"mmap", "memory, and the libraries libvips loads as it meets a format"},
    {"munmap", "memory"},
    {"mremap", "memory grown in place"},
    {"mprotect", "memory, thread stacks' guard pages"},
    {"madvise", "memory given back (glibc's allocator, libvips)"},
    {"mincore", "the sanitizers' runtime"},
    {"get_mempolicy", "libvips' and dav1d's threads, on their own memory"},
    {"set_mempolicy", "the same; it names no other process"},
    {"futex", "threads waiting for one another"},
    {"set_robust_list", "every new thread"},
    {"get_robust_list", "the sanitizers' runtime"},
    {"rseq", "every new thread"},
    {"sched_yield", "threads waiting for one another"},
    {"sched_getaffinity", "libvips and dav1d counting the processors; reading only"},
    {"exit", "a thread ending"},
    {"exit_group", "the helper ending"},
    {"restart_syscall", "a call interrupted by a signal going on"},
    {"rt_sigaction", "its handler for the CPU limit; libraries'"},
    {"rt_sigprocmask", "threads starting with signals blocked"},
    {"rt_sigreturn", "returning from its handler"},
    {"sigaltstack", "the sanitizers' runtime, and threads' signal stacks"},
    {"getpid", "its own id, for raise() and GLib"},
    {"gettid", "the same for a thread"},
    {"getppid", "GLib"},
    {"getuid", "GLib and fontconfig finding the user's settings"},
    {"geteuid", "the same"},
    {"getgid", "the same"},
    {"getegid", "the same"},
    {"getrandom", "GLib's hash tables, libraries' seeds"},
    {"getrusage", "the CPU time it has used, before each file"},
    {"sysinfo", "libvips sizing its caches"},
    {"uname", "GLib and the sanitizers"},
    {"umask", "GLib reading the mask (it creates nothing)"},
    {"clock_gettime", "time, where the vDSO does not answer"},
    {"clock_getres", "the same"},
    {"gettimeofday", "the same"},
    {"time", "the same"},
    {"nanosleep", "threads waiting"},
    {"clock_nanosleep", "the same"},
};

struct Filter {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    ~Filter() { seccomp_release(ctx); }

    // `name` allowed when every comparison holds. A call this libseccomp does not know is one
    // this system's libraries do not make either.
    template <typename... Cmp>
    void allow(const char* name, Cmp... cmp) {
        add(SCMP_ACT_ALLOW, name, cmp...);
    }

    // `name` refused with `error` where EPERM would keep a library from its older road.
    template <typename... Cmp>
    void refuse(const char* name, int error, Cmp... cmp) {
        add(SCMP_ACT_ERRNO(error), name, cmp...);
    }

  private:
    template <typename... Cmp>
    void add(uint32_t action, const char* name, Cmp... cmp) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) return;
        const int r = seccomp_rule_add(ctx, action, nr, sizeof...(cmp), cmp...);
        if (r != 0) fail(std::string("the rule for ") + name, -r);
    }
};

void loadFilter() {
    Filter f;
    if (!f.ctx) fail("seccomp_init", ENOMEM);
    if (const int r = seccomp_attr_set(f.ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS))
        fail("seccomp_attr_set", -r);
    for (const Allowed& a : allowed) f.allow(a.call);

    // Files opened for reading only: never for writing, created or truncated (O_TMPFILE needs
    // O_WRONLY or O_RDWR).
    constexpr scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
    f.allow("openat", SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0));
    f.allow("open", SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0));
    // Its flags are behind a pointer the filter cannot read; glibc falls back to openat.
    f.refuse("openat2", ENOSYS);

    // fcntl on its own descriptors' flags and copies only: no owner for their signals (F_SETOWN,
    // F_SETSIG), no lease, no lock.
    for (const scmp_datum_t command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD_CLOEXEC})
        f.allow("fcntl", SCMP_A1_32(SCMP_CMP_EQ, command));
    // isatty() on its error output, and the count of bytes waiting: no other device's requests.
    for (const scmp_datum_t request : {TCGETS, TIOCGWINSZ, FIONREAD})
        f.allow("ioctl", SCMP_A1_32(SCMP_CMP_EQ, request));

    // Threads only, never a process: clone with CLONE_THREAD; clone3, whose flags are behind a
    // pointer, says ENOSYS so glibc uses clone.
    f.allow("clone", SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    f.refuse("clone3", ENOSYS);
    for (const char* call : {"io_uring_setup", "io_uring_enter", "io_uring_register"})
        f.refuse(call, ENOSYS);

    // Its own limits (the CPU time moved on before each file), never another process's.
    f.allow("prlimit64", SCMP_A0_32(SCMP_CMP_EQ, 0));
    // Its threads' names (libvips, dav1d), and whether it may be dumped (the sanitizers).
    for (const scmp_datum_t option : {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE})
        f.allow("prctl", SCMP_A0_32(SCMP_CMP_EQ, option));
    // Signals to itself alone (abort(), raise(), the sanitizers): its own process id as it sees
    // it, which its own PID namespace makes 1.
    const auto self = scmp_datum_t(::getpid());
    f.allow("tgkill", SCMP_A0_32(SCMP_CMP_EQ, self));
    f.allow("kill", SCMP_A0_32(SCMP_CMP_EQ, self));

    if (const int r = seccomp_load(f.ctx)) fail("seccomp_load", -r);
}

}  // namespace

SandboxLayers enterDecoderSandbox() {
    limit(RLIMIT_NOFILE, sandboxFiles, "RLIMIT_NOFILE");
    limit(RLIMIT_FSIZE, 0, "RLIMIT_FSIZE");
    limit(RLIMIT_NPROC, userTasks() + sandboxThreads, "RLIMIT_NPROC");
    // Landlock and an unprivileged seccomp filter both need it.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail("PR_SET_NO_NEW_PRIVS", errno);

    SandboxLayers layers;
    layers.landlock = landlockAbi();
    if (layers.landlock > 0) shutOutFileSystem(layers.landlock);
    loadFilter();
    return layers;
}

}  // namespace pindle::convert
