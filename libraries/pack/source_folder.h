// The files a folder offers for packing, by the name each one gets in the archive.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pindle::pack {

struct SourceFile {
    std::string path;  // folder + "/" + file name
    std::string fileName;
    std::string extension;  // the one of the caller's that matched, lower case with the dot
};

// Every file of `folder` (not its subfolders) whose extension is one of `extensions` (lower case,
// with the dot, matched in any case), keyed by the file name without the extension, so the map's
// order is the archive's. Throws on a folder it cannot list, on two files that give the same name,
// on an empty name and on a folder with none of those files.
std::map<std::string, SourceFile> sourceFiles(const std::string& folder,
                                              const std::vector<std::string>& extensions);

// The names in `folder` but "." and "..", sorted; nullopt when the folder does not exist. Throws
// when it cannot be listed.
std::optional<std::vector<std::string>> folderEntries(const std::string& folder);

// The file's modification time, which an unencrypted entry keeps so that packing the same files
// twice gives the same archive.
std::time_t modificationTime(const std::string& path);

}  // namespace pindle::pack
