/*
 * Turns an in-memory archive into a map from entry name to content, read by index without a
 * password; if names repeat, the last entry wins.
 */
#include "media/picture_store.h"

#include "media/zip.h"

namespace vantor {

std::map<std::string, std::string> decodePictureStore(std::string bytes, const std::string& name) {
    ZipArchive store = ZipArchive::openBuffer(std::move(bytes), name);
    std::map<std::string, std::string> pictures;
    std::vector<std::string> names = store.entryNames();
    for (size_t i = 0; i < names.size(); ++i)
        pictures[names[i]] = store.read(static_cast<zip_uint64_t>(i), nullptr);
    return pictures;
}

}  // namespace vantor
