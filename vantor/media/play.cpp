#include "media/play.h"

#include <stdexcept>

#include "data/fetch.h"
#include "data/files.h"
#include "startup/folders.h"
#include "startup/state.h"

namespace vantor {

Stream& play(const std::string& x, double v) {
    const std::string osound = entryName(x);
    if (!zf) throw std::runtime_error("cannot read " + osound + ": sounds.dat is not open");
    const std::string folder = resourceFolder();
    fetchSound(*zf, osound, folder);

    const std::string sound = soundFileName(osound);
    if (handle2) handle2->stop();
    // By its full path: the file was extracted into the resource folder, not the current one.
    handle2 = std::make_unique<Stream>(inFolder(folder, sound));
    handle2->setVolume(v);
    handle2->start();
    return *handle2;
}

}  // namespace vantor
