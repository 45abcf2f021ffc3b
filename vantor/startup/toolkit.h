// The toolkit as Pindle runs it, for as long as the object lives. The program, the in-process
// tests and the benchmark all start it this way, so they all test and time the same thing.
#pragma once

namespace vantor {

class ToolkitSession {
  public:
    // Makes the wxApp, connects to the display (throws std::runtime_error "cannot open the display
    // ..." when there is none), sends the toolkit's messages and failed checks to the error output,
    // ends the program on SIGTERM and SIGINT between two events, and registers the picture
    // formats.
    ToolkitSession();
    // Destroys any window still open, then shuts the toolkit down.
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
};

}  // namespace vantor
