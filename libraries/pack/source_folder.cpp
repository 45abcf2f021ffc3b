#include "pack/source_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

#include "convert/formats.h"
#include "data/files.h"

namespace pindle::pack {

namespace {

// The one of `extensions` that `fileName` ends in.
std::optional<std::string> extensionOf(const std::string& fileName,
                                       const std::vector<std::string>& extensions) {
    // Only the file name is lowered, so an extension passed in upper case would never match.
    const std::string low = convert::lowerCase(fileName);
    for (const std::string& ext : extensions) {
        // The size test comes first: for a name shorter than the extension the subtraction would
        // wrap round.
        if (low.size() >= ext.size() && low.compare(low.size() - ext.size(), ext.size(), ext) == 0)
            return ext;
    }
    return std::nullopt;
}

// Joins the extensions for a message: ".jpg" and ".png" give ".jpg .png".
std::string listOf(const std::vector<std::string>& extensions) {
    std::string s;
    for (const std::string& ext : extensions) s += (s.empty() ? "" : " ") + ext;
    return s;
}

}  // namespace

std::optional<std::vector<std::string>> folderEntries(const std::string& folder) {
    data::Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::nullopt;
        throw data::systemFailure("cannot open " + folder);
    }
    return data::folderNamesAt(fd.get(), folder);
}

std::map<std::string, SourceFile> sourceFiles(const std::string& folder,
                                              const std::vector<std::string>& extensions) {
    const std::optional<std::vector<std::string>> names = folderEntries(folder);
    if (!names) {
        errno = ENOENT;
        throw data::systemFailure("cannot open " + folder);
    }
    std::map<std::string, SourceFile> files;
    for (const std::string& fileName : *names) {
        const std::optional<std::string> ext = extensionOf(fileName, extensions);
        if (!ext) continue;
        const std::string name = fileName.substr(0, fileName.size() - ext->size());
        const std::string path = data::inFolder(folder, fileName);
        if (name.empty())
            throw std::runtime_error("cannot pack " + path + ": nothing before the extension");
        auto [it, added] = files.try_emplace(name, SourceFile{path, fileName, *ext});
        if (!added) {
            // Both orders of the directory listing give the same message.
            std::string first = std::min(it->second.fileName, fileName);
            std::string second = std::max(it->second.fileName, fileName);
            throw std::runtime_error("cannot pack " + folder + ": " + first + " and " + second +
                                     " both give the name " + name);
        }
    }
    if (files.empty())
        throw std::runtime_error("cannot pack " + folder + ": no " + listOf(extensions) +
                                 " files in it");
    return files;
}

std::time_t modificationTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw data::systemFailure("cannot open " + path);
    return st.st_mtime;
}

}  // namespace pindle::pack
