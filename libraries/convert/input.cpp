#include <glib.h>

#include <algorithm>
#include <memory>

#include "convert/convert.h"
#include "data/files.h"

namespace pindle::convert {

std::string readInput(const std::string& path, size_t limit) {
    try {
        return data::readFile(path, limit);
    } catch (const data::ReadError& e) {
        throw Rejected(
            e.kind() == data::Failure::TooLarge ? Rejected::TooLarge : Rejected::Unreadable,
            e.reason());
    }
}

std::string contentHash(std::string_view bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> hex(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                    reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
        &g_free);
    // The text is copied into the string before `hex` frees GLib's buffer.
    return hex.get();
}

double medianLoudness(std::vector<double> levels) {
    if (levels.empty()) throw std::invalid_argument("no levels to take the median of");
    std::sort(levels.begin(), levels.end());
    const size_t mid = levels.size() / 2;
    // With -30, -20, -18 and -16, mid is 2 and the result is -19, the mean of the middle two.
    return levels.size() % 2 ? levels[mid] : (levels[mid - 1] + levels[mid]) / 2;
}

}  // namespace pindle::convert
