#include "inproc/fixtures.h"

#include <SDL_mixer.h>
#include <wx/display.h>

#include <thread>

#include "data/files.h"
#include "data/key_tables.h"
#include "data/picture_store.h"
#include "inproc/session.h"
#include "pindle_settings.h"
#include "startup/folders.h"
#include "startup/state.h"
#include "support/fixtures.h"
#include "support/pictures.h"

namespace inproc {

std::atomic<int> AudioTest::halts_{0};

void AudioTest::SetUp() {
    ASSERT_EQ(setupProblem(), "");
    cache_ = std::make_unique<TempDir>("pindle-cache");
    xdg_ = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", cache_->str().c_str());
    // What init() leaves, whatever the test before changed.
    vantor::handle2.reset();
    vantor::last = vantor::Last{"", 0};
    vantor::imgs = {};
    vantor::words = pindle::data::makeWords();
    vantor::other = pindle::data::makeOther();
    vantor::zf.reset();
    vantor::makeResourceFolder();
    halts_ = 0;
    Mix_HookMusicFinished(&AudioTest::onHalt);
}

void AudioTest::TearDown() {
    Mix_HookMusicFinished(nullptr);
    vantor::handle2.reset();
    vantor::zf.reset();
    xdg_.reset();
    cache_.reset();
}

std::filesystem::path AudioTest::resources() const {
    return cache_->path() / pindle_settings::resourceFolderName;
}

std::string encode(const Picture& p) {
    const pindle_test::Rgb c{p.colour.Red(), p.colour.Green(), p.colour.Blue()};
    return pindle_test::pictureBytes(p.width, p.height, c, c,
                                     p.type == wxBITMAP_TYPE_PNG ? "png" : "jpg");
}

const DataFolder& standardData() {
    static std::unique_ptr<TempDir> folder;
    static DataFolder data;
    if (folder) return data;
    folder = std::make_unique<TempDir>("pindle-data");
    data.path = folder->path();
    data.pictures = {
        {"apple", {1200, 800, wxColour(255, 0, 0), wxBITMAP_TYPE_PNG}},
        {"butterfly", {800, 1200, wxColour(0, 0, 255), wxBITMAP_TYPE_PNG}},
        {"cow", {500, 500, wxColour(0, 160, 0), wxBITMAP_TYPE_JPEG}},
    };
    std::vector<pindle_test::ZipEntry> store;
    for (const auto& [word, picture] : data.pictures) store.push_back({word, encode(picture)});
    pindle_test::writeText(data.path / "imgs.dat", pindle_test::zipBytes(store));
    pindle_test::writeText(
        data.path / "sounds.dat",
        pindle_test::soundsArchive(
            {"a", "b", "d", "apple", "butterfly", "dog",   "0",     "1",     "2",  "3",
             "5", "6", "7", "8",     "9",         "space", "shift", "slash", "f1", "return"},
            pindle_test::toneOgg()));
    return data;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + pindle_test::hangBound(timeout);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        wxYield();
        wxTheApp->ProcessIdle();  // where destroyed windows are deleted
        std::this_thread::sleep_for(5ms);
    }
}

testing::AssertionResult colourNear(const wxColour& got, const wxColour& want, int tolerance) {
    if (!got.IsOk()) return testing::AssertionFailure() << "no colour (not IsOk)";
    auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.Red(), want.Red()) || off(got.Green(), want.Green()) ||
        off(got.Blue(), want.Blue()))
        return testing::AssertionFailure()
               << got.GetAsString(wxC2S_CSS_SYNTAX) << " is not "
               << want.GetAsString(wxC2S_CSS_SYNTAX) << " (tolerance " << tolerance << ")";
    return testing::AssertionSuccess();
}

wxColour pixel(const wxBitmap& b, int x, int y) {
    wxImage img = b.ConvertToImage();
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

void WindowTest::SetUp() {
    AudioTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(wxTheApp, nullptr) << "this executable must be linked with inproc's gui_main";
    const DataFolder& data = standardData();
    cwd_ = std::make_unique<ScopedCwd>(data.path);
    // As main() builds it.
    vantor::zf = std::make_unique<pindle::data::ZipArchive>(
        pindle::data::ZipArchive::openFile("sounds.dat"));
    vantor::imgs = pindle::data::decodePictureStore(
        pindle::data::readFile("imgs.dat", pindle::data::limits::pictureStoreBytes), "imgs.dat");
    vantor::makeResourceFolder();
    win_ = new vantor::Mywin(nullptr, "Pindle. By Quorvane.");
    ASSERT_TRUE(pumpUntil([this] { return win_ && win_->IsShownOnScreen(); }))
        << "the window never appeared";
    // The picture's size follows the panel's, so a test starts once the window has its size: as
    // wide as the screen (openbox adds no side borders), and the panel filling it. The toolkit
    // reports the maximised state before the new size, and a passing size of 2x1 in between.
    const int screenWidth = wxDisplay(win_.get()).GetClientArea().width;
    ASSERT_TRUE(pumpUntil([this, screenWidth] {
        return win_->IsMaximized() && win_->GetClientSize().x == screenWidth &&
               win_->panel->GetSize() == win_->GetClientSize();
    })) << "the window was never maximised";
}

void WindowTest::TearDown() {
    closeWindow();
    EXPECT_FALSE(win_) << "the window was not deleted";
    cwd_.reset();
    AudioTest::TearDown();
}

bool WindowTest::press(int keyCode) {
    wxKeyEvent ev(wxEVT_KEY_DOWN);
    // wx leaves the keysym and the hardware key code unset; none stands for a key whose code is
    // taken as it is.
    ev.m_rawCode = ev.m_rawFlags = 0;
    ev.m_keyCode = keyCode;
    ev.SetEventObject(win_->panel);
    ev.SetId(win_->panel->GetId());
    win_->panel->ProcessWindowEvent(ev);
    return ev.GetSkipped();
}

testing::AssertionResult WindowTest::panelFocused() {
    if (pumpUntil(
            [this] { return win_ && win_->IsActive() && wxWindow::FindFocus() == win_->panel; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the panel never got the keyboard focus";
}

void WindowTest::closeWindow() {
    if (win_) win_->Destroy();
    pumpUntil([this] { return !win_; });
}

}  // namespace inproc
