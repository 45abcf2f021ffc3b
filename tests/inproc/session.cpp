#include "session.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstdlib>
#include <vector>

#include "media/picture.h"
#include "startup/startup.h"
#include "startup/state.h"

namespace inproc {

namespace {

std::string problem;

void failOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    const std::string where = file.ToStdString();
    ADD_FAILURE_AT(where.c_str(), line)
        << "wx assertion failed: " << cond << " in " << func << ": " << msg;
}

bool startToolkit(int& argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        const char* display = std::getenv("DISPLAY");
        problem = std::string("cannot open the display (DISPLAY=") + (display ? display : "unset") +
                  "): these tests need an X server with a window manager (Xvfb and openbox, as "
                  "tests/support/with-display starts them)";
        return false;
    }
    // As the program does: the toolkit's messages go to stderr, never to a dialog that would
    // wait for a click nobody makes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(failOnWxAssert);
    vantor::addImageHandlers();
    return true;
}

}  // namespace

const std::string& setupProblem() { return problem; }

int runTests(int argc, char** argv, bool gui) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (gtest_discover_tests does it at build time) needs no device.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // No sound card here; the dummy driver plays in real time without one. The test command sets
    // it too; this is for running a test binary by hand.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    try {
        vantor::init();
    } catch (const std::exception& e) {
        problem = std::string("vantor::init() failed: ") + e.what();
    }
    const bool toolkit = problem.empty() && gui && startToolkit(argc, argv);

    int rc = RUN_ALL_TESTS();

    if (toolkit) {
        std::vector<wxWindow*> left(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* w : left) w->Destroy();
        wxTheApp->ProcessIdle();
        wxEntryCleanup();
    }
    // The stream before the device, as the state's declaration order has it at exit.
    vantor::handle2.reset();
    vantor::zf.reset();
    vantor::o.reset();
    return rc;
}

}  // namespace inproc
