#include "inproc/session.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstdlib>
#include <optional>

#include "startup/startup.h"
#include "startup/state.h"
#include "startup/toolkit.h"

namespace inproc {

namespace {

std::string problem;

void failOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    const std::string where = file.ToStdString();
    ADD_FAILURE_AT(where.c_str(), line)
        << "wx assertion failed: " << cond << " in " << func << ": " << msg;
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
    // The toolkit as the program starts it; it ends before the library's state, as in the program.
    std::optional<vantor::ToolkitSession> toolkit;
    if (problem.empty() && gui) {
        try {
            toolkit.emplace();
            wxSetAssertHandler(failOnWxAssert);
        } catch (const std::exception& e) {
            problem = std::string(e.what()) +
                      ": these tests need an X server with a window manager (Xvfb and openbox, as "
                      "tests/support/with-display starts them)";
        }
    }

    int rc = RUN_ALL_TESTS();

    toolkit.reset();
    // The stream before the device, as the state's declaration order has it at exit.
    vantor::handle2.reset();
    vantor::zf.reset();
    vantor::o.reset();
    return rc;
}

}  // namespace inproc
