#include "startup/startup.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "data/escape.h"
#include "data/files.h"
#include "data/key_tables.h"
#include "data/layout.h"
#include "data/picture_store.h"
#include "data/settings.h"
#include "data/text.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"
#include "startup/toolkit.h"

namespace vantor {

using pindle::audio::AudioOutput;
using pindle::data::decodePictureStore;
using pindle::data::escaped;
using pindle::data::makeOther;
using pindle::data::makeWords;
using pindle::data::readFile;
using pindle::data::readSettings;
using pindle::data::Settings;
using pindle::data::ZipArchive;
namespace layout = pindle::data::layout;
namespace limits = pindle::data::limits;

namespace {

// A program started with standard output or error closed would hand those numbers to the next
// file it opens, the display connection among them, and its messages would go there.
void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is `fd`, as the ones below it are open by now.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

}  // namespace

void init() {
    openStandardDescriptors();
    pindle::data::startTranslations(pindle::data::localeFromProgramDir);
    try {
        o = std::make_unique<AudioOutput>(AudioOutput::pipewireQuantum,
                                          AudioOutput::Road::serverProtocol,
                                          AudioOutput::usualChunkFrames);
    } catch (const std::runtime_error& e) {
        // What SDL says is for whoever mends it; a parent needs to know where to look.
        throw std::runtime_error(pindle::data::fill(
            pindle::data::tr("cannot play sound: no sound system answers ({0}). Check that the "
                             "desktop's sound works (Settings → Sound), then start Pindle again."),
            {e.what()}));
    }
    if (!o->note().empty()) std::cerr << "Pindle: " << escaped(o->note()) << std::endl;
    last = Last{"", 0};
    imgs = {};
    handle2 = nullptr;
    words = makeWords();
    other = makeOther();
    zf = nullptr;
}

void main() {
    try {
        zf = std::make_unique<ZipArchive>(ZipArchive::openFile(layout::soundsFile));
        imgs = decodePictureStore(readFile(layout::picturesFile, limits::pictureStoreBytes),
                                  layout::picturesFile);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(pindle::data::fill(
            pindle::data::tr("{0}. Start Pindle from the desktop's menu: it makes sounds.dat and "
                             "imgs.dat again from the default set and your own files."),
            {e.what()}));
    }
    makeResourceFolder();

    const Settings settings = readSettings(layout::settingsFile, std::cerr);

    ToolkitSession toolkit;
    auto* window = new Mywin(nullptr, "Pindle. By Quorvane.");
    window->escapeOnlyHeld = settings.escapeHeld;
    wxTheApp->OnRun();
}

void reportFailure(const std::exception& e) {
    std::cerr << "Pindle: " << escaped(e.what()) << '\n';
}

}  // namespace vantor
