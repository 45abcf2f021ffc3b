#include "startup/mywin.h"

#include <wx/wupdlock.h>

#include <iostream>

#include "media/picture.h"
#include "media/picture_cache.h"
#include "startup/confine.h"
#include "startup/escape_ahead.h"
#include "startup/fill.h"
#include "startup/hold.h"

namespace vantor {

void Mywin::closeme(wxEvent&) {
    // The desktop gets its keys back before the window goes, not when the process ends.
    if (hold) hold->release();
    closing_ = true;
    Destroy();
}

namespace {

EscapeHold::Stamp stampOf(const wxKeyEvent& event) {
    return static_cast<EscapeHold::Stamp>(event.GetTimestamp());
}

}  // namespace

void Mywin::onKeyDown(wxKeyEvent& event) {
    escapeHold.reached(stampOf(event), EscapeHold::Clock::now());
    // The window stays until the toolkit is idle, after every key still queued: they go unanswered.
    if (closing_) return;
    // A key's work (a picture, a sound) may take longer than a child takes to press the next one.
    // An Escape waiting behind such a row is answered now, and the keys before it are not; unless
    // the parent chose that only a held Escape ends Pindle: a tapped one then ends nothing.
    if (!escapeOnlyHeld && event.GetKeyCode() != WXK_ESCAPE && escapeWaiting()) {
        closeme(event);
        return;
    }
    onKeyPress(event);
}

Mywin::Mywin(wxWindow* parent, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(350, 250)) {
    Bind(wxEVT_CLOSE_WINDOW, &Mywin::closeme, this);
    c = std::make_unique<wxColourDatabase>();
    shownPictures = std::make_unique<PictureCache>();
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    auto* vbox = new wxBoxSizer(wxVERTICAL);
    auto* hbox1 = new wxBoxSizer(wxHORIZONTAL);
    auto* label0 = new wxStaticText(panel, -1, "Press a key.");
    hbox1->Add(label0, 0, wxEXPAND | wxALIGN_LEFT | wxALL, 5);
    PhotoMaxSize = 960;
    wxImage img(960, 960, true);
    imageCtrl = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(img));
    hbox1->Add(imageCtrl, 0, wxALL, 5);
    panel->SetFocus();
    panel->SetBackgroundColour(wxColour("white"));
    vbox->Add(hbox1, 0, 0, 0);
    panel->SetSizer(vbox);
    panel->Bind(wxEVT_KEY_DOWN, &Mywin::onKeyDown, this);
    // The square is made before the window knows its screen; it gets its size once maximised.
    panel->Bind(wxEVT_SIZE, &Mywin::onPanelSize, this);
    panel->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
        event.Skip();
        const auto now = EscapeHold::Clock::now();
        if (event.GetKeyCode() != WXK_ESCAPE) {
            escapeHold.reached(stampOf(event), now);
            return;
        }
        escapeTimer.Stop();
        escapeDue_ = false;
        // Reached late, after a row of keys: held long enough all the same.
        if (escapeHold.up(stampOf(event), now) && !closing_) Close();
    });
    // A release heard by another window never comes here.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) return;
        escapeHold.cancel();
        escapeTimer.Stop();
        escapeDue_ = false;
    });
    // The hold's time is up by the server's clock; but the release may wait among the keys not
    // yet reached, so the answer waits until the toolkit has none left: then it is idle.
    escapeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        escapeDue_ = true;
        wxWakeUpIdle();
    });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (!escapeDue_ || closing_) return;
        escapeDue_ = false;
        const auto now = EscapeHold::Clock::now();
        if (escapeHold.ends(now)) {
            Close();
            // The window is deleted in the next idle round: now, not at the next event.
            event.RequestMore();
        } else if (auto left = escapeHold.left(now)) {
            escapeTimer.StartOnce(int(left->count()) + 1);
        }
    });
    // Wayland: fullscreen from the first frame on; the layout inside is the same.
    const bool fullscreen = fillScreenOnWayland(*this);
    showpanel(panel);
    if (!fullscreen) Maximize();
    hold = std::make_unique<InputHold>(*this, std::cerr);
    confinement = std::make_unique<PointerConfinement>(*this);
}

Mywin::~Mywin() = default;

void Mywin::escapeDown(const wxKeyEvent& event) {
    const auto now = EscapeHold::Clock::now();
    escapeHold.down(stampOf(event), now);
    if (escapeTimer.IsRunning() || escapeDue_) return;
    if (auto left = escapeHold.left(now)) escapeTimer.StartOnce(int(left->count()) + 1);
}

void Mywin::onPanelSize(wxSizeEvent& event) {
    event.Skip();  // the panel's own layout follows
    if (!squareShown) return;
    const auto [side, same] = shownSize(PhotoMaxSize, PhotoMaxSize, pictureBox(*this));
    if (imageCtrl->GetBitmap().GetWidth() == side) return;
    imageCtrl->SetBitmap(wxBitmap(wxImage(side, same, true)));
}

void Mywin::showpanel(wxPanel* panel) {
    // Frozen while the nine calls run: the window is painted once, as they end, instead of at
    // each Update while a digit's sound waits to start.
    wxWindowUpdateLocker frozen(this);
    panel->Show();
    panel->Fit();
    panel->Layout();
    panel->Update();
    Show();
    Fit();
    Update();
    Refresh();
    Center();
}

}  // namespace vantor
