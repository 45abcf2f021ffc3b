/*
 * Starts the program under test and waits for signs of life from it: its window through the X
 * server, its files through their write times. The environment is settled before the process
 * starts, since the resource folder is worked out from it. A failed wait for the window is
 * recorded as a test failure and returns 0, so callers must check for 0 before they go on.
 */
#include "pindle_app.h"

#include "fixtures.h"

namespace pindle_test {

PindleApp::PindleApp(const fs::path& workDir, Env env, std::vector<std::string> wrapper) {
    cache_ = std::make_unique<TempDir>("pindle-cache");
    // An entry holding nullopt still counts as present, so a caller can keep a default out, as the
    // sound server tests do with SDL_AUDIODRIVER.
    if (!env.count("XDG_CACHE_HOME")) env["XDG_CACHE_HOME"] = cache_->str();
    if (!env.count("SDL_AUDIODRIVER")) env["SDL_AUDIODRIVER"] = "dummy";
    if (env["XDG_CACHE_HOME"]) resourceFolder_ = fs::path(*env["XDG_CACHE_HOME"]) / "pindle";
    started_ = std::chrono::steady_clock::now();
    wrapper.push_back(PINDLE_BINARY);
    process_ = std::make_unique<Process>(ProcessOptions{wrapper, workDir.string(), env});
}

Window PindleApp::waitForWindow(std::chrono::milliseconds timeout) {
    XConnection x;
    Window w = 0;
    bool up = waitUntil(
        [&] {
            // A dead process ends the wait early with true, so the code below must look at
            // running() before it trusts `up`.
            if (!process_->running()) return true;
            w = x.findWindow(kTitle);
            return w && x.maximised(w) && x.activeWindow() == w;
        },
        timeout);
    if (!process_->running()) {
        ADD_FAILURE() << "Pindle ended (" << describeStatus(*process_->status())
                      << ") before its window came up; stderr: " << process_->err();
        return 0;
    }
    if (!up) {
        ADD_FAILURE() << "no maximised, active window \"" << kTitle << "\" within "
                      << timeout.count() << " ms (found: " << w << ")";
        return 0;
    }
    return w;
}

bool PindleApp::waitForFile(const std::string& name, std::filesystem::file_time_type since,
                            std::chrono::milliseconds timeout) {
    fs::path p = resourceFile(name);
    return waitUntil(
        [&] {
            std::error_code e;
            auto t = fs::last_write_time(p, e);
            // A missing file sets `e` and is polled again; a time equal to `since` does not count
            // as new.
            return !e && t > since;
        },
        timeout);
}

WorkDir& WorkDir::withSharedData() {
    const SharedData& d = sharedData();
    fs::copy_file(d.sounds, path() / "sounds.dat");
    fs::copy_file(d.pictures, path() / "imgs.dat");
    return *this;
}

void E2eTest::SetUp() {
    try {
        XConnection x;
        ASSERT_TRUE(x.hasWindowManager())
            << "no window manager on " << x.name()
            << ": run the end-to-end tests under tests/support/with-display";
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

KeepOnFailure::~KeepOnFailure() {
    if (!::testing::Test::HasFailure() || shot.pixels.empty()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file =
        std::string(info->test_suite_name()) + "." + info->name() + "." + what + ".ppm";
    // Parameterised tests have slashes in their names, which would otherwise be read as folders.
    for (char& c : file)
        if (c == '/') c = '_';
    shot.savePpm(file);
    std::cerr << "screenshot kept in " << fs::absolute(file).string() << "\n";
}

}  // namespace pindle_test
