// Pindle Studio as the end-to-end tests drive it: a default set of tones and green squares, a
// microphone that plays a file (SDL's disk capture driver), the window found, clicked and typed
// into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "e2e/pindle_app.h"
#include "support/keys.h"

namespace pindle_test {

inline constexpr const char* kStudioTitle = "Pindle Studio";
inline constexpr double kVoiceHz = 300;  // the parent's take; the default letters are kLetterHz

void runTool(const std::vector<std::string>& argv);

// What the microphone hears: half a second of room, a voice-like warbling tone, and then, past
// the end of the file, the driver's silence.
void makeMicrophoneInput(const fs::path& raw);

class StudioTest : public E2eTest {
  protected:
    void SetUp() override;

    ProcessOptions studioOptions(const fs::path& microphoneFile);
    void startStudio(const fs::path& microphoneFile);
    void waitForStudio();
    // A real click into the list, then the keys to the row: Home is the letter A.
    void selectRow(int downs);
    void focusStudio();
    // Apply, and wait for the build to finish: its state file is written last.
    void apply();
    // Pindle on the data folder: the frequency of what it plays for `key`.
    double pindlePlays(const std::string& key);

    KeyboardReset keyboard;
    XConnection x;
    TempDir work{"pindle-studio"};
    fs::path defaults = work / "defaults";
    fs::path data = work / "data";
    fs::path microphone = work / "microphone.raw";
    fs::path studioOut = work / "studio-out.raw";
    std::unique_ptr<Process> studio;
    Window window = 0;
};

}  // namespace pindle_test
