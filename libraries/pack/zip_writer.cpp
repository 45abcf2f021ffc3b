/*
 * Builds a zip archive in a libzip memory buffer and returns its bytes. The constructor opens an
 * empty archive on the buffer, add queues entries, and finish closes the archive, which is when
 * libzip compresses and encrypts them, then reads the buffer back. Any number of add calls may
 * come before the one finish, which gives up the archive handle. Failures are thrown with libzip's
 * own reason.
 */
#include "pack/zip_writer.h"

#include <stdexcept>

namespace pindle::pack {

ZipWriter::ZipWriter(std::string name) : name_(std::move(name)) {
    zip_error_t error;
    zip_error_init(&error);
    buffer_.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer_)
        throw std::runtime_error("cannot create " + name_ + ": " + data::takeZipError(error));
    // When this fails the archive has taken no reference, and buffer_ still frees the source as
    // the exception leaves.
    zip_t* z = zip_open_from_source(buffer_.get(), ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("cannot create " + name_ + ": " + data::takeZipError(error));
    zip_error_fini(&error);
    // The archive now holds one reference to the buffer and we keep another, to read the bytes
    // back after zip_close.
    zip_source_keep(buffer_.get());
    z_.reset(z);
}

// Reads the reason from the open archive, so it can serve only while z_ is held.
void ZipWriter::fail(const std::string& what) const {
    throw std::runtime_error(what + ": " + zip_strerror(z_.get()));
}

void ZipWriter::add(const std::string& entry, std::string bytes, std::optional<std::time_t> mtime,
                    zip_int32_t method, const char* password) {
    const std::string what = "cannot add " + entry + " to " + name_;
    if (mtime && password)
        throw std::invalid_argument(what + ": an encrypted entry keeps the time of adding");
    // A list never moves its elements when it grows, so the pointer given to libzip stays good
    // while later entries are added. The 0 below tells libzip not to free the bytes.
    const std::string& kept = data_.emplace_back(std::move(bytes));
    zip_source_t* src = zip_source_buffer(z_.get(), kept.data(), kept.size(), 0);
    if (!src) fail(what);
    // Without ZIP_FL_OVERWRITE a second entry of the same name is an error and does not replace
    // the first.
    zip_int64_t index = zip_file_add(z_.get(), entry.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(src);  // zip_file_add takes the source only on success
        fail(what);
    }
    auto i = static_cast<zip_uint64_t>(index);
    // From here the archive owns the source, so these failures have nothing to free.
    if (zip_set_file_compression(z_.get(), i, method, 0) != 0) fail(what);
    if (mtime && zip_file_set_mtime(z_.get(), i, *mtime, 0) != 0) fail(what);
    if (password && zip_file_set_encryption(z_.get(), i, ZIP_EM_TRAD_PKWARE, password) != 0)
        fail(what);
}

std::string ZipWriter::finish() {
    // A failed zip_close leaves the archive open, so fail can still read its reason and z_ still
    // discards it.
    if (zip_close(z_.get()) != 0) fail("cannot write " + name_);
    z_.release();  // zip_close freed it
    data_.clear();

    zip_source_t* src = buffer_.get();
    const std::string what = "cannot read back " + name_;
    // The archive handle is gone by now, so reasons come from the buffer source and not through
    // fail.
    auto sourceReason = [src] { return std::string(zip_error_strerror(zip_source_error(src))); };
    zip_stat_t st;
    zip_stat_init(&st);
    // The size means something only when its bit in `valid` is set.
    if (zip_source_stat(src, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw std::runtime_error(what + ": " + sourceReason());
    if (zip_source_open(src) != 0) throw std::runtime_error(what + ": " + sourceReason());
    std::string bytes(static_cast<size_t>(st.size), '\0');
    zip_int64_t n = zip_source_read(src, bytes.data(), st.size);
    zip_source_close(src);
    // The sign is tested before the cast, which would turn -1 into a huge number. A short read is
    // refused too, as the rest of the string would be zeros.
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
        throw std::runtime_error(what + ": " + sourceReason());
    return bytes;
}

}  // namespace pindle::pack
