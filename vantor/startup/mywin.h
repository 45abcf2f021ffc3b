// The program's one window.
#pragma once

#include <wx/wx.h>

#include <memory>

namespace vantor {

class Mywin : public wxFrame {
  public:
    void closeme(wxEvent& event);
    Mywin(wxWindow* parent, const wxString& title);
    void showpanel(wxPanel* panel);
    void onKeyPress(wxKeyEvent& event);

    std::unique_ptr<wxColourDatabase> c;
    wxPanel* panel;
    int PhotoMaxSize;
    wxStaticBitmap* imageCtrl;
};

}  // namespace vantor
