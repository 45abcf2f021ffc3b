#include "startup/toolkit.h"

#include <glib.h>
#include <wx/wx.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/text.h"
#include "images/image_handlers.h"
#include "startup/app_id.h"
#include "startup/display_lost.h"

namespace vantor {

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

}  // namespace

ToolkitSession::ToolkitSession() {
    wxApp::SetInstance(new wxApp);
    static char name[] = "Pindle";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv)) {
        const char* display = std::getenv("DISPLAY");
        throw std::runtime_error(
            display && *display
                ? pindle::data::fill(pindle::data::tr("cannot open the display {0}. Start Pindle "
                                                      "from the menu of a desktop you are logged "
                                                      "in to."),
                                     {display})
                : std::string(pindle::data::tr("cannot open the display: DISPLAY is not set. Start "
                                               "Pindle from the menu of a desktop you are logged "
                                               "in to.")));
    }
    endWhenTheDisplayIsLost();
    // Read as each window is made; the X11 class stays "Pindle", taken from the name above.
    g_set_prgname(appIdFrom(std::getenv("PINDLE_APP_ID"), std::cerr).c_str());
    // Whatever the toolkit still wants to report goes to the error output, never to a dialog in
    // front of a child. The toolkit owns the new target; the old one is ours.
    std::unique_ptr<wxLog>(wxLog::SetActiveTarget(new wxLogStderr));
    // The toolkit's own checks would open a dialog in front of a child; one line will do.
    wxSetAssertHandler(reportAssert);
    // Handled between two events, when no temporary file is open, so none is left behind.
    wxTheApp->SetSignalHandler(SIGTERM, endOnSignal);
    wxTheApp->SetSignalHandler(SIGINT, endOnSignal);
    pindle::images::addImageHandlers();
}

ToolkitSession::~ToolkitSession() {
    // A start that failed halfway, or a test that left its window, still ends without a window
    // the toolkit would tear down under its owner's feet.
    std::vector<wxWindow*> left(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* w : left) w->Destroy();
    wxTheApp->ProcessIdle();  // where destroyed windows are deleted
    wxEntryCleanup();
}

}  // namespace vantor
