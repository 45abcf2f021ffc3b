#include "pack.h"

#include <zip.h>

#include <stdexcept>

#include "data_file.h"
#include "media/fetch.h"
#include "media/files.h"
#include "media/zip.h"
#include "pindle_settings.h"
#include "source_folder.h"
#include "zip_writer.h"

namespace pindle_pack {

namespace {

// Vorbis, JPEG, PNG and GIF data are compressed already, and an encrypted inner archive looks
// random: deflating them again only slows Pindle's reading down. A BMP is raw pixels.
zip_int32_t pictureMethod(const SourceFile& file) {
    return file.extension == ".bmp" ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
}

}  // namespace

std::vector<std::string> packSounds(const std::string& folder, const std::string& out) {
    const std::map<std::string, SourceFile> files = sourceFiles(folder, {".ogg"});
    ZipWriter outer(out);
    std::vector<std::string> names;
    for (const auto& [name, file] : files) {
        const std::string entry = vantor::entryName(vantor::soundPath(name));
        const std::string oggName = vantor::soundFileName(entry);
        // Pindle extracts the inner entry under its last path component.
        if (vantor::extractedName(oggName) != oggName)
            throw std::runtime_error("cannot pack " + file.path +
                                     ": Pindle would extract it under another name");
        ZipWriter inner(entry);
        inner.add(oggName, vantor::readFile(file.path, vantor::limits::entryBytes), std::nullopt,
                  ZIP_CM_STORE, pindle_settings::innerArchivePassword);
        outer.add(entry, inner.finish(), std::nullopt, ZIP_CM_STORE,
                  pindle_settings::soundArchivePassword);
        names.push_back(name);
    }
    writeDataFile(out, outer.finish());
    return names;
}

std::vector<std::string> packPictures(const std::string& folder, const std::string& out) {
    const std::map<std::string, SourceFile> files =
        sourceFiles(folder, {".jpg", ".jpeg", ".png", ".gif", ".bmp"});
    ZipWriter archive(out);
    std::vector<std::string> words;
    for (const auto& [word, file] : files) {
        std::string bytes = vantor::readFile(file.path, vantor::limits::entryBytes);
        archive.add(word, std::move(bytes), modificationTime(file.path), pictureMethod(file),
                    nullptr);
        words.push_back(word);
    }
    writeDataFile(out, archive.finish());
    return words;
}

}  // namespace pindle_pack
