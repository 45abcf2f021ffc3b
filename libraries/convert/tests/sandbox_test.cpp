// The decoder helper's sandbox: a process inside it tries each thing a decoder's flaw could be
// made to do and is refused, while what decoders need still works; and the real helper, started
// by the conversion library, runs inside it.
#include "convert/sandbox.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using pindle_test::TempDir;

// What `attempt` gives (its result, or -errno) in a fresh child that entered the sandbox; a child
// that dies says so by its signal, as 1000 + the signal.
int inSandbox(const std::function<int()>& attempt) {
    // The fork comes before the sandbox is entered, so its limits bind the child alone and the
    // test process stays free to start the next one.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            pindle::convert::enterDecoderSandbox();
        } catch (...) {
            ::_exit(254);
        }
        // An exit status holds eight bits and no sign, so the outcome is coded: a refusal with
        // EPERM (1) is r = -1, leaves as 101 and is turned back into -1 below. A result of zero or
        // more has to stay under 100 to be told apart from an errno.
        const int r = attempt();
        ::_exit(r < 0 ? 100 - r : r);  // 100 + errno when refused
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    // This comes before the errno range is decoded, or a sandbox that failed to start would read
    // as errno 154. -1000 cannot pass for a refusal or a success.
    if (code == 254) return -1000;
    return code >= 100 ? -(code - 100) : code;
}

// Folds a file descriptor or process id to 0, so that a call that gets through cannot hand back a
// number in the errno range.
int result(long r) { return r < 0 ? -errno : 0; }

struct Forbidden {
    const char* what;
    std::function<int(const std::string& dir)> attempt;
};

TEST(DecoderSandbox, RefusesWhatADecoderMustNeverDo) {
    TempDir dir("pindle-sandbox");
    const std::string existing = dir / "existing";
    pindle_test::writeText(existing, "a parent's file");
    const Forbidden cases[] = {
        {"open for writing",
         [](const std::string& d) {
             return result(::open((d + "/new").c_str(), O_WRONLY | O_CREAT, 0600));
         }},
        {"open an existing file read-write",
         [](const std::string& d) { return result(::open((d + "/existing").c_str(), O_RDWR)); }},
        {"open to truncate",
         [](const std::string& d) {
             // Read-only access can still empty a file through O_TRUNC, so a rule that looks at
             // the access mode alone would miss this case.
             return result(::open((d + "/existing").c_str(), O_RDONLY | O_TRUNC));
         }},
        {"openat for appending",
         [](const std::string& d) {
             return result(::openat(AT_FDCWD, (d + "/existing").c_str(), O_WRONLY | O_APPEND));
         }},
        {"creat", [](const std::string& d) { return result(::creat((d + "/new").c_str(), 0600)); }},
        {"O_TMPFILE",
         [](const std::string& d) { return result(::open(d.c_str(), O_TMPFILE | O_RDWR, 0600)); }},
        {"/proc/self/mem for writing",
         [](const std::string&) { return result(::open("/proc/self/mem", O_RDWR)); }},
        {"unlink",
         [](const std::string& d) { return result(::unlink((d + "/existing").c_str())); }},
        {"rename",
         [](const std::string& d) {
             return result(::rename((d + "/existing").c_str(), (d + "/moved").c_str()));
         }},
        {"mkdir", [](const std::string& d) { return result(::mkdir((d + "/sub").c_str(), 0700)); }},
        {"symlink",
         [](const std::string& d) { return result(::symlink("/etc", (d + "/link").c_str())); }},
        {"chmod",
         [](const std::string& d) { return result(::chmod((d + "/existing").c_str(), 0777)); }},
        {"truncate",
         [](const std::string& d) { return result(::truncate((d + "/existing").c_str(), 0)); }},
        {"socket AF_INET",
         [](const std::string&) { return result(::socket(AF_INET, SOCK_STREAM, 0)); }},
        {"socket AF_INET6",
         [](const std::string&) { return result(::socket(AF_INET6, SOCK_DGRAM, 0)); }},
        {"socket AF_UNIX",
         [](const std::string&) { return result(::socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"socket AF_NETLINK",
         [](const std::string&) { return result(::socket(AF_NETLINK, SOCK_RAW, 0)); }},
        {"execve",
         [](const std::string&) {
             // Were the exec to succeed, /bin/true would replace the child and exit with 0, which
             // inSandbox gives back as a success, and the check in the loop would fail.
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return result(::execv("/bin/true", argv));
         }},
        {"fork", [](const std::string&) { return result(::fork()); }},
        {"ptrace the parent",
         [](const std::string&) {
             return result(::ptrace(PTRACE_ATTACH, ::getppid(), nullptr, nullptr));
         }},
        {"ptrace itself",
         [](const std::string&) { return result(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr)); }},
        {"signal the parent",
         [](const std::string&) { return result(::kill(::getppid(), SIGCONT)); }},
        {"signal every process", [](const std::string&) { return result(::kill(-1, SIGCONT)); }},
        {"io_uring",
         [](const std::string&) { return result(::syscall(SYS_io_uring_setup, 1, nullptr)); }},
        {"a new user namespace",
         [](const std::string&) { return result(::unshare(CLONE_NEWUSER)); }},
    };
    for (const Forbidden& c : cases) {
        SCOPED_TRACE(c.what);
        const int r = inSandbox([&] { return c.attempt(dir.str()); });
        // Only an errno that means refusal counts. Another one, such as ENOENT (-2), shows that
        // the call failed for its own reasons, and a death by signal comes as more than 1000; both
        // fail here.
        EXPECT_TRUE(r == -EPERM || r == -EACCES || r == -ENOSYS) << "gave " << r;
    }
    // The disk is looked at as well as the return codes: this text is still here only if no case
    // truncated, removed or renamed the file.
    EXPECT_EQ(pindle_test::readText(existing), "a parent's file");
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    EXPECT_FALSE(std::filesystem::exists(dir / "moved"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
}

// What libvips, librsvg, GLib and libsndfile do: read files, map memory, start threads, read
// /proc, end themselves with abort().
TEST(DecoderSandbox, LetsADecoderDoItsWork) {
    TempDir dir("pindle-sandbox");
    pindle_test::writeText(dir / "picture", "bytes");
    const std::string file = (dir / "picture").string();
    EXPECT_EQ(inSandbox([&] {
                  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                  char c;
                  return fd >= 0 && ::read(fd, &c, 1) == 1 ? 0 : -errno;
              }),
              0);
    EXPECT_EQ(inSandbox([] { return result(::open("/proc/self/status", O_RDONLY)); }), 0);
    EXPECT_EQ(inSandbox([] {
                  int ran = 0;
                  // Threads have to start although fork is refused above, so the sandbox must tell
                  // the two uses of clone apart.
                  std::thread t([&] { ran = 1; });
                  t.join();
                  return ran ? 0 : -EINVAL;
              }),
              0);
    EXPECT_EQ(inSandbox([] {
                  void* p = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                  return p == MAP_FAILED ? -errno : 0;
              }),
              0);
    EXPECT_EQ(inSandbox([] {
                  int fds[2];
                  // Allowed although socket(AF_UNIX) is refused: the two ends are joined only to
                  // each other, so no outside address can be reached through them.
                  return result(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
              }),
              0);
    EXPECT_EQ(inSandbox([] {
                  ::abort();
                  // Not reached, but it gives the lambda the int return type that inSandbox's
                  // parameter needs.
                  return 0;
              }),
              1000 + SIGABRT);
    // A file written past RLIMIT_FSIZE, had one been open: the limit is 0.
    EXPECT_EQ(inSandbox([] {
                  struct rlimit r {};
                  ::getrlimit(RLIMIT_FSIZE, &r);
                  // No limit at all, RLIM_INFINITY, turns into -1 as an int, leaves the child as
                  // 101 and comes back as -1, so it cannot pass for 0.
                  return int(r.rlim_cur);
              }),
              0);
}

// The helper as pindle-pack and Studio start it: inside the filter and under every limit, and it
// still decodes.
TEST(DecoderSandbox, TheRealHelperRunsInside) {
    pindle::convert::Decoder decoder;
    const pindle::convert::Picture p = pindle::convert::convertPicture(
        pindle_test::pictureBytes(600, 400, {200, 0, 0}, {0, 0, 200}, "png"), &decoder);
    EXPECT_EQ(p.width, 960);
    pid_t helper = 0;
    {
        // The kernel lists here the children of one thread, so the helper must have been started
        // from this one. The first number is taken, which works because inSandbox waits for its
        // own children and leaves none behind; helper stays 0 when the list is empty.
        std::ifstream children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
        children >> helper;
    }
    ASSERT_GT(helper, 0) << "no helper running";
    const std::string proc = "/proc/" + std::to_string(helper);
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe").filename(), "pindle-decode");
    const std::string status = pindle_test::readText(proc + "/status");
    // Mode 2 is a seccomp filter. The newlines on both sides pin the match to a whole line, so a
    // longer field name or a value such as 20 does not match.
    EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << status;
    const std::string limits = pindle_test::readText(proc + "/limits");
    // The name column is 25 characters wide and a space follows, so the soft limit begins 26 after
    // the start of the name and runs to the next space: for a limit of 0 that space is at at + 27
    // and the length comes to 1. A missing row gives "?", which equals no number.
    auto soft = [&](const std::string& name) {
        const size_t at = limits.find(name);
        return at == std::string::npos
                   ? std::string("?")
                   : limits.substr(at + 26, limits.find(' ', at + 26) - at - 26);
    };
    EXPECT_EQ(soft("Max file size"), "0");
    EXPECT_EQ(soft("Max open files"), std::to_string(pindle::convert::sandboxFiles));
    EXPECT_EQ(soft("Max core file size"), "0");
    EXPECT_NE(soft("Max processes"), "unlimited");
    // Sanitizers can reserve huge stretches of address space for their own bookkeeping, so the
    // exact limit is expected only in builds without them.
    if (!pindle_test::kSanitized) {
        EXPECT_EQ(soft("Max address space"), std::to_string(pindle::convert::decodeMemoryBytes));
    }
}

}  // namespace
