/*
 * Builds tones, pictures and ZIP archives, as files or as byte strings. sox, zip and base64 run as
 * separate programs, while libzip and zlib work in-process. The archive functions stack:
 * zipEntries writes a file, zipBytes reads one back as a string, and soundsArchive nests such
 * strings; makeSoundArchive reaches the same nesting from a folder through zipFiles. Intermediate
 * files sit in a TempDir local to each call, so they are read or packed before it returns. Only
 * toneBytes keeps anything between calls.
 */
#include "support/fixtures.h"

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "pindle_settings.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {

namespace {

// "Length (seconds):      0.600000" -> 0.6
double statField(const std::string& stat, const std::string& field) {
    size_t at = stat.find(field);
    // A missing field gives -1, which makeTone then turns down as too short for any tone of
    // positive length.
    if (at == std::string::npos) return -1;
    return std::atof(stat.c_str() + stat.find(':', at) + 1);
}

}  // namespace

void makeTone(const fs::path& out, double hz, double seconds, double volume, ToneFormat format) {
    runChecked({"sox", "-n", "-r", std::to_string(format.rate), "-c",
                std::to_string(format.channels), out.string(), "synth", std::to_string(seconds),
                "sine", std::to_string(hz), "vol", std::to_string(volume)});
    // sox prints its statistics on the error stream, so the length is read from r.err. The window
    // is lopsided, as the encoded tone may run slightly long: 0.6 seconds passes from 0.59 to
    // 0.65.
    RunResult r = run({{"sox", out.string(), "-n", "stat"}});
    double length = statField(r.err, "Length (seconds)");
    if (r.status != 0 || length < seconds - 0.01 || length > seconds + 0.05)
        throw std::runtime_error("the tone " + out.string() + " does not decode: " + r.err);
}

const std::string& toneBytes(double hz, double seconds, double volume, ToneFormat format) {
    // Callers keep the returned reference, which holds because a std::map never moves its elements
    // when others are added. The format counts in the key too, so a mono and a stereo tone of one
    // pitch stay apart.
    static std::map<std::tuple<double, double, double, int, int>, std::string> made;
    const auto key = std::make_tuple(hz, seconds, volume, format.rate, format.channels);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    TempDir scratch("pindle-tone");
    // If this throws, nothing has been stored yet, and the next call with the same arguments tries
    // again.
    makeTone(scratch / "tone.ogg", hz, seconds, volume, format);
    return made[key] = readText(scratch / "tone.ogg");
}

// zip adds to an archive that already exists at `out` instead of replacing it, so pass a fresh
// path for an archive holding just `files`. Since folders are dropped from the names, two files
// with the same bare name cannot go in together.
void zipFiles(const fs::path& out, const std::vector<fs::path>& files,
              const std::string& password) {
    // -j: bare names; -X: no extra attributes; -P: traditional encryption.
    std::vector<std::string> argv{"zip", "-q", "-j", "-X"};
    if (!password.empty()) {
        argv.push_back("-P");
        argv.push_back(password);
    }
    argv.push_back(fs::absolute(out).string());
    for (const auto& f : files) argv.push_back(f.string());
    runChecked(argv);
}

namespace {

// Frees the handle on every path that throws, dropping pending changes, so a failed zipEntries
// does not write a half-filled archive.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The message copies libzip's error text before the throw unwinds the caller and its handle is
// discarded.
[[noreturn]] void zipFailed(const fs::path& out, const std::string& what, zip_t* z) {
    throw std::runtime_error("cannot write " + out.string() + ": " + what + ": " + zip_strerror(z));
}

}  // namespace

void zipEntries(const fs::path& out, const std::vector<ZipEntry>& entries,
                const std::string& password, bool aes) {
    int err = 0;
    // ZIP_TRUNCATE ignores whatever an existing file held. While there is no handle yet, `err` is
    // the one place the reason is reported.
    std::unique_ptr<zip_t, ZipDiscard> z(zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
    if (!z)
        throw std::runtime_error("cannot create " + out.string() + ": libzip error " +
                                 std::to_string(err));
    for (const auto& e : entries) {
        if (e.name.ends_with('/')) {  // a folder entry, as writers store them
            // ZIP_FL_ENC_RAW keeps the name's bytes as given, without a guess at their encoding.
            // The `continue` below also skips encryption, as a folder entry has no data to
            // protect.
            if (zip_dir_add(z.get(), e.name.c_str(), ZIP_FL_ENC_RAW) < 0)
                zipFailed(out, e.name, z.get());
            continue;
        }
        // The data is read at zip_close, while `entries` still lives.
        zip_source_t* src = zip_source_buffer(z.get(), e.data.data(), e.data.size(), 0);
        if (!src) zipFailed(out, e.name, z.get());
        zip_int64_t index = zip_file_add(z.get(), e.name.c_str(), src, ZIP_FL_ENC_RAW);
        // zip_file_add takes over the source only when it succeeds. On failure it is still ours
        // and must be freed here; freeing it after success would free it twice.
        if (index < 0) {
            zip_source_free(src);
            zipFailed(out, e.name, z.get());
        }
        if (!password.empty() && zip_file_set_encryption(z.get(), static_cast<zip_uint64_t>(index),
                                                         aes ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE,
                                                         password.c_str()) != 0)
            zipFailed(out, e.name, z.get());
    }
    // The archive is written at this point, so errors in any entry's data can surface here. A
    // failed close leaves the handle alive, which lets zipFailed read its error and the deleter
    // discard it.
    if (zip_close(z.get()) != 0) zipFailed(out, "close", z.get());
    z.release();  // zip_close freed it
}

std::string zipBytes(const std::vector<ZipEntry>& entries, const char* password) {
    // libzip deletes an archive with no entries instead of writing one: this is the whole of an
    // empty archive, its end-of-central-directory record (signature, then 18 zero bytes).
    if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    // libzip writes to a path, so the bytes make a detour through a scratch file. A null password
    // becomes an empty one, which zipEntries takes as no encryption.
    TempDir scratch("pindle-zip");
    zipEntries(scratch / "out.zip", entries, password ? password : "");
    return readText(scratch / "out.zip");
}

std::string innerArchive(const std::string& name, const std::string& ogg) {
    return zipBytes({{name + ".ogg", ogg}}, pindle_settings::innerArchivePassword);
}

std::string soundsArchive(const std::vector<std::string>& names, const std::string& ogg) {
    std::vector<ZipEntry> entries;
    for (const auto& n : names) entries.push_back({n + ".dat", innerArchive(n, ogg)});
    return zipBytes(entries, pindle_settings::soundArchivePassword);
}

std::vector<std::string> zipEntryNames(const fs::path& archive) {
    int err = 0;
    // Nothing is changed in a read-only archive, so discarding the handle is enough to close it.
    // The names are copied into strings before that happens.
    std::unique_ptr<zip_t, ZipDiscard> z(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!z)
        throw std::runtime_error("cannot open " + archive.string() + ": libzip error " +
                                 std::to_string(err));
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i)
        names.emplace_back(zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    return names;
}

void makeSoundArchive(const fs::path& soundFolder, const fs::path& out) {
    // The inner archives must stay on disk until the last zipFiles call has packed them, so this
    // folder lives for the whole function. Entry order follows the directory iterator, which
    // promises none.
    TempDir inner("inner");
    std::vector<fs::path> entries;
    for (const auto& f : fs::directory_iterator(soundFolder)) {
        if (f.path().extension() != ".ogg") continue;
        fs::path dat = inner / (f.path().stem().string() + ".dat");
        zipFiles(dat, {f.path()}, pindle_settings::innerArchivePassword);
        entries.push_back(dat);
    }
    if (entries.empty()) throw std::runtime_error("no .ogg file in " + soundFolder.string());
    zipFiles(out, entries, pindle_settings::soundArchivePassword);
}

void makePictureStore(const fs::path& pictureFolder, const fs::path& out) {
    TempDir named("named");
    std::vector<fs::path> entries;
    for (const auto& f : fs::directory_iterator(pictureFolder)) {
        // zip names an entry after its file, so each picture is copied under its stem first:
        // "cow.png" becomes "cow". Two pictures sharing a stem make copy_file throw instead of one
        // hiding the other.
        fs::path bare = named / f.path().stem();
        fs::copy_file(f.path(), bare);
        entries.push_back(bare);
    }
    if (entries.empty()) throw std::runtime_error("no picture in " + pictureFolder.string());
    zipFiles(out, entries);
}

void makeEmptyZip(const fs::path& out) { writeText(out, zipBytes({})); }

void addSounds(const fs::path& folder, const std::vector<std::string>& names,
               const fs::path& tone) {
    fs::create_directories(folder);
    for (const auto& n : names)
        fs::copy_file(tone, folder / (n + ".ogg"), fs::copy_options::overwrite_existing);
}

std::vector<std::string> letters() {
    std::vector<std::string> v;
    for (char c = 'a'; c <= 'z'; ++c) v.emplace_back(1, c);
    return v;
}

std::vector<std::string> digits() {
    std::vector<std::string> v;
    for (char c = '0'; c <= '9'; ++c) v.emplace_back(1, c);
    return v;
}

// One word per letter, in alphabetical order. "windows2" is the picture word, kept apart from the
// key named "windows" in keyNames.
std::vector<std::string> pictureWords() {
    return {"apple",  "butterfly", "cow",       "dog",    "elephant", "frog",  "glass",
            "horse",  "ice-cream", "jaguar",    "king",   "lion",     "mouse", "nutshell",
            "owl",    "pig",       "queen",     "rabbit", "spoon",    "tiger", "umbrella",
            "violin", "windows2",  "xylophone", "yacht",  "zebra"};
}

std::vector<std::string> keyNames() {
    return {"left",    "up",        "right",     "down",   "delete", "end",         "home",
            "pageup",  "pagedown",  "control",   "shift",  "alt",    "slash",       "comma",
            "dot",     "semicolon", "tick",      "return", "number", "leftbracket", "rightbracket",
            "windows", "capslock",  "f1",        "f2",     "f3",     "f4",          "f5",
            "f6",      "f7",        "f8",        "f9",     "f10",    "f11",         "f12",
            "dash",    "equals",    "backspace", "grave",  "tab",    "space"};
}

// Rows are compressed one at a time, so a picture of hundreds of megabytes never exists in memory
// here; only its small compressed form does.
std::string blackPng(uint32_t width, uint32_t height, int channels, bool interlaced, bool cut) {
    struct Pass {
        uint32_t x, y, dx, dy;
    };
    // Each pass starts at column x and row y and steps by dx and dy; together the seven interlaced
    // passes visit every pixel once. A plain picture is a single pass with steps of 1.
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    z_stream z{};
    deflateInit(&z, 1);
    std::string idat;
    char out[1 << 16];
    // A completely filled buffer may mean deflate has more to give, so the loop runs until some
    // room is left over. The cast is needed because zlib's input pointer is not const by default,
    // though deflate only reads from it.
    auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            idat.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (const Pass& p : passes) {
        // Rounds up to the pixels a pass covers: width 14000 from column 4 in steps of 8 gives
        // 14003 / 8 = 1750. For width 3 the unsigned subtraction wraps and the addition wraps it
        // back to 6, so 6 / 8 is 0 and the pass is skipped, as PNG stores no rows for an empty
        // pass.
        const uint32_t w = (width - p.x + p.dx - 1) / p.dx, h = (height - p.y + p.dy - 1) / p.dy;
        if (w == 0 || h == 0) continue;
        const std::string row(size_t(w) * channels + 1, '\0');  // filter 0, black
        for (uint32_t i = 0; i < (cut ? 1 : h); ++i) feed(row, Z_NO_FLUSH);
    }
    // Ends the zlib stream properly even when `cut` is set, so such a picture has a valid stream
    // that merely holds too few rows.
    feed("", Z_FINISH);
    deflateEnd(&z);
    // PNG numbers put the high byte first: 14000 is written as 00 00 36 B0.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the data alone, while the checksum covers the type as well. IEND therefore
    // has length 0 but still carries a checksum over its four letters.
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return be32(uint32_t(data.size())) + body +
               be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    // After the size come 8 bits per sample, colour type 2 for RGB or 0 for grey, the only
    // compression and filter methods PNG defines, and the interlace flag: 13 bytes in all.
    const std::string header = be32(width) + be32(height) + char(8) + char(channels == 3 ? 2 : 0) +
                               '\0' + '\0' + char(interlaced);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

void makePictureBombs(const fs::path& folder) {
    // The length is passed explicitly because the data holds zero bytes, and a conversion from a
    // plain C string would stop at the first.
    writeText(folder / "apple.gif",
              std::string("GIF89a\xff\xff\xff\xff\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0"
                          "\xff\xff\xff\xff\0\x02\x02\x44\x01\0;",
                          35));
    writeText(folder / "butterfly.png", blackPng(14000, 14000, 1, false));
    writeText(folder / "dog.png", blackPng(14000, 14000, 3, true));
    const fs::path png = folder / "cow.png";
    // Only one row of 20001 bytes is compressed, though the header declares 400 million pixels.
    // The PNG is a stepping stone for base64 and is removed afterwards, leaving just the SVG under
    // that name.
    writeText(png, blackPng(20000, 20000, 1, false, true));
    const std::string embedded = "data:image/png;base64," + runChecked({"base64", "-w0", png});
    fs::remove(png);
    writeText(folder / "cow.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
              "width='100' height='100'><image width='100' height='100' xlink:href='" +
                  embedded + "'/></svg>");
}

}  // namespace pindle_test
