#include "data/zip.h"

#include <new>
#include <set>
#include <stdexcept>

#include "data/files.h"
#include "data/limits.h"

namespace pindle::data {

namespace {

std::string zipReason(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    return takeZipError(e);
}

[[noreturn]] void fail(const std::string& what, const std::string& reason) {
    throw std::runtime_error(what + ": " + reason);
}

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// libzip refuses an archive with two entries of one name as "File already exists"; which name it
// was is worth saying. A second, lenient open finds it.
std::string duplicateReason(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    // A successful open takes over one reference to the source, and the caller's guard frees one
    // as well; the extra reference covers both. When the open fails nothing has taken it, so it is
    // dropped again.
    zip_source_keep(source);
    std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        zip_source_free(source);
        zip_error_fini(&error);
        return zipReason(ZIP_ER_EXISTS);
    }
    zip_error_fini(&error);
    std::set<std::string> seen;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // insert reports false for a name already in the set: with a.ogg, b.ogg, a.ogg the loop
        // stops at i = 2.
        if (name && !seen.insert(name).second) return "duplicate entry " + std::string(name);
    }
    return zipReason(ZIP_ER_EXISTS);
}

std::string encryptionReason(zip_uint16_t method) {
    switch (method) {
        case ZIP_EM_AES_128:
        case ZIP_EM_AES_192:
        case ZIP_EM_AES_256:
            return "encrypted with AES; Pindle reads only the traditional ZIP encryption";
        default:
            return "encrypted with an unknown method; Pindle reads only the traditional ZIP "
                   "encryption";
    }
}

}  // namespace

std::string takeZipError(zip_error_t& error) {
    // The text belongs to the error, so it is copied before zip_error_fini frees it.
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

// bytes_ is declared before z_, so z_ is destroyed first and libzip has let go of the buffer by
// the time it is freed. Keep the members in that order.
ZipArchive::ZipArchive(std::unique_ptr<zip_t, ZipCloser> z, std::unique_ptr<std::string> bytes,
                       std::string name)
    : bytes_(std::move(bytes)), z_(std::move(z)), name_(std::move(name)) {}

ZipArchive ZipArchive::open(zip_source_t* source, std::unique_ptr<std::string> bytes,
                            const std::string& name) {
    // A failed zip_open_from_source leaves the source with the caller: duplicateReason can open it
    // a second time, and this guard frees it when fail throws.
    std::unique_ptr<zip_source_t, SourceFree> src(source);
    zip_error_t error;
    zip_error_init(&error);
    zip_t* z = zip_open_from_source(src.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        if (zip_error_code_zip(&error) == ZIP_ER_EXISTS) {
            zip_error_fini(&error);
            fail("cannot open " + name, duplicateReason(src.get()));
        }
        fail("cannot open " + name, takeZipError(error));
    }
    zip_error_fini(&error);
    src.release();  // the archive has it now
    return ZipArchive(std::unique_ptr<zip_t, ZipCloser>(z), std::move(bytes), name);
}

ZipArchive ZipArchive::openFile(const std::string& name) {
    off_t size = 0;
    Fd fd = openRegularFile(name, &size);
    // libzip opens a zero-length file as an archive with no entries; for us it is a damaged file.
    if (size == 0) fail("cannot open " + name, zipReason(ZIP_ER_NOZIP));
    FILE* file = ::fdopen(fd.get(), "rb");
    if (!file) throw systemFailure("cannot open " + name);
    fd.release();  // the stream has it
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_filep_create(file, 0, -1, &error);
    if (!src) {
        ::fclose(file);
        fail("cannot open " + name, takeZipError(error));
    }
    zip_error_fini(&error);
    return open(src, nullptr, name);
}

ZipArchive ZipArchive::openBuffer(std::string bytes, const std::string& name) {
    if (bytes.empty()) fail("cannot open " + name, zipReason(ZIP_ER_NOZIP));
    // On the heap, so that the characters keep their address when the archive object is moved; a
    // short string held directly would take its characters to a new place.
    auto owned = std::make_unique<std::string>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(owned->data(), owned->size(), 0, &error);
    if (!src) fail("cannot open " + name, takeZipError(error));
    zip_error_fini(&error);
    // The source points into *owned, which the archive keeps for as long as it lives.
    return open(src, std::move(owned), name);
}

std::vector<std::string> ZipArchive::entryNames() const {
    std::vector<std::string> names;
    zip_int64_t n = zip_get_num_entries(z_.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* entry = zip_get_name(z_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // A missing name ends the listing instead of being skipped, so a name's position in the
        // vector is also the index that read takes.
        if (!entry) fail("cannot list " + name_, zip_strerror(z_.get()));
        names.emplace_back(entry);
    }
    return names;
}

std::string ZipArchive::read(const std::string& entry, const char* password) const {
    // Looked up with the same raw flag as in entryNames, so a name from that list matches byte for
    // byte.
    zip_int64_t index = zip_name_locate(z_.get(), entry.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) fail("cannot read " + entry + " from " + name_, zipReason(ZIP_ER_NOENT));
    return read(static_cast<zip_uint64_t>(index), password);
}

std::string ZipArchive::read(zip_uint64_t index, const char* password) const {
    const char* raw = zip_get_name(z_.get(), index, ZIP_FL_ENC_RAW);
    std::string what = "cannot read " + std::string(raw ? raw : "entry") + " from " + name_;
    zip_stat_t st;
    if (zip_stat_index(z_.get(), index, 0, &st) != 0) fail(what, zip_strerror(z_.get()));
    // A field of st means something only when its flag in valid is set, hence the test before each
    // use.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        st.encryption_method != ZIP_EM_TRAD_PKWARE)
        fail(what, encryptionReason(st.encryption_method));
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                           st.encryption_method == ZIP_EM_TRAD_PKWARE && password;
    const std::string tooLarge = "larger than " + limits::describeBytes(limits::entryBytes);
    // Refused before a byte is inflated: a few kilobytes can declare gigabytes.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limits::entryBytes) fail(what, tooLarge);
    std::unique_ptr<zip_file_t, ZipFileCloser> f(
        zip_fopen_index_encrypted(z_.get(), index, 0, password));
    if (!f) fail(what, zip_strerror(z_.get()));
    std::string bytes;
    try {
        // The check above bounds this reservation; it is inside the try because even a permitted
        // size may not be available.
        if (st.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<size_t>(st.size));
        char buf[1 << 16];
        for (;;) {
            zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
            if (n < 0) {
                // The traditional encryption checks one byte of the password, so one wrong
                // password in 256 gets through and only the inflated data shows it.
                const int code = zip_error_code_zip(zip_file_get_error(f.get()));
                if (encrypted && (code == ZIP_ER_ZLIB || code == ZIP_ER_CRC))
                    fail(what, zipReason(ZIP_ER_WRONGPASSWD) + ", or the entry is damaged (" +
                                   zip_file_strerror(f.get()) + ")");
                fail(what, zip_file_strerror(f.get()));
            }
            if (n == 0) break;
            // The declared size may lie; what comes out is what counts.
            if (bytes.size() + static_cast<size_t>(n) > limits::entryBytes) fail(what, tooLarge);
            bytes.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        fail(what, "out of memory");
    }
    if ((st.valid & ZIP_STAT_SIZE) && bytes.size() != st.size) fail(what, "Entry is truncated");
    return bytes;
}

std::string extractedName(const std::string& entryName) {
    // Archives written on Windows may separate folders with a backslash.
    size_t cut = entryName.find_last_of("/\\");
    // For "dir/" cut is 3, and substr(4) starts exactly at the end, which gives an empty string
    // and not an exception.
    std::string base = cut == std::string::npos ? entryName : entryName.substr(cut + 1);
    if (base == "." || base == "..") return {};
    return base;
}

}  // namespace pindle::data
