#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/wait.h"

extern char** environ;

namespace pindle_test {

namespace {

struct FileActions {
    posix_spawn_file_actions_t fa;
    FileActions() { posix_spawn_file_actions_init(&fa); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// Inherited variables named in `changes` are left out first, so a replaced one appears once and
// one set to nullopt not at all.
std::vector<std::string> childEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

// The pointers lead into `strings`, which must outlive the spawn call unchanged; the closing null
// ends the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Exit code 3 gives 3, death by SIGKILL gives -9; describeStatus() relies on the sign to tell them
// apart.
int decode(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return -WTERMSIG(raw);
    return -1000;
}

}  // namespace

std::string describeStatus(int status) {
    if (status >= 0) return "exit status " + std::to_string(status);
    return std::string("killed by signal ") + ::strsignal(-status);
}

Process::Process(const ProcessOptions& options) : capture_(std::make_unique<TempDir>("capture")) {
    if (options.argv.empty()) throw std::invalid_argument("Process: no program given");
    FileActions actions;
    std::string outPath = (*capture_ / "stdout").string();
    std::string errPath = (*capture_ / "stderr").string();
    posix_spawn_file_actions_addopen(&actions.fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions.fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Actions run in the order added: the capture files are opened before the child changes
    // folder, so a relative path to them would still hold.
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions.fa, options.cwd.c_str());

    std::vector<std::string> args = options.argv;
    if (options.umask) {
        // posix_spawn has no umask of its own; the parent's is the whole process's to change.
        char mask[8];
        std::snprintf(mask, sizeof mask, "%03o", static_cast<unsigned>(*options.umask));
        // The shell takes the program as $0 and its arguments as "$@", so they need no quoting;
        // exec keeps the pid, so signals and the status belong to the program itself.
        args.insert(args.begin(),
                    {"/bin/sh", "-c", std::string("umask ") + mask + " && exec \"$0\" \"$@\""});
    }
    std::vector<std::string> env = childEnvironment(options.env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    int rc = ::posix_spawnp(&pid_, args[0].c_str(), &actions.fa, nullptr, argp.data(), envp.data());
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
}

Process::~Process() {
    if (pid_ > 0 && !status_) kill();
}

// Once waitpid has collected the child, its pid may be given to another process, so a stored
// status is returned before any further call. Without `block` a running child gives false at once;
// a call interrupted by a signal is repeated.
bool Process::reap(bool block) {
    if (status_) return true;
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        status_ = decode(raw);
        return true;
    }
    return false;
}

bool Process::running() { return !reap(false); }

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + hangBound(timeout);
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void Process::signal(int sig) {
    if (!status_) ::kill(pid_, sig);
}

// A child that ended by itself but was not yet collected keeps its own exit status: the signal no
// longer changes it.
int Process::kill() {
    signal(SIGKILL);
    reap(true);
    return *status_;
}

long Process::residentKb() const {
    std::string status = readText("/proc/" + std::to_string(pid_) + "/status");
    size_t at = status.find("\nVmRSS:");
    if (at == std::string::npos)
        throw std::runtime_error("no VmRSS for process " + std::to_string(pid_));
    // Skips the 7 characters of the label; atol passes over the blanks and stops before the unit.
    return std::atol(status.c_str() + at + 7);
}

std::vector<pid_t> descendants(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        try {
            const std::string stat = readText("/proc/" + name + "/stat");
            std::istringstream rest(stat.substr(stat.rfind(')') + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            parents[pid_t(std::atol(name.c_str()))] = parent;
        } catch (const std::exception&) {
            // gone meanwhile
        }
    }
    std::vector<pid_t> below;
    for (const auto& [pid, parent] : parents) {
        pid_t up = parent;
        while (up > 1 && up != root) up = parents.contains(up) ? parents[up] : 0;
        if (up == root) below.push_back(pid);
    }
    return below;
}

bool runsBelow(pid_t root, const std::string& program) {
    for (const pid_t pid : descendants(root)) {
        try {
            if (readText("/proc/" + std::to_string(pid) + "/comm") == program + "\n") return true;
        } catch (const std::exception&) {
            // gone meanwhile
        }
    }
    return false;
}

void TreePeak::sample() {
    std::vector<pid_t> tree = descendants(root_);
    tree.push_back(root_);
    for (const pid_t pid : tree) {
        try {
            const std::string status = readText("/proc/" + std::to_string(pid) + "/status");
            const size_t at = status.find("\nVmHWM:");
            if (at != std::string::npos)
                peaks_[pid] = std::max(peaks_[pid], std::atol(status.c_str() + at + 7));
        } catch (const std::exception&) {
        }
    }
}

long TreePeak::kb() const {
    long sum = 0;
    for (const auto& [pid, peak] : peaks_) sum += peak;
    return sum;
}

long Process::cpuTicks() const {
    std::string stat = readText("/proc/" + std::to_string(pid_) + "/stat");
    // The command name may hold spaces and parentheses: the fields are counted from its end.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Counting starts at 3 because the pid and the command name, fields 1 and 2, are already cut
    // off.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

bool waitForIdle(Process& p, std::chrono::milliseconds timeout) {
    long before = p.cpuTicks();
    return waitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            long now = p.cpuTicks();
            bool idle = now - before <= 1;  // a tick is 10 ms: one may be the event loop's own
            before = now;
            return idle;
        },
        timeout, std::chrono::milliseconds(0));
}

std::string Process::out() const { return readText(*capture_ / "stdout"); }
std::string Process::err() const { return readText(*capture_ / "stderr"); }

RunResult run(const ProcessOptions& options, std::chrono::milliseconds timeout) {
    Process p(options);
    std::optional<int> status = p.wait(timeout);
    if (!status) {
        p.kill();
        throw std::runtime_error(options.argv[0] + " did not end within " +
                                 std::to_string(hangBound(timeout).count()) + " ms");
    }
    return {*status, p.out(), p.err()};
}

std::string runChecked(const std::vector<std::string>& argv, const std::string& cwd) {
    RunResult r = run({argv, cwd});
    if (r.status != 0) {
        std::string command;
        for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
        throw std::runtime_error(command + ": " + describeStatus(r.status) + ": " + r.err);
    }
    return r.out;
}

// An empty line in the middle is kept, a final line end adds nothing: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::vector<std::string> processesWith(const std::string& entry) {
    std::vector<std::string> found;
    const std::string wanted = entry + '\0';
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream environ(process.path() / "environ", std::ios::binary);
        const std::string env((std::istreambuf_iterator<char>(environ)), {});
        bool marked = env.starts_with(wanted);
        for (size_t at = env.find('\0'); !marked && at != std::string::npos;
             at = env.find('\0', at + 1))
            marked = env.compare(at + 1, wanted.size(), wanted) == 0;
        if (!marked) continue;
        std::ifstream comm(process.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found.push_back(pid + " " + name);
    }
    return found;
}

}  // namespace pindle_test
