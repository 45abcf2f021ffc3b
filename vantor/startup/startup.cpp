#include "startup/startup.h"

#include <wx/wx.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "keys/tables.h"
#include "media/files.h"
#include "media/picture.h"
#include "media/picture_store.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"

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

namespace {

// Tears the toolkit down however main() leaves, so a failed start leaves nothing half-made.
struct ToolkitSession {
    ToolkitSession() {
        wxApp::SetInstance(new wxApp);
        static char name[] = "Pindle";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        if (!wxEntryStart(argc, argv)) {
            const char* display = std::getenv("DISPLAY");
            throw std::runtime_error(
                display && *display ? std::string("cannot open the display ") + display
                                    : std::string("cannot open the display: DISPLAY is not set"));
        }
        // Whatever the toolkit still wants to report goes to the error output, never to a
        // dialog in front of a child. The toolkit owns the new target; the old one is ours.
        std::unique_ptr<wxLog>(wxLog::SetActiveTarget(new wxLogStderr));
    }
    ~ToolkitSession() { wxEntryCleanup(); }
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
};

}  // namespace

void main() {
    zf = std::make_unique<ZipArchive>(ZipArchive::openFile("sounds.dat"));
    imgs = decodePictureStore(readFile("imgs.dat"), "imgs.dat");
    makeResourceFolder();

    ToolkitSession toolkit;
    addImageHandlers();
    new Mywin(nullptr, "Pindle. By Quorvane.");
    wxTheApp->OnRun();
}

}  // namespace vantor
