// An archive built in memory, so an inner archive never touches the disk and an outer one is
// written out only once it is whole.
#pragma once

#include <zip.h>

#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "data/zip.h"

namespace pindle::pack {

struct ZipSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

class ZipWriter {
  public:
    // `name` only labels error messages.
    explicit ZipWriter(std::string name);

    // Adds `bytes` as `entry`, compressed with `method` (ZIP_CM_STORE, ZIP_CM_DEFLATE) and, when
    // `password` is non-null, encrypted with the traditional PKWARE method. Without `mtime` the
    // entry gets the time of adding. An encrypted entry cannot take another time: libzip 1.7.3
    // derives the PKWARE check byte from the time of the data, not from the entry's, so any other
    // time makes the entry fail its password check (std::invalid_argument).
    void add(const std::string& entry, std::string bytes, std::optional<std::time_t> mtime,
             zip_int32_t method, const char* password);

    // The finished archive. The writer cannot be used afterwards.
    std::string finish();

  private:
    [[noreturn]] void fail(const std::string& what) const;

    std::string name_;
    std::list<std::string> data_;  // libzip reads the entries' bytes only when the archive closes
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer_;
    std::unique_ptr<zip_t, data::ZipCloser> z_;  // declared last: released before buffer_
};

}  // namespace pindle::pack
