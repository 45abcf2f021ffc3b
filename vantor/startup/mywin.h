// The program's one window.
#pragma once

#include <wx/timer.h>
#include <wx/wx.h>

#include <memory>

#include "keys/escape_hold.h"

namespace vantor {

class InputHold;
class PictureCache;
class PointerConfinement;

class Mywin : public wxFrame {
  public:
    void closeme(wxEvent& event);
    Mywin(wxWindow* parent, const wxString& title);
    ~Mywin() override;
    void showpanel(wxPanel* panel);
    void onKeyPress(wxKeyEvent& event);

    std::unique_ptr<wxColourDatabase> c;
    wxPanel* panel;
    int PhotoMaxSize;
    wxStaticBitmap* imageCtrl;
    // Pictures already shown, ready for the next press of their letter; they go with the window.
    std::unique_ptr<PictureCache> shownPictures;
    // The keyboard and the pointer, kept here while the window is shown so that a child's keys
    // reach it instead of the desktop's shortcuts.
    std::unique_ptr<InputHold> hold;
    // On Wayland the grab keeps the pointer only within the program; the compositor keeps it in
    // the window.
    std::unique_ptr<PointerConfinement> confinement;
    // Until the first picture replaces it, the black square follows the panel's size.
    bool squareShown = true;
    // The parent's choice (Settings::escapeHeld): Escape ends the run only when held two seconds.
    bool escapeOnlyHeld = false;

  private:
    void onPanelSize(wxSizeEvent& event);
    // Every key-down of the panel: onKeyPress, unless the window is closing or an Escape waits
    // behind this key.
    void onKeyDown(wxKeyEvent& event);
    bool closing_ = false;
    // Escape pressed while only a held one ends the run: the close waits for the hold.
    void escapeDown(const wxKeyEvent& event);
    EscapeHold escapeHold;
    wxTimer escapeTimer;
    bool escapeDue_ = false;  // the timer has fired: the hold is judged once the toolkit is idle
};

}  // namespace vantor
