#include "picture_question.h"

#include "data/text.h"
#include "shown_picture.h"

namespace {
// The picture's side in the question.
constexpr int questionSide = 240;
}  // namespace

PictureQuestion::PictureQuestion(wxWindow* parent, const std::string& question,
                                 const wxImage& picture)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(question)) {
    using pindle::data::tr;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(question)), 0, wxALL, 12);
    column->Add(new wxStaticBitmap(this, wxID_ANY, onWhite(picture, questionSide)), 0,
                wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* keep = new wxButton(this, wxID_YES, wxString::FromUTF8(tr("&Keep this picture")));
    auto* discard = new wxButton(this, wxID_NO, wxString::FromUTF8(tr("&Discard it")));
    buttons->Add(keep, 0, wxRIGHT, 6);
    buttons->Add(discard);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 12);
    keep->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); });
    discard->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); });
    SetEscapeId(wxID_CANCEL);
    // Wide enough for its whole title, which is what a window list shows.
    column->SetMinSize(wxSize(GetTextExtent(wxString::FromUTF8(question)).x * 2, -1));
    SetSizerAndFit(column);
    keep->SetDefault();
    keep->SetFocus();
    CentreOnParent();
}
