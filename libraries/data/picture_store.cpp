/*
 * Unpacks a ZIP archive held in memory into a map from entry name to data, stopping with an
 * exception once the data pass the limit on the whole store.
 */
#include "data/picture_store.h"

#include <stdexcept>

#include "data/limits.h"
#include "data/zip.h"

namespace pindle::data {

std::map<std::string, std::string> decodePictureStore(std::string bytes, const std::string& name) {
    ZipArchive store = ZipArchive::openBuffer(std::move(bytes), name);
    std::map<std::string, std::string> pictures;
    std::vector<std::string> names = store.entryNames();
    size_t total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // When two entries share a name the later one replaces the earlier, yet both count towards
        // the total.
        std::string& held = pictures[names[i]];
        // Reads by index, so entryNames must list the entries in archive order.
        held = store.read(static_cast<zip_uint64_t>(i), nullptr);
        total += held.size();
        // Every picture stays in memory for the whole run.
        if (total > limits::pictureStoreBytes)
            throw std::runtime_error("cannot read " + name + ": its pictures take more than " +
                                     limits::describeBytes(limits::pictureStoreBytes) + " in all");
    }
    return pictures;
}

}  // namespace pindle::data
