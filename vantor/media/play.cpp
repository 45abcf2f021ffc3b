#include "media/play.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "data/escape.h"
#include "data/fetch.h"
#include "data/files.h"
#include "startup/folders.h"
#include "startup/state.h"

namespace vantor {

using pindle::audio::Stream;
using pindle::data::entryName;
using pindle::data::escaped;
using pindle::data::inFolder;
using pindle::data::readOwnFileAt;
using pindle::data::soundFileName;
using pindle::data::TakenSound;
using pindle::data::takeSound;
namespace limits = pindle::data::limits;

namespace {

// Stops the sound playing, then starts the new one in its place: from `bytes` when given, else
// from the file.
Stream& startInstead(const std::string& path, const std::string* bytes, double v) {
    if (handle2) handle2->stop();
    // A sound server that restarted took the device with it: it is opened again here, so the
    // key plays on the new one, and the parent reads about it once.
    if (const std::string lost = o ? o->reopenIfLost() : ""; !lost.empty())
        std::cerr << "Pindle: " << escaped(lost) << std::endl;
    handle2 = bytes ? std::make_unique<Stream>(path, *bytes) : std::make_unique<Stream>(path);
    handle2->setVolume(v);
    handle2->start();
    return *handle2;
}

}  // namespace

Stream& play(const std::string& x, double v) {
    const std::string osound = entryName(x);
    if (!zf) throw std::runtime_error("cannot read " + osound + ": sounds.dat is not open");
    const HeldFolder folder = heldResourceFolder();
    const TakenSound taken = takeSound(*zf, osound, folder.fd, folder.path);

    const std::string sound = soundFileName(osound);
    // By its full path: the file goes into the resource folder, not the current one.
    const std::string path = inFolder(folder.path, sound);
    const std::string* bytes = taken.file(sound);
    if (!bytes) {
        // The inner archive has no such file: what plays is whatever the folder holds under
        // that name, read from the folder held open (a file that is not there fails by its path).
        taken.keep(folder.fd, folder.path);
        const std::optional<std::string> kept =
            readOwnFileAt(folder.fd, sound, path, limits::entryBytes);
        return startInstead(path, kept ? &*kept : nullptr, v);
    }
    // The sound starts from the bytes just taken out, and the files are written while it plays:
    // they are all there by the time the key is answered, and the sound did not wait for them.
    Stream* started = nullptr;
    try {
        started = &startInstead(path, bytes, v);
    } catch (const std::exception&) {
        taken.keep(folder.fd, folder.path);
        throw;
    }
    taken.keep(folder.fd, folder.path);
    return *started;
}

}  // namespace vantor
