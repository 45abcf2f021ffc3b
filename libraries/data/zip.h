// RAII over libzip: the two layers of sounds.dat and the picture store are all ZIP archives.
#pragma once

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

namespace pindle::data {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// libzip's text for `error`, which is finished with.
std::string takeZipError(zip_error_t& error);

// One open archive, read-only. Every error is a std::runtime_error whose message starts with
// the name the archive was opened under ("cannot open sounds.dat: No such file or directory").
class ZipArchive {
  public:
    // Opens a regular file on disk; `name` is used as given, relative to the current folder.
    static ZipArchive openFile(const std::string& name);
    // Opens an archive held in memory; `name` only labels error messages.
    static ZipArchive openBuffer(std::string bytes, const std::string& name);

    const std::string& name() const { return name_; }
    std::vector<std::string> entryNames() const;
    // The whole entry, decrypted (when `password` is non-null) and decompressed. An entry larger
    // than limits::entryBytes, declared or found while reading, is refused.
    std::string read(const std::string& entry, const char* password) const;
    std::string read(zip_uint64_t index, const char* password) const;

  private:
    ZipArchive(std::unique_ptr<zip_t, ZipCloser> z, std::unique_ptr<std::string> bytes,
               std::string name);
    static ZipArchive open(zip_source_t* source, std::unique_ptr<std::string> bytes,
                           const std::string& name);

    std::unique_ptr<std::string> bytes_;  // keeps an in-memory archive's data alive
    std::unique_ptr<zip_t, ZipCloser> z_;
    std::string name_;
};

// The name an entry is extracted under: its folders dropped ("a/b/c.ogg" -> "c.ogg"). Empty
// when nothing safe is left ("", ".", "..", "dir/").
std::string extractedName(const std::string& entryName);

}  // namespace pindle::data
