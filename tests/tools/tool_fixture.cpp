#include "tool_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "media/files.h"

namespace pack_test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string readAll(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string bytes;
    char buf[1 << 14];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    return bytes;
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pindle-pack-test.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(vantor::systemError("cannot create " + pattern));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Outcome run(const std::vector<std::string>& args, const RunOptions& options) {
    File out(std::tmpfile());
    File err(std::tmpfile());
    if (!out || !err)
        throw std::runtime_error(vantor::systemError("cannot create a temporary file"));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(vantor::systemError("cannot fork"));
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(::fileno(out.get()), 1) < 0 ||
            ::dup2(::fileno(err.get()), 2) < 0)
            ::_exit(126);
        if (options.cwd && ::chdir(options.cwd->c_str()) != 0) ::_exit(125);
        if (options.umask) ::umask(*options.umask);
        if (options.unsetDisplay) ::unsetenv("DISPLAY");
        if (options.display) ::setenv("DISPLAY", options.display->c_str(), 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error(vantor::systemError("cannot wait"));
    }
    Outcome result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readAll(out.get());
    result.err = readAll(err.get());
    return result;
}

Outcome pindlePack(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> all{PINDLE_PACK_BIN};
    all.insert(all.end(), args.begin(), args.end());
    return run(all, options);
}

std::string mustRun(const std::vector<std::string>& args, const RunOptions& options) {
    Outcome r = run(args, options);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.err;
    return r.out;
}

std::string makeOgg(const TempDir& scratch, int hertz, double seconds) {
    const std::string stem =
        scratch / ("tone-" + std::to_string(hertz) + "-" + std::to_string(seconds));
    mustRun({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", stem + ".wav", "synth",
             std::to_string(seconds), "sine", std::to_string(hertz)});
    mustRun({"oggenc", "-Q", stem + ".wav", "-o", stem + ".ogg"});
    return vantor::readFile(stem + ".ogg");
}

std::string makePicture(const TempDir& scratch, const std::string& colour, const std::string& ext) {
    const std::string path = scratch / (colour + "." + ext);
    mustRun({"convert", "-size", "40x30", "xc:" + colour, path});
    return vantor::readFile(path);
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void setTimes(const std::string& folder, std::time_t when) {
    for (const std::string& name : listFolder(folder)) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        if (::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0) != 0)
            throw std::runtime_error(vantor::systemError("cannot set the time of " + name));
    }
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error(vantor::systemError("cannot stat " + path));
    return st.st_mode & 07777;
}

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

}  // namespace pack_test
