#include "convert/decoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "convert/convert.h"
#include "convert/reasons.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/our_places.h"

namespace pindle::convert {

namespace {

using Clock = std::chrono::steady_clock;

// A child blocked without using CPU (no decoder should, but a bug might) is ended after this.
constexpr auto wallLimit = std::chrono::seconds(4 * decodeCpuSeconds);
// More than any answer: a 960-pixel JPEG, a five-second Ogg, a preview's pixels.
constexpr size_t maxAnswerBytes = data::limits::entryBytes;

std::string errorText() { return std::strerror(errno); }

// Only relative to the running program, never a path compiled in.
std::string findDecoder() {
    std::string installed;
    std::string found =
        data::ourProgram(PINDLE_DECODER_FROM_BIN, PINDLE_DECODER_IN_BUILD, &installed);
    if (found.empty())
        throw std::runtime_error(
            "cannot find pindle-decode, the helper that decodes sounds and pictures, at " +
            installed + ": install Pindle again");
    return found;
}

const std::string& decoderProgram() {
    static const std::string program = findDecoder();
    return program;
}

[[noreturn]] void outOfTime() {
    throw Rejected(Rejected::TooLarge,
                   data::fill(reasons::decodeTime.one, {std::to_string(decodeCpuSeconds)}));
}

[[noreturn]] void outOfMemory() {
    throw Rejected(
        Rejected::TooLarge,
        data::fill(reasons::decodeMemory.one, {data::limits::describeBytes(decodeMemoryBytes)}));
}

// Waits until `fd` is ready for `events`; false once the deadline has passed.
bool ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        struct pollfd p {
            fd, events, 0
        };
        const int n = ::poll(&p, 1, int(left.count()) + 1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// False when the child is gone or stopped taking it in by the deadline. The descriptor is
// non-blocking: room for a byte is not room for the whole file.
bool writeAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    for (size_t done = 0; done < bytes.size();) {
        if (!ready(fd, POLLOUT, deadline)) return false;
        // A socket, not a pipe: a helper that died is an error here, not a SIGPIPE that ends
        // this program.
        const ssize_t n =
            ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Exactly `length` bytes, or less when the child ended or the deadline passed.
std::string readSome(int fd, size_t length, Clock::time_point deadline) {
    std::string got;
    char block[65536];
    while (got.size() < length) {
        if (!ready(fd, POLLIN, deadline)) break;
        const ssize_t n = ::read(fd, block, std::min(sizeof block, length - got.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got.append(block, size_t(n));
    }
    return got;
}

// The answer's first line, "STATUS LENGTH", read a byte at a time: it is short.
std::string readLine(int fd, Clock::time_point deadline) {
    std::string line;
    while (line.size() < 64) {
        const std::string c = readSome(fd, 1, deadline);
        if (c.empty()) return {};
        if (c[0] == '\n') return line;
        line += c;
    }
    return {};
}

// What the helper says of a file it refused or failed on reaches the parent: a line of plain
// words, or none of its own.
std::string ownWords(std::string_view text) {
    const bool plain = !text.empty() && text.size() <= 300 &&
                       std::none_of(text.begin(), text.end(),
                                    [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return plain ? data::escaped(text) : "its decoder refused it";
}

// The helper in namespaces of its own where the kernel lets this user make them: its own user
// namespace (its user mapped to itself, so its files and limits are the user's), and within it
// a PID namespace (it is process 1 there and sees no other process to signal, trace or slow
// down), an IPC namespace (no System V memory or queue of anyone else, and whatever it makes goes
// with it) and a network namespace (no interface but a loopback that is down, no abstract UNIX
// socket of the desktop's). A raw clone, as fork: the child makes only system calls until it runs
// the helper. -1 where the kernel refuses (user namespaces off, a sandbox around this program).
constexpr unsigned long ownNamespaces = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNET;

// In the child: its user and group mapped to themselves. A process that changed its user (a
// test run as root for another) is not dumpable, and its /proc files are then root's.
bool mapOwnUser(const char* uidMap, const char* gidMap) {
    if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) return false;
    const std::pair<const char*, const char*> maps[] = {{"/proc/self/setgroups", "deny"},
                                                        {"/proc/self/uid_map", uidMap},
                                                        {"/proc/self/gid_map", gidMap}};
    for (const auto& [file, text] : maps) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
        ::close(fd);
        if (!written) return false;
    }
    return true;
}

}  // namespace

Decoder::Decoder(std::string program) : program_(std::move(program)) {}

// An idle helper ends at the end of its input; one that would not is not waited for.
Decoder::~Decoder() {
    if (pid_ > 0) end(true);
}

void Decoder::start() {
    const std::string& program = program_.empty() ? decoderProgram() : program_;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        throw std::runtime_error("cannot start pindle-decode: " + errorText());
    data::Fd childIn(in[1]);
    toChild_ = data::Fd(in[0]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start pindle-decode: " + errorText());
    fromChild_ = data::Fd(out[0]);
    data::Fd childOut(out[1]);
    for (const int fd : {toChild_.get(), fromChild_.get()})
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
            throw std::runtime_error("cannot start pindle-decode: " + errorText());
    // Its messages are the libraries' noise; what matters comes back in its answers.
    data::Fd quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!quiet) throw std::runtime_error("cannot open /dev/null: " + errorText());

    char uidMap[64], gidMap[64];
    std::snprintf(uidMap, sizeof uidMap, "%u %u 1\n", ::getuid(), ::getuid());
    std::snprintf(gidMap, sizeof gidMap, "%u %u 1\n", ::getgid(), ::getgid());

    // fork, then exec at once: Studio has threads (the toolkit's, the audio's, a build), and one
    // of them may hold a lock (the allocator's, glib's) at the moment of the fork, which stays
    // held for good in the copy. So the child calls only async-signal-safe functions (dup2,
    // close_range, setrlimit, execv) until it is a fresh program: no library code runs in a copy
    // of this process. The limits are set before the exec, so the helper starts under them.
    // The child says on this pipe why it could not run the helper; it closes with the exec.
    // Namespaces first; where the kernel refuses them, or the child cannot map its user there, a
    // plain fork: the filter and Landlock still hold the helper.
    for (const bool own : {true, false}) {
        int failure[2];
        if (::pipe2(failure, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot start pindle-decode: " + errorText());
        data::Fd failed(failure[0]), childFailure(failure[1]);
        const pid_t pid = own ? pid_t(::syscall(SYS_clone, ownNamespaces | SIGCHLD, nullptr,
                                                nullptr, nullptr, nullptr))
                              : ::fork();
        if (pid < 0 && own) continue;
        if (pid < 0) throw std::runtime_error("cannot start pindle-decode: " + errorText());
        if (pid == 0) {
            const int report = childFailure.get();
            if (own && !mapOwnUser(uidMap, gidMap)) {
                (void)!::write(report, "n", 1);
                ::_exit(127);
            }
            if (::dup2(childIn.get(), 0) < 0 || ::dup2(childOut.get(), 1) < 0 ||
                ::dup2(quiet.get(), 2) < 0)
                ::_exit(127);
            if (report > 3) ::close_range(3, unsigned(report) - 1, 0);
            ::close_range(unsigned(report) + 1, ~0U, 0);
#ifndef PINDLE_SANITIZED
            // AddressSanitizer reserves terabytes of address space up front: a sanitized build
            // goes without this limit.
            const struct rlimit memory { decodeMemoryBytes, decodeMemoryBytes };
            ::setrlimit(RLIMIT_AS, &memory);
#endif
            // SIGXCPU at the soft limit, which the helper turns into its OutOfTime exit. The
            // helper moves the soft limit on by decodeCpuSeconds before each file.
            struct rlimit cpu {};
            ::getrlimit(RLIMIT_CPU, &cpu);
            cpu.rlim_cur = rlim_t(decodeCpuSeconds);
            ::setrlimit(RLIMIT_CPU, &cpu);
            const struct rlimit core { 0, 0 };
            ::setrlimit(RLIMIT_CORE, &core);
            ::execv(argv[0], argv);
            (void)!::write(report, "x", 1);
            ::_exit(127);
        }
        childFailure = data::Fd();
        char why = 0;
        ssize_t n;
        while ((n = ::read(failed.get(), &why, 1)) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            pid_ = pid;
            return;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (why != 'n') throw std::runtime_error("cannot start " + program);
    }
    throw std::runtime_error("cannot start " + program);
}

std::pair<int, long> Decoder::end(bool kill) {
    toChild_ = data::Fd();  // end of input: an idle helper exits
    fromChild_ = data::Fd();
    if (kill) ::kill(pid_, SIGKILL);
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return {status, usage.ru_maxrss * 1024L};
}

std::string Decoder::run(const std::string& mode, const std::string& arg, std::string_view input) {
    if (pid_ <= 0) start();
    const auto deadline = Clock::now() + wallLimit;
    const std::string frame = mode + " " + arg + " " + std::to_string(input.size()) + "\n";
    std::string line, answer;
    const bool taken =
        writeAll(toChild_.get(), frame, deadline) && writeAll(toChild_.get(), input, deadline);
    if (taken) line = readLine(fromChild_.get(), deadline);
    int status = -1;
    size_t length = 0;
    int used = 0;
    const bool wellFormed = line.size() < 32 &&
                            line.find_first_not_of("0123456789 ") == std::string::npos &&
                            std::sscanf(line.c_str(), "%d %zu%n", &status, &length, &used) == 2 &&
                            size_t(used) == line.size() && length <= maxAnswerBytes;
    if (wellFormed) answer = readSome(fromChild_.get(), length, deadline);
    if (wellFormed && answer.size() == length) {
        switch (status) {
            case Decoded:
                return answer;
            case Refused: {
                const int kind = answer.size() >= 2 && answer[1] == '\n' ? answer[0] - '0' : -1;
                if (kind < Rejected::Unreadable || kind > Rejected::TooLarge) break;
                throw Rejected(Rejected::Kind(kind), ownWords(answer.substr(2)));
            }
            case Failed:
                // Something went wrong with this one file that the decoders do not call its
                // fault: the file is left out with the reason, the rest goes on, and it is tried
                // again next time.
                throw Rejected(Rejected::Unreadable, ownWords(answer), true);
        }
    }
    if ((!line.empty() && !wellFormed) || (wellFormed && answer.size() == length)) {
        // Not what the helper says: a decoder taken over by the file, or one that wrote on its
        // output. That file is refused and the next one gets a new helper.
        end(true);
        throw Rejected(Rejected::Unreadable, reasons::decoderNonsense.one);
    }

    // It ended on this file, or is stuck on it.
    const bool late = Clock::now() >= deadline;
    const auto [how, peak] = end(true);
    // Ended from outside (the OOM killer, a user's kill) or stuck on a busy machine: nothing says
    // the file is at fault, so it is tried again next time.
    if (late && !taken)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::decoderStuck.one,
                                  {std::to_string(std::chrono::seconds(wallLimit).count())}),
                       true);
    if (late)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::decodeLate.one,
                                  {std::to_string(std::chrono::seconds(wallLimit).count())}),
                       true);
    if (WIFEXITED(how)) {
        if (WEXITSTATUS(how) == OutOfMemory) outOfMemory();
        if (WEXITSTATUS(how) == OutOfTime) outOfTime();
        if (WEXITSTATUS(how) == 127)
            throw std::runtime_error("cannot start " +
                                     (program_.empty() ? decoderProgram() : program_));
        if (WEXITSTATUS(how) == Unsandboxed)
            throw std::runtime_error(decoderProgram() +
                                     " cannot shut itself in (this system refuses its seccomp "
                                     "filter or its Landlock rules), so it decodes nothing");
    } else {
        const int sig = WTERMSIG(how);
        if (sig == SIGXCPU) outOfTime();
        // What a decoder does to itself: a crash, an abort, a call the sandbox ends, a file
        // written past its limit. Any other signal came from outside.
        const bool own = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL ||
                         sig == SIGABRT || sig == SIGSYS || sig == SIGTRAP || sig == SIGXFSZ;
        if (!own)
            throw Rejected(Rejected::Unreadable,
                           data::fill(reasons::decoderStopped.one, {std::to_string(sig)}), true);
    }
    // A decoder that aborts when an allocation fails (glib's) dies at the memory limit.
    if (peak > long(decodeMemoryBytes) / 2) outOfMemory();
    throw Rejected(Rejected::Unreadable,
                   WIFSIGNALED(how)
                       ? data::fill(reasons::decoderCrashed.one, {std::to_string(WTERMSIG(how))})
                       : std::string(reasons::decoderFailed.one));
}

}  // namespace pindle::convert
