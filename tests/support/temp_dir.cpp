#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace pindle_test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
    // mkdtemp writes the characters it picks over the X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have made parts read-only to provoke a failure; give them back first.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Done before the iterator moves on, because moving on opens this folder, which fails
        // while it cannot be read.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::string listing(const fs::path& folder) {
    // The set sorts the names, as iteration order is unspecified; a folder a holding b gives
    // "a/\na/b\n".
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string() +
                     (entry.is_directory() ? "/" : ""));
    std::string out;
    for (const auto& n : names) out += n + "\n";
    return out;
}

std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        all[fs::relative(e.path(), folder).string()] =
            e.is_regular_file() ? readText(e.path()) : std::string("(folder)");
    return all;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream buffers, so a full disk may show only at the flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        // Tells an unset variable from one set to the empty string; the destructor restores the
        // two differently.
        had_ = true;
        old_ = old;
    }
    if (value)
        ::setenv(name_.c_str(), value, 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }

ScopedCwd::~ScopedCwd() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
}

}  // namespace pindle_test
