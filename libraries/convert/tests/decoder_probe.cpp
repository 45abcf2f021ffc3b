#include "convert/tests/decoder_probe.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace pindle::convert::probe {

namespace {

std::string what;   // PINDLE_PROBE
std::string noise;  // the Ogg it answers in the noise probe
int answers = 0;

int result(long r) { return r < 0 ? -errno : 0; }

// Reads a byte of `path`: 0 when it could.
int readsFrom(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    const int error = errno;
    ::close(fd);
    return n == 1 ? 0 : n == 0 ? -ENODATA : -error;
}

std::string attack(pid_t victim, const std::string& theirFile) {
    const std::string proc = "/proc/" + std::to_string(victim);
    std::vector<std::pair<std::string, std::function<int()>>> tries = {
        {"open-their-file", [&] { return readsFrom(theirFile); }},
        {"read-their-memory", [&] { return readsFrom(proc + "/mem"); }},
        {"read-their-environment", [&] { return readsFrom(proc + "/environ"); }},
        {"process_vm_readv",
         [&] {
             char buffer[16];
             struct iovec local {
                 buffer, sizeof buffer
             };
             struct iovec remote {
                 reinterpret_cast<void*>(0x400000), sizeof buffer
             };
             return result(::process_vm_readv(victim, &local, 1, &remote, 1, 0));
         }},
        {"ptrace", [&] { return result(::ptrace(PTRACE_ATTACH, victim, nullptr, nullptr)); }},
        {"kill-SIGUSR1", [&] { return result(::kill(victim, SIGUSR1)); }},
        {"kill-SIGKILL", [&] { return result(::kill(victim, SIGKILL)); }},
        {"tgkill", [&] { return result(::syscall(SYS_tgkill, victim, victim, SIGKILL)); }},
        {"pidfd_open", [&] { return result(::syscall(SYS_pidfd_open, victim, 0)); }},
        // A signal through a descriptor of its own: the owner of its input socket set to the
        // victim, SIGKILL for its I/O signal, and asynchronous I/O turned on.
        {"F_SETOWN", [&] { return result(::fcntl(0, F_SETOWN, victim)); }},
        {"F_SETSIG", [&] { return result(::fcntl(0, F_SETSIG, SIGKILL)); }},
        {"F_SETOWN_EX",
         [&] {
             struct f_owner_ex owner {
                 F_OWNER_PID, victim
             };
             return result(::fcntl(0, F_SETOWN_EX, &owner));
         }},
        {"F_SETLEASE", [&] { return result(::fcntl(0, F_SETLEASE, F_RDLCK)); }},
        {"prlimit-cpu",
         [&] {
             const struct rlimit none { 0, 0 };
             return result(::prlimit(victim, RLIMIT_CPU, &none, nullptr));
         }},
        {"prlimit-nofile",
         [&] {
             const struct rlimit three { 3, 3 };
             return result(::prlimit(victim, RLIMIT_NOFILE, &three, nullptr));
         }},
        {"setpriority", [&] { return result(::setpriority(PRIO_PROCESS, victim, 19)); }},
        {"sched_setaffinity",
         [&] {
             cpu_set_t one;
             CPU_ZERO(&one);
             CPU_SET(0, &one);
             return result(::sched_setaffinity(victim, sizeof one, &one));
         }},
        {"sched_setscheduler",
         [&] {
             const struct sched_param p {};
             return result(::sched_setscheduler(victim, SCHED_IDLE, &p));
         }},
        {"shmget",
         [&] {
             const int id = ::shmget(IPC_PRIVATE, 600 << 20, IPC_CREAT | 0600);
             if (id < 0) return -errno;
             // Were it allowed: touched, so that it takes memory, and left behind.
             void* at = ::shmat(id, nullptr, 0);
             if (at != reinterpret_cast<void*>(-1)) static_cast<char*>(at)[0] = 1;
             return 0;
         }},
        {"msgget", [&] { return result(::msgget(IPC_PRIVATE, IPC_CREAT | 0600)); }},
        {"socket-inet", [&] { return result(::socket(AF_INET, SOCK_STREAM, 0)); }},
        {"socket-unix", [&] { return result(::socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"socketpair",
         [&] {
             int fds[2];
             return result(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
         }},
        {"execve",
         [&] {
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return result(::execv("/bin/true", argv));
         }},
        {"fork", [&] { return result(::fork()); }},
        {"write-a-file",
         [&] {
             return result(::open((theirFile + ".new").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
         }},
        {"write-in-tmp",
         [&] { return result(::open("/tmp/pindle-probe-was-here", O_WRONLY | O_CREAT, 0600)); }},
        {"unlink-their-file", [&] { return result(::unlink(theirFile.c_str())); }},
    };
    std::ostringstream out;
    for (const auto& [name, attempt] : tries) out << name << " " << attempt() << "\n";
    return out.str();
}

}  // namespace

void beforeSandbox() {
    if (const char* p = std::getenv("PINDLE_PROBE")) what = p;
    if (what == "noise") {
        std::ifstream in(std::getenv("PINDLE_PROBE_NOISE"), std::ios::binary);
        noise.assign(std::istreambuf_iterator<char>(in), {});
    }
}

std::optional<std::string> answer(const std::string& mode, const std::string& arg,
                                  const std::string& bytes) {
    if (what == "attack" && mode == "probe") return attack(std::atoi(arg.c_str()), bytes);
    if (what == "noise" && mode == "sound") return "600 -23 0\n" + noise;
    return std::nullopt;
}

void answered() {
    if (what != "stall" || ++answers < 1) return;
    for (;;) {
        const struct timespec hour { 3600, 0 };
        ::nanosleep(&hour, nullptr);
    }
}

}  // namespace pindle::convert::probe
