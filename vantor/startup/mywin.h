// The program's one window.
#pragma once

#include <wx/wx.h>

#include <memory>

namespace vantor {

class InputHold;
class PictureCache;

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
    // Until the first picture replaces it, the black square follows the panel's size.
    bool squareShown = true;

  private:
    void onPanelSize(wxSizeEvent& event);
    // Every key-down of the panel: onKeyPress, unless the window is closing or an Escape waits
    // behind this key.
    void onKeyDown(wxKeyEvent& event);
    bool closing_ = false;
};

}  // namespace vantor
