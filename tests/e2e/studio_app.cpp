/*
 * Drives Studio from outside: it prepares default sounds, pictures and a synthetic microphone
 * recording, starts the binary on them, and steers it with xdotool and key presses. SetUp makes
 * the files, startStudio fills `studio`, and waitForStudio fills `window`, which the row and focus
 * helpers need. Applied changes land in `data`, the folder pindlePlays then starts Pindle on to
 * measure what it plays. A failed ASSERT leaves only the helper it is in, so a test that must stop
 * there wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "e2e/studio_app.h"

#include "e2e/screen.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/raw_audio.h"

namespace pindle_test {

void runTool(const std::vector<std::string>& argv) {
    const RunResult r = run(ProcessOptions{argv});
    ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
}

void makeMicrophoneInput(const fs::path& raw) {
    // Raw audio has no header, so sox must be told the format, and before the output name it
    // applies to.
    const std::string format[] = {"-r", "44100", "-c",     "1",  "-b",
                                  "16", "-e",    "signed", "-t", "raw"};
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), std::begin(format), std::end(format));
    // The pad puts 0.5 s of silence before the 0.8 s tone and none after: 1.3 s, or 114660 bytes
    // at 44100 two-byte samples a second.
    argv.insert(argv.end(), {raw.string(), "synth", "0.8", "sine", std::to_string(kVoiceHz),
                             "tremolo", "6", "60", "vol", "0.3", "pad", "0.5", "0"});
    runTool(argv);
}

void StudioTest::SetUp() {
    E2eTest::SetUp();
    // A fatal failure in the base set-up returns only from that call, so it has to be asked for
    // here.
    if (HasFatalFailure()) return;
    // The default set: the shared fixture's tones, and a green square for every word.
    fs::create_directories(defaults / "sounds");
    fs::create_directories(defaults / "pictures");
    for (const auto& e : fs::directory_iterator(sharedData().soundFolder))
        fs::copy_file(e.path(), defaults / "sounds" / e.path().filename());
    for (const std::string& word : pictureWords())
        makePicture(defaults / "pictures" / (word + ".jpg"), 64, 64, kGreen);
    makeMicrophoneInput(microphone);
}

ProcessOptions StudioTest::studioOptions(const fs::path& microphoneFile) {
    return ProcessOptions{
        {PINDLE_STUDIO_BINARY, "--defaults", defaults.string()},
        work.str(),
        {{"PINDLE_DATA_DIR", data.string()},
         {"XDG_CACHE_HOME", (work / "cache").string()},
         {"SDL_AUDIODRIVER", "disk"},
         {"SDL_DISKAUDIOFILEIN", microphoneFile.string()},
         {"SDL_DISKAUDIOFILE", studioOut.string()},
         // The file chooser keeps its settings in dconf, which has no session bus here.
         {"GSETTINGS_BACKEND", "memory"}}};
}

void StudioTest::startStudio(const fs::path& microphoneFile) {
    // Assigning over a running Studio would start the new one before the old is destroyed; a test
    // that starts it twice resets `studio` first.
    studio = std::make_unique<Process>(studioOptions(microphoneFile));
    waitForStudio();
}

void StudioTest::waitForStudio() {
    // Cleared so that a second start cannot pass on the first one's window.
    window = 0;
    waitUntil(
        [&] {
            window = x.findWindow(kStudioTitle);
            return !studio->running() || (window && x.activeWindow() == window);
        },
        15s);
    ASSERT_TRUE(studio->running()) << "Studio ended: " << studio->err();
    if (!window || x.activeWindow() != window) {
        const Image screen = x.grab(x.root());
        KeepOnFailure keep{screen, "screen"};
        FAIL() << (window ? "Studio's window is not active" : "no Studio window")
               << "; windows: " << run(ProcessOptions{{"wmctrl", "-l"}}).out
               << "; stderr: " << studio->err();
    }
    // Active is not yet listening: input sent before the window has painted itself may be
    // lost. Painted and still is.
    const Image shot = grabWhen(x, window, [](const Image& i) {
        // A blank window has all its pixels equal to the first: 1000 of 1000, say, where one
        // painted pixel makes it 999. The emptiness check must come first, as `pixels[0]` needs a
        // pixel.
        return !i.pixels.empty() &&
               i.count(i.pixels[0], Box{0, 0, i.width - 1, i.height - 1}) < long(i.pixels.size());
    });
    KeepOnFailure keep{shot, "studio"};
    ASSERT_LT(shot.count(shot.pixels[0], Box{0, 0, shot.width - 1, shot.height - 1}),
              long(shot.pixels.size()))
        << "Studio's window stays blank";
}

void StudioTest::selectRow(int downs) {
    const Box area = x.area(window);
    // The click gives the list the keyboard. Which row it hits does not matter, since Home goes
    // back to the first; `downs` of 2 then ends on the third row.
    runTool({"xdotool", "mousemove", std::to_string(area.left + 100),
             std::to_string(area.top + 200), "click", "1"});
    std::vector<std::string> keys = {"Home"};
    keys.insert(keys.end(), size_t(downs), "Down");
    pressKeys(keys);
}

void StudioTest::focusStudio() {
    runTool({"xdotool", "windowactivate", "--sync", std::to_string(window)});
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == window; }, 5s));
}

void StudioTest::apply() {
    const fs::path state = data / "cache" / "state";
    std::error_code e;
    // Read before the key press. If there is no state file yet, `e` is set and its mere appearance
    // counts as done; otherwise its time must be strictly later.
    const auto before = fs::last_write_time(state, e);
    pressKey("alt+a");
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code e2;
            const auto t = fs::last_write_time(state, e2);
            return !e2 && (e || t > before);
        },
        20s))
        << "Apply did not finish; stderr: " << studio->err();
}

// Returns the pitch in Hz of the first sound that has ended, or 0 if no window or no sound came.
// The recording goes to a fresh folder, so an earlier run's sounds cannot be taken for this one's.
double StudioTest::pindlePlays(const std::string& key) {
    TempDir out("pindle-out");
    const fs::path raw = out / "out.raw";
    PindleApp app(data, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.string()}});
    if (!app.waitForWindow()) return 0;
    pressKey(key);
    std::vector<Sound> sounds;
    waitUntil(
        [&] {
            sounds = endedSounds(raw);
            return !sounds.empty();
        },
        10s, 50ms);
    pressKey("Escape");
    EXPECT_EQ(app.waitForExit(), 0) << app.process().err();
    return sounds.empty() ? 0 : sounds[0].hz;
}

}  // namespace pindle_test
