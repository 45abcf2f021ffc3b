// "Keep the picture for dog?" with the picture itself, and buttons that say what they do: wxID_YES
// keeps it, wxID_NO discards it, wxID_CANCEL (closed unanswered) leaves it on offer.
#pragma once

#include <wx/wx.h>

#include <string>

class PictureQuestion : public wxDialog {
  public:
    PictureQuestion(wxWindow* parent, const std::string& question, const wxImage& picture);
};
