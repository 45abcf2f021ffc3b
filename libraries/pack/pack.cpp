/*
 * Builds the two archives Pindle reads, one of sounds and one of pictures. packedSounds and
 * packedPictures turn content already in memory into an archive's bytes; packSounds and
 * packPictures read a source folder, call them and write the result with writeDataFile. Writing
 * comes last, so a file that cannot be read or packed throws before `out` is replaced.
 */
#include "pack/pack.h"

#include <zip.h>

#include <stdexcept>

#include "data/fetch.h"
#include "data/files.h"
#include "data/picture_size.h"
#include "data/zip.h"
#include "pack/data_file.h"
#include "pack/pack_internal.h"
#include "pack/source_folder.h"
#include "pack/zip_writer.h"
#include "pindle_settings.h"

namespace pindle::pack {

namespace {

// Vorbis, JPEG, PNG and GIF data are compressed already, and an encrypted inner archive looks
// random: deflating them again only slows Pindle's reading down. A BMP is raw pixels.
zip_int32_t pictureMethod(const SourceFile& file) {
    return file.extension == ".bmp" ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
}

}  // namespace

// Each sound is wrapped twice: its Ogg file goes into a small archive of its own, and that archive
// becomes an entry of the outer one. The two layers use different password settings, and no
// modification time is given for either.
std::string packedSounds(const std::map<std::string, std::string>& sounds, const std::string& out) {
    ZipWriter outer(out);
    for (const auto& [name, bytes] : sounds) {
        const std::string entry = data::entryName(data::soundPath(name));
        const std::string oggName = data::soundFileName(entry);
        // Pindle extracts the inner entry under its last path component.
        if (data::extractedName(oggName) != oggName)
            throw std::runtime_error("cannot pack the sound " + name +
                                     ": Pindle would extract it under another name");
        ZipWriter inner(entry);
        inner.add(oggName, bytes, std::nullopt, ZIP_CM_STORE,
                  pindle_settings::innerArchivePassword);
        outer.add(entry, inner.finish(), std::nullopt, ZIP_CM_STORE,
                  pindle_settings::soundArchivePassword);
    }
    return outer.finish();
}

std::string packedPictures(const std::map<std::string, PictureEntry>& pictures,
                           const std::string& out) {
    ZipWriter archive(out);
    // The entry is named by the bare word, without an extension, and has no password, unlike a
    // sound.
    for (const auto& [word, picture] : pictures)
        archive.add(word, picture.bytes, picture.mtime,
                    picture.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, nullptr);
    return archive.finish();
}

std::vector<std::string> packSounds(const std::string& folder, const std::string& out) {
    const std::map<std::string, SourceFile> files = sourceFiles(folder, {".ogg"});
    std::map<std::string, std::string> sounds;
    std::vector<std::string> names;
    for (const auto& [name, file] : files) {
        const std::string oggName = data::soundFileName(data::entryName(data::soundPath(name)));
        // packedSounds makes the same check, but here the message can give the file's path, and it
        // comes before the file is read.
        if (data::extractedName(oggName) != oggName)
            throw std::runtime_error("cannot pack " + file.path +
                                     ": Pindle would extract it under another name");
        sounds[name] = data::readFile(file.path, data::limits::entryBytes);
        names.push_back(name);
    }
    writeDataFile(out, packedSounds(sounds, out));
    return names;
}

std::vector<std::string> packPictures(const std::string& folder, const std::string& out,
                                      std::vector<std::string>* warnings) {
    const std::map<std::string, SourceFile> files =
        sourceFiles(folder, {".jpg", ".jpeg", ".png", ".gif", ".bmp"});
    std::map<std::string, PictureEntry> pictures;
    std::vector<std::string> words;
    for (const auto& [word, file] : files) {
        // The extension decides on compression here, because the archive entry no longer carries
        // it.
        pictures[word] = {data::readFile(file.path, data::limits::entryBytes),
                          modificationTime(file.path), pictureMethod(file) == ZIP_CM_DEFLATE};
        // `warnings` may be null. An oversize picture is reported but still packed.
        if (warnings)
            if (auto large = data::oversizeWarning(pictures[word].bytes, file.path))
                warnings->push_back(*large);
        words.push_back(word);
    }
    writeDataFile(out, packedPictures(pictures, out));
    return words;
}

}  // namespace pindle::pack
