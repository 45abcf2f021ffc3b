/*
 * Wraps libzip for reading: an archive is opened from a file or a buffer, its names are listed,
 * and entries are read whole into strings by index or by name, the latter being resolved to an
 * index first. extractAll combines these to write the entries into one folder, without their
 * subfolders. Both ways of opening ask libzip for a consistency check and refuse zero-length
 * input. Failures leave as runtime_error, with the action, the name and a reason in the text.
 */
#include "zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files.h"

namespace vantor {

namespace {

std::string zipReason(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text may belong to the error object, so it is copied before zip_error_fini releases it.
    std::string reason = zip_error_strerror(&e);
    zip_error_fini(&e);
    return reason;
}

[[noreturn]] void fail(const std::string& what, const std::string& reason) {
    throw std::runtime_error(what + ": " + reason);
}

// libzip opens a zero-length file as an archive with no entries; for us it is a damaged file.
void rejectEmpty(zip_uint64_t size, const std::string& name) {
    if (size == 0) fail("cannot open " + name, zipReason(ZIP_ER_NOZIP));
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<zip_t, ZipCloser> z, std::unique_ptr<std::string> bytes,
                       std::string name)
    : bytes_(std::move(bytes)), z_(std::move(z)), name_(std::move(name)) {}

ZipArchive ZipArchive::openFile(const std::string& name) {
    // Opened through our own descriptor so a missing or unreadable file reports the system's
    // reason.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(systemError("cannot open " + name));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Taken before the close, which may change errno.
        std::string reason = std::strerror(errno);
        ::close(fd);
        fail("cannot open " + name, reason);
    }
    // Opening a directory read-only succeeds, so the type has to be checked separately.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("cannot open " + name, S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file");
    }
    if (st.st_size == 0) {
        ::close(fd);
        // With size 0 this throws, so the closed descriptor is not used further down.
        rejectEmpty(0, name);
    }
    int err = 0;
    zip_t* z = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) {
        ::close(fd);  // zip_fdopen keeps the descriptor only on success
        fail("cannot open " + name, zipReason(err));
    }
    return ZipArchive(std::unique_ptr<zip_t, ZipCloser>(z), nullptr, name);
}

ZipArchive ZipArchive::openBuffer(std::string bytes, const std::string& name) {
    rejectEmpty(bytes.size(), name);
    // On the heap the string keeps its address when the archive object is moved, which matters
    // because libzip holds a raw pointer to its data.
    auto owned = std::make_unique<std::string>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer; the unique_ptr does that.
    zip_source_t* src = zip_source_buffer_create(owned->data(), owned->size(), 0, &error);
    if (!src) {
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail("cannot open " + name, reason);
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        // libzip takes over the source only when the open succeeds, so on failure it is still ours
        // to free.
        zip_source_free(src);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail("cannot open " + name, reason);
    }
    zip_error_fini(&error);
    // The source points into *owned, which the archive keeps for as long as it lives.
    return ZipArchive(std::unique_ptr<zip_t, ZipCloser>(z), std::move(owned), name);
}

std::vector<std::string> ZipArchive::entryNames() const {
    std::vector<std::string> names;
    zip_int64_t n = zip_get_num_entries(z_.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // Raw names are the stored bytes without charset conversion, and read looks names up with
        // the same flag, so a listed name can be passed back to it.
        const char* entry = zip_get_name(z_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!entry) fail("cannot list " + name_, zip_strerror(z_.get()));
        names.emplace_back(entry);
    }
    return names;
}

std::string ZipArchive::read(const std::string& entry, const char* password) const {
    zip_int64_t index = zip_name_locate(z_.get(), entry.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) fail("cannot read " + entry + " from " + name_, zipReason(ZIP_ER_NOENT));
    return read(static_cast<zip_uint64_t>(index), password);
}

std::string ZipArchive::read(zip_uint64_t index, const char* password) const {
    const char* raw = zip_get_name(z_.get(), index, ZIP_FL_ENC_RAW);
    // The name is only for the message; with an index out of range it is null, and the stat below
    // then reports the error.
    std::string what = "cannot read " + std::string(raw ? raw : "entry") + " from " + name_;
    zip_stat_t st;
    if (zip_stat_index(z_.get(), index, 0, &st) != 0) fail(what, zip_strerror(z_.get()));
    std::unique_ptr<zip_file_t, ZipFileCloser> f(
        zip_fopen_index_encrypted(z_.get(), index, 0, password));
    if (!f) fail(what, zip_strerror(z_.get()));
    std::string bytes;
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<size_t>(st.size));
    char buf[1 << 16];
    for (;;) {
        zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
        if (n < 0) fail(what, zip_file_strerror(f.get()));
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    // A stream that ends without an error must still match the declared size: 900 bytes read of
    // 1000 declared throws instead of returning a partial entry.
    if ((st.valid & ZIP_STAT_SIZE) && bytes.size() != st.size) fail(what, "Entry is truncated");
    return bytes;
}

// Keeps the part after the last separator, so an entry's own path cannot lead out of the target
// folder: "a/b.ogg" and "..\b.ogg" both give "b.ogg". A folder entry such as "a/" gives an empty
// name, which extractAll skips.
std::string extractedName(const std::string& entryName) {
    // Archives written on Windows may separate folders with a backslash.
    size_t cut = entryName.find_last_of("/\\");
    std::string base = cut == std::string::npos ? entryName : entryName.substr(cut + 1);
    if (base == "." || base == "..") return {};
    return base;
}

std::vector<std::string> extractAll(const ZipArchive& archive, const char* password,
                                    const std::string& folder) {
    std::vector<std::string> written;
    std::vector<std::string> names = archive.entryNames();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string base = extractedName(names[i]);
        if (base.empty()) continue;
        // Replacing by rename lets an entry carry the name of the archive being read, as the open
        // descriptor keeps the old file. Entries that reduce to the same name overwrite each other
        // in archive order, and an error leaves the files already written in place.
        replaceFile(inFolder(folder, base), archive.read(static_cast<zip_uint64_t>(i), password));
        written.push_back(base);
    }
    return written;
}

}  // namespace vantor
