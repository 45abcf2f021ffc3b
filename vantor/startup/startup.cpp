#include "startup/startup.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/wx.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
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
    o = std::make_unique<AudioOutput>();
    last = Last{"", 0};
    imgs = {};
    handle2 = nullptr;
    words = makeWords();
    other = makeOther();
    zf = nullptr;
}

namespace {

void reportAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                  const wxString& msg) {
    wxString text = cond + (msg.empty() ? "" : ": ") + msg;
    text.Replace("\n", " ");
    std::cerr << "Pindle: internal check failed: " << text << " (" << file << ":" << line << ")"
              << std::endl;
}

void endOnSignal(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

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
        // The toolkit's own checks would open a dialog in front of a child; one line will do.
        wxSetAssertHandler(reportAssert);
        // Handled between two events, when no temporary file is open, so none is left behind.
        wxTheApp->SetSignalHandler(SIGTERM, endOnSignal);
        wxTheApp->SetSignalHandler(SIGINT, endOnSignal);
    }
    ~ToolkitSession() { wxEntryCleanup(); }
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
};

}  // namespace

void main() {
    zf = std::make_unique<ZipArchive>(ZipArchive::openFile("sounds.dat"));
    imgs = decodePictureStore(readFile("imgs.dat", limits::pictureStoreBytes), "imgs.dat");
    makeResourceFolder();

    ToolkitSession toolkit;
    addImageHandlers();
    new Mywin(nullptr, "Pindle. By Quorvane.");
    wxTheApp->OnRun();
}

}  // namespace vantor
