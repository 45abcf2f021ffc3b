// Fixtures of the in-process tests: a resource folder per test, the library-wide state as init()
// leaves it, and for the window tests a data folder and a real Mywin on the display.
#pragma once

#include <gtest/gtest.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "startup/mywin.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace inproc {

using namespace std::chrono_literals;
using pindle_test::ScopedCwd;
using pindle_test::ScopedEnv;
using pindle_test::TempDir;

// Each test gets XDG_CACHE_HOME of its own, so its resource folder starts empty; the state is
// reset the way init() sets it; every halt of the music (Mix_HookMusicFinished) is counted.
class AudioTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& cacheHome() const { return cache_->path(); }
    std::filesystem::path resources() const;  // where play() and showPicture() write
    static int halts() { return halts_; }

  private:
    static void onHalt() { ++halts_; }
    static std::atomic<int> halts_;
    std::unique_ptr<TempDir> cache_;
    std::unique_ptr<ScopedEnv> xdg_;
};

// A picture of one colour, as the fixture data holds it.
struct Picture {
    int width, height;
    wxColour colour;
    wxBitmapType type;  // PNG or JPEG
};

// The picture file `p` describes (encoded with wxImage).
std::string encode(const Picture& p);

// The data folder the window tests run in, made once per process:
//   sounds.dat: a b d apple butterfly dog, 0-9 but 4, space shift slash f1 return
//               (so c, 4 and tab have no sound);
//   imgs.dat:   apple, butterfly, cow (c has a picture but no sound, d a sound but no picture).
struct DataFolder {
    std::filesystem::path path;
    std::map<std::string, Picture> pictures;
};
const DataFolder& standardData();

// Pumps the toolkit's events until `done` answers true or pindle_test::hangBound(timeout) passes;
// answers `done()`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s);

// A colour within `tolerance` per channel of `want` (JPEG pictures are near, not exact).
testing::AssertionResult colourNear(const wxColour& got, const wxColour& want, int tolerance = 0);
// The colour of one pixel of a bitmap.
wxColour pixel(const wxBitmap& b, int x, int y);

// AudioTest in the data folder, with the state built as main() builds it and a real Mywin shown.
class WindowTest : public AudioTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sends a key-down with this key code to the panel, as the toolkit would; answers whether the
    // handler passed it on (Skip).
    bool press(int keyCode);
    // The frame is destroyed and deleted (the handler may have done it already).
    void closeWindow();
    // Waits for the panel to have the keyboard, before real keys are typed: the window manager
    // activates the frame a little after it is shown, and keys typed before that go elsewhere.
    testing::AssertionResult panelFocused();

    vantor::Mywin* win() const { return win_.get(); }
    wxWeakRef<vantor::Mywin> win_;

  private:
    std::unique_ptr<ScopedCwd> cwd_;
};

}  // namespace inproc
