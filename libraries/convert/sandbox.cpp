#include "convert/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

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

struct Filter {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    ~Filter() { seccomp_release(ctx); }

    // `name` refused with `error` when every comparison holds. A call this libseccomp does not
    // know is one this kernel's libraries do not make either.
    template <typename... Cmp>
    void refuse(const char* name, int error, Cmp... cmp) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) return;
        const int r = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(error), nr, sizeof...(cmp), cmp...);
        if (r != 0) fail(std::string("the rule for ") + name, -r);
    }

    // `name` refused when its flags argument `arg` asks for writing or creating.
    void refuseWriting(const char* name, unsigned arg) {
        for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC})
            refuse(name, EPERM, scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, flag, flag});
    }
};

}  // namespace

void enterDecoderSandbox() {
    limit(RLIMIT_NOFILE, sandboxFiles, "RLIMIT_NOFILE");
    limit(RLIMIT_FSIZE, 0, "RLIMIT_FSIZE");
    limit(RLIMIT_NPROC, userTasks() + sandboxThreads, "RLIMIT_NPROC");

    Filter f;
    if (!f.ctx) fail("seccomp_init", ENOMEM);
    if (const int r = seccomp_attr_set(f.ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS))
        fail("seccomp_attr_set", -r);

    // Files: read, never written, made, moved or changed.
    f.refuseWriting("open", 1);
    f.refuseWriting("openat", 2);
    f.refuse("openat2", ENOSYS);  // its flags are behind a pointer; glibc falls back to openat
    for (const char* call : {"creat",        "open_by_handle_at",
                             "truncate",     "rename",
                             "renameat",     "renameat2",
                             "link",         "linkat",
                             "symlink",      "symlinkat",
                             "unlink",       "unlinkat",
                             "mkdir",        "mkdirat",
                             "rmdir",        "mknod",
                             "mknodat",      "chmod",
                             "fchmod",       "fchmodat",
                             "fchmodat2",    "chown",
                             "fchown",       "lchown",
                             "fchownat",     "utime",
                             "utimes",       "futimesat",
                             "utimensat",    "setxattr",
                             "lsetxattr",    "fsetxattr",
                             "removexattr",  "lremovexattr",
                             "fremovexattr", "mount",
                             "umount2",      "chroot",
                             "pivot_root"})
        f.refuse(call, EPERM);
    for (const char* call : {"io_uring_setup", "io_uring_enter", "io_uring_register"})
        f.refuse(call, ENOSYS);

    // No network, no talking to other programs: its socket and pipe are already open.
    f.refuse("socket", EACCES);

    // No program started, no process but its own threads.
    for (const char* call : {"execve", "execveat", "fork", "vfork"}) f.refuse(call, EPERM);
    f.refuse("clone", EPERM, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    f.refuse("clone3", ENOSYS);
    for (const char* call : {"unshare", "setns"}) f.refuse(call, EPERM);

    // Other processes: neither looked into nor signalled. Its own signals (abort) still reach it.
    for (const char* call : {"ptrace", "process_vm_readv", "process_vm_writev", "kcmp",
                             "pidfd_getfd", "pidfd_send_signal", "tkill"})
        f.refuse(call, EPERM);
    const auto self = scmp_datum_t(::getpid());
    for (const char* call : {"kill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo"})
        f.refuse(call, EPERM, SCMP_A0_32(SCMP_CMP_NE, self));

    // A terminal it can read (/dev/tty) must not take typed input from it.
    for (const scmp_datum_t request : {TIOCSTI, TIOCLINUX})
        f.refuse("ioctl", EPERM, SCMP_A1_32(SCMP_CMP_EQ, request));
    for (const char* call :
         {"add_key", "request_key", "keyctl", "bpf", "perf_event_open", "userfaultfd"})
        f.refuse(call, EPERM);

    if (const int r = seccomp_load(f.ctx)) fail("seccomp_load", -r);
}

}  // namespace pindle::convert
