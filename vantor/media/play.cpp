#include "media/play.h"

#include <stdexcept>

#include "media/fetch.h"
#include "media/files.h"
#include "startup/folders.h"
#include "startup/state.h"

namespace vantor {

namespace {

constexpr size_t prefixLength = 7;  // "sounds/"
constexpr size_t suffixLength = 3;  // "ogg", "dat"

std::string replaceSuffix(const std::string& s, const char* suffix, const std::string& what) {
    if (s.size() < suffixLength) throw std::runtime_error("not a sound path: " + what);
    return s.substr(0, s.size() - suffixLength) + suffix;
}

}  // namespace

std::string entryName(const std::string& x) {
    std::string withDat = replaceSuffix(x, "dat", x);
    if (withDat.size() < prefixLength) throw std::runtime_error("not a sound path: " + x);
    return withDat.substr(prefixLength);
}

std::string soundFileName(const std::string& entry) { return replaceSuffix(entry, "ogg", entry); }

Stream& play(const std::string& x, double v) {
    const std::string osound = entryName(x);
    if (!zf) throw std::runtime_error("cannot read " + osound + ": sounds.dat is not open");
    const std::string folder = resourceFolder();
    fetchSound(*zf, osound, folder);

    const std::string sound = soundFileName(osound);
    if (handle2) handle2->stop();
    // By its full path: the file was extracted into the resource folder, not the current one.
    handle2 = std::make_unique<Stream>(inFolder(folder, sound));
    handle2->setLooping(false);
    handle2->setVolume(v);
    handle2->start();
    return *handle2;
}

}  // namespace vantor
