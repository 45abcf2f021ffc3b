// The process the in-process tests share: vantor::init() once (it opens the audio device), and for
// the window tests the toolkit, started as the program starts it. One of the two mains below is
// linked into every test executable here.
#pragma once

#include <string>

namespace inproc {

// Why the process could not be set up for its tests ("cannot open the display ..."); empty when
// it could. Every fixture asserts it is empty, so a missing display fails each test by name
// instead of skipping it.
const std::string& setupProblem();

// The body of main(): gtest, then init() (and the toolkit when `gui`), the tests, and the
// teardown in the order the program itself would do it.
int runTests(int argc, char** argv, bool gui);

}  // namespace inproc
