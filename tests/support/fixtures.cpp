#include "fixtures.h"

#include <wx/image.h>
#include <zip.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "pindle_settings.h"
#include "process.h"
#include "temp_dir.h"

namespace pindle_test {

namespace {

// "Length (seconds):      0.600000" -> 0.6
double statField(const std::string& stat, const std::string& field) {
    size_t at = stat.find(field);
    if (at == std::string::npos) return -1;
    return std::atof(stat.c_str() + stat.find(':', at) + 1);
}

}  // namespace

void makeTone(const fs::path& out, double hz, double seconds, double volume) {
    runChecked({"sox", "-n", "-r", "44100", "-c", "1", out.string(), "synth",
                std::to_string(seconds), "sine", std::to_string(hz), "vol",
                std::to_string(volume)});
    RunResult r = run({{"sox", out.string(), "-n", "stat"}, {}, {}});
    double length = statField(r.err, "Length (seconds)");
    if (r.status != 0 || length < seconds - 0.01 || length > seconds + 0.05)
        throw std::runtime_error("the tone " + out.string() + " does not decode: " + r.err);
}

void makePicture(const fs::path& out, int width, int height, Rgb left, Rgb right) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    wxImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = x < width / 2 ? left : right;
            img.SetRGB(x, y, c.r, c.g, c.b);
        }
    std::string ext = out.extension().string();
    wxBitmapType type = ext == ".png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG;
    if (type == wxBITMAP_TYPE_JPEG) img.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    if (!img.SaveFile(out.string(), type)) throw std::runtime_error("cannot write " + out.string());
}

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

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

[[noreturn]] void zipFailed(const fs::path& out, const std::string& what, zip_t* z) {
    throw std::runtime_error("cannot write " + out.string() + ": " + what + ": " + zip_strerror(z));
}

}  // namespace

void zipEntries(const fs::path& out, const std::vector<ZipEntry>& entries,
                const std::string& password, bool aes) {
    int err = 0;
    std::unique_ptr<zip_t, ZipDiscard> z(zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
    if (!z)
        throw std::runtime_error("cannot create " + out.string() + ": libzip error " +
                                 std::to_string(err));
    for (const auto& e : entries) {
        if (e.name.ends_with('/')) {  // a folder entry, as writers store them
            if (zip_dir_add(z.get(), e.name.c_str(), ZIP_FL_ENC_RAW) < 0)
                zipFailed(out, e.name, z.get());
            continue;
        }
        // The data is read at zip_close, while `entries` still lives.
        zip_source_t* src = zip_source_buffer(z.get(), e.data.data(), e.data.size(), 0);
        if (!src) zipFailed(out, e.name, z.get());
        zip_int64_t index = zip_file_add(z.get(), e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(src);
            zipFailed(out, e.name, z.get());
        }
        if (!password.empty() && zip_file_set_encryption(z.get(), static_cast<zip_uint64_t>(index),
                                                         aes ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE,
                                                         password.c_str()) != 0)
            zipFailed(out, e.name, z.get());
    }
    if (zip_close(z.get()) != 0) zipFailed(out, "close", z.get());
    z.release();  // zip_close freed it
}

std::vector<std::string> zipEntryNames(const fs::path& archive) {
    int err = 0;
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
        fs::path bare = named / f.path().stem();
        fs::copy_file(f.path(), bare);
        entries.push_back(bare);
    }
    if (entries.empty()) throw std::runtime_error("no picture in " + pictureFolder.string());
    zipFiles(out, entries);
}

void makeEmptyZip(const fs::path& out) {
    // The end-of-central-directory record alone: signature, then 18 zero bytes.
    writeText(out, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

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

}  // namespace pindle_test
