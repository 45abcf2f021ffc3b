/*
 * Loads an input file whole under a size limit, and gives the converter a hash of bytes and a
 * median of levels. What is wrong with the input file itself is thrown as Rejected, with a kind
 * and a reason.
 */
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "convert.h"

namespace pindle_convert {

namespace {

// Closes the descriptor on every way out of readInput, the throws included. A copy would close it
// twice.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Rounds down: 1,572,864 bytes, one and a half times 1 << 20, gives "1 MB".
std::string megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

std::string readInput(const std::string& path, size_t limit) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It does not change how a regular
    // file reads.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) throw Rejected(Rejected::Unreadable, std::strerror(errno));
    struct stat st;
    if (::fstat(f.fd, &st) != 0) throw Rejected(Rejected::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw Rejected(Rejected::Unreadable, "not a regular file");
    // A file of exactly `limit` bytes passes. Testing the size first refuses a big file before any
    // memory is reserved for it.
    if (static_cast<unsigned long long>(st.st_size) > limit)
        throw Rejected(Rejected::TooLarge, "larger than " + megabytes(limit));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by asking again.
            if (errno == EINTR) continue;
            throw Rejected(Rejected::Unreadable, std::strerror(errno));
        }
        if (n == 0) break;
        // It may grow while we read it.
        if (bytes.size() + static_cast<size_t>(n) > limit)
            throw Rejected(Rejected::TooLarge, "larger than " + megabytes(limit));
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

std::string contentHash(std::string_view bytes) {
    // GLib allocates the hex text, so g_free must release it; the return copies it into a
    // std::string first.
    std::unique_ptr<gchar, decltype(&g_free)> hex(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                    reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
        &g_free);
    return hex.get();
}

double medianLoudness(std::vector<double> levels) {
    if (levels.empty()) throw std::invalid_argument("no levels to take the median of");
    std::sort(levels.begin(), levels.end());
    const size_t mid = levels.size() / 2;
    // {4, 1, 3, 2} sorts to 1, 2, 3, 4 with mid 2, giving (2 + 3) / 2 = 2.5; {5, 1, 3} has mid 1
    // and gives 3.
    return levels.size() % 2 ? levels[mid] : (levels[mid - 1] + levels[mid]) / 2;
}

}  // namespace pindle_convert
