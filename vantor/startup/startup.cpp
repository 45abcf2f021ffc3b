#include "startup/startup.h"

#include <wx/app.h>

#include <memory>

#include "keys/tables.h"
#include "media/files.h"
#include "media/picture_store.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"
#include "startup/toolkit.h"

namespace vantor {

void init() {
    o = std::make_unique<AudioOutput>();
    last = Last{"", 0};
    imgs = {};
    handle2 = nullptr;
    words = makeWords();
    other = makeOther();
    zf = nullptr;
}

void main() {
    zf = std::make_unique<ZipArchive>(ZipArchive::openFile("sounds.dat"));
    imgs = decodePictureStore(readFile("imgs.dat"), "imgs.dat");
    makeResourceFolder();

    ToolkitSession toolkit;
    new Mywin(nullptr, "Pindle. By Quorvane.");
    wxTheApp->OnRun();
}

}  // namespace vantor
