// The decoder helper's sandbox: a process inside it tries each thing a decoder's flaw could be
// made to do and is refused, while what decoders need still works; and the real helper, started
// by the conversion library, runs inside it.
#include "convert/sandbox.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sched.h>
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/process.h"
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

// What libvips, librsvg, GLib and libsndfile do: read the system's files (fontconfig's settings),
// map memory, start threads, read their own /proc entry, end themselves with abort(). A file in
// /tmp is another matter where the kernel has Landlock.
TEST(DecoderSandbox, LetsADecoderDoItsWork) {
    TempDir dir("pindle-sandbox");
    pindle_test::writeText(dir / "picture", "bytes");
    auto readByte = [](const std::string& file) {
        return inSandbox([&] {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            char c;
            return fd >= 0 && ::read(fd, &c, 1) == 1 ? 0 : -errno;
        });
    };
    EXPECT_EQ(readByte("/etc/fonts/fonts.conf"), 0);
    EXPECT_EQ(readByte("/usr/lib/os-release"), 0);
    const bool landlock =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
    EXPECT_EQ(readByte(dir / "picture"), landlock ? -EACCES : 0);
    EXPECT_EQ(inSandbox([] { return result(::open("/proc/self/status", O_RDONLY)); }), 0);
    EXPECT_EQ(inSandbox([] {
                  int ran = 0;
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
                  ::abort();
                  return 0;
              }),
              1000 + SIGABRT);
    // A file written past RLIMIT_FSIZE, had one been open: the limit is 0.
    EXPECT_EQ(inSandbox([] {
                  struct rlimit r {};
                  ::getrlimit(RLIMIT_FSIZE, &r);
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
        std::ifstream children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
        children >> helper;
    }
    ASSERT_GT(helper, 0) << "no helper running";
    const std::string proc = "/proc/" + std::to_string(helper);
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe").filename(), "pindle-decode");
    const std::string status = pindle_test::readText(proc + "/status");
    EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << status;
    // Namespaces of its own, where this kernel lets this user make them.
    const pid_t tryUser = ::fork();
    if (tryUser == 0) ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int tried = 0;
    ::waitpid(tryUser, &tried, 0);
    if (WEXITSTATUS(tried) == 0) {
        for (const char* ns : {"pid", "ipc", "net", "user"})
            EXPECT_NE(std::filesystem::read_symlink(proc + "/ns/" + ns),
                      std::filesystem::read_symlink(std::string("/proc/self/ns/") + ns))
                << ns;
    }
    const std::string limits = pindle_test::readText(proc + "/limits");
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
    if (!pindle_test::kSanitized) {
        EXPECT_EQ(soft("Max address space"), std::to_string(pindle::convert::decodeMemoryBytes));
    }
}

}  // namespace

// Every format the build takes, made by tools that are not ours, decoded by the real helper
// inside its sandbox: a call the decoders need and the filter forgot fails one of them.
TEST(DecoderSandbox, EveryFormatDecodesInside) {
    TempDir dir("pindle-formats");
    const std::string wav = dir / "tone.wav";
    pindle_test::runChecked({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "1.0",
                             "sine", "440", "gain", "-10"});
    const std::string png = dir / "picture.png";
    pindle_test::runChecked({"convert", "-size", "300x200", "gradient:red-blue", png});
    const std::string svg = dir / "drawing.svg";
    pindle_test::writeText(svg,
                           "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>"
                           "<rect width='300' height='200' fill='red'/><text x='10' y='50' "
                           "font-size='30'>Pindle</text></svg>");
    std::vector<std::string> sounds{wav}, pictures{png, svg};
    for (const char* ext : {"flac", "ogg", "mp3", "aiff"}) {
        sounds.push_back(dir / ("tone." + std::string(ext)));
        pindle_test::runChecked({"sox", wav, sounds.back()});
    }
    sounds.push_back(dir / "tone.opus");
    pindle_test::runChecked({"opusenc", "--quiet", wav, sounds.back()});
    for (const char* ext : {"jpg", "gif", "webp", "tif", "heic", "avif"}) {
        pictures.push_back(dir / ("picture." + std::string(ext)));
        pindle_test::runChecked({"convert", png, pictures.back()});
    }
    pindle::convert::Decoder decoder;
    for (const std::string& file : sounds) {
        SCOPED_TRACE(file);
        try {
            const pindle::convert::Sound s =
                pindle::convert::convertSound(pindle_test::readText(file), -23, &decoder);
            EXPECT_NEAR(s.seconds, 1.0, 0.1);
            EXPECT_NEAR(s.loudness, -23, 1.0);
            EXPECT_NEAR(pindle::convert::soundLoudness(pindle_test::readText(file), &decoder), -13,
                        1.5);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    for (const std::string& file : pictures) {
        SCOPED_TRACE(file);
        try {
            const pindle::convert::Picture p =
                pindle::convert::convertPicture(pindle_test::readText(file), &decoder);
            EXPECT_EQ(p.width, 960);
            EXPECT_EQ(p.height, 640);
            const pindle::convert::Pixels thumb =
                pindle::convert::picturePixels(pindle_test::readText(file), 96, &decoder);
            EXPECT_EQ(thumb.width, 96);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

namespace probe_test {

// What the kernel says of process `pid` that an attack on it would change.
std::string stateOf(pid_t pid) {
    std::ostringstream s;
    const std::string stat = pindle_test::readText("/proc/" + std::to_string(pid) + "/stat");
    // After the command's closing parenthesis: state, ..., and the nice value (field 19).
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> f(std::istream_iterator<std::string>(fields), {});
    s << "nice " << f.at(16) << "\n";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ::sched_getaffinity(pid, sizeof cpus, &cpus);
    s << "cpus " << CPU_COUNT(&cpus) << " policy " << ::sched_getscheduler(pid) << "\n";
    for (const int resource : {RLIMIT_CPU, RLIMIT_NOFILE}) {
        struct rlimit r {};
        ::prlimit(pid, __rlimit_resource(resource), nullptr, &r);
        s << "limit " << resource << " " << r.rlim_cur << " " << r.rlim_max << "\n";
    }
    return s.str();
}

// System V shared memory segments of `uid` (ipcs' own source).
int segmentsOf(uid_t uid) {
    std::istringstream shm(pindle_test::readText("/proc/sysvipc/shm"));
    std::string line;
    std::getline(shm, line);
    int n = 0;
    while (std::getline(shm, line)) {
        std::istringstream f(line);
        std::vector<std::string> w(std::istream_iterator<std::string>(f), {});
        if (w.size() > 7 && std::stoul(w[7]) == uid) ++n;
    }
    return n;
}

struct Probed {
    std::string attempts;       // the probe's answer
    std::string before, after;  // the victim's state
    bool victimAlive = false;
    int segments = -1;
    std::string theirFile;  // its content afterwards
    uid_t uid = 0;
};

// As an ordinary user (nobody when the test runs as root), with a process of that user running
// and a file of theirs: the probe started as the programs start the helper, told to attack both.
Probed probeAsAnOrdinaryUser(const TempDir& dir) {
    const uid_t uid = ::getuid() == 0 ? 65534 : ::getuid();
    const gid_t gid = ::getuid() == 0 ? 65534 : ::getgid();
    const std::string home = dir / "home";
    const std::string theirs = home + "/diary.txt";
    EXPECT_EQ(::mkdir(home.c_str(), 0700), 0);
    pindle_test::writeText(theirs, "a secret of theirs");
    EXPECT_EQ(::chown(home.c_str(), uid, gid), 0);
    EXPECT_EQ(::chown(theirs.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(theirs.c_str(), 0600), 0);

    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::getuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(2);
        const pid_t victim = ::fork();
        if (victim == 0) {
            char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
            char* env[] = {const_cast<char*>("SECRET=theirs"), nullptr};
            ::execve("/bin/sleep", argv, env);
            ::_exit(127);
        }
        // Wait until it is sleep, not still this program's copy.
        for (int i = 0; i < 500; ++i) {
            std::error_code ec;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(victim) + "/exe", ec)
                    .filename() == "sleep")
                break;
            ::usleep(10'000);
        }
        std::string out = "BEFORE\n" + stateOf(victim);
        {
            ::setenv("PINDLE_PROBE", "attack", 1);
            pindle::convert::Decoder probe(PINDLE_DECODE_PROBE);
            try {
                out += "ATTEMPTS\n" + probe.run("probe", std::to_string(victim), theirs);
            } catch (const std::exception& e) {
                out += std::string("ATTEMPTS\nfailed ") + e.what() + "\n";
            }
        }
        ::usleep(200'000);  // a signal on its way lands
        int status = 0;
        const bool alive = ::waitpid(victim, &status, WNOHANG) == 0;
        out += "AFTER\n" + (alive ? stateOf(victim) : "") + "ALIVE " + std::to_string(alive) + "\n";
        ::kill(victim, SIGKILL);
        ::waitpid(victim, &status, 0);
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(report[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(report[0], block, sizeof block)) > 0;)
        text.append(block, size_t(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    Probed p;
    p.uid = uid;
    auto part = [&](const std::string& from, const std::string& to) {
        const size_t a = text.find(from + "\n");
        const size_t b = to.empty() ? text.size() : text.find(to + "\n");
        return a == std::string::npos || b == std::string::npos || b < a
                   ? std::string()
                   : text.substr(a + from.size() + 1, b - a - from.size() - 1);
    };
    p.before = part("BEFORE", "ATTEMPTS");
    p.attempts = part("ATTEMPTS", "AFTER");
    const std::string after = part("AFTER", "");
    p.victimAlive = after.find("ALIVE 1") != std::string::npos;
    p.after = after.substr(0, after.find("ALIVE "));
    p.segments = segmentsOf(uid);
    p.theirFile = pindle_test::readText(theirs);
    return p;
}

}  // namespace probe_test

// A decoder taken over by a file, as its user: everything it tries against another process of
// that user or a file of theirs is refused, the process goes on as it was, and nothing is left.
TEST(DecoderSandbox, ADecoderTakenOverReachesNothingOfItsUser) {
    TempDir dir("pindle-sandbox");
    ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
    const probe_test::Probed p = probe_test::probeAsAnOrdinaryUser(dir);
    ASSERT_NE(p.attempts.find("open-their-file"), std::string::npos) << p.attempts;
    std::istringstream lines(p.attempts);
    int tried = 0;
    for (std::string what; lines >> what;) {
        int r = 0;
        lines >> r;
        ++tried;
        EXPECT_LT(r, 0) << what << " worked inside the sandbox";
    }
    EXPECT_EQ(tried, 28);
    EXPECT_TRUE(p.victimAlive) << "the other process was killed";
    EXPECT_EQ(p.after, p.before);
    EXPECT_EQ(p.segments, 0) << "shared memory left behind";
    EXPECT_EQ(p.theirFile, "a secret of theirs");
    EXPECT_FALSE(std::filesystem::exists("/tmp/pindle-probe-was-here"));
    EXPECT_FALSE(std::filesystem::exists(dir / "home/diary.txt.new"));
}
