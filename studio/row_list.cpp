#include "row_list.h"

#include <wx/dnd.h>

#include <algorithm>

#include "data/text.h"
#include "shown_picture.h"

namespace {

// Small enough that 18 rows and more show on a 768-pixel screen.
constexpr int thumbSide = 20;

class PictureDrop : public wxFileDropTarget {
  public:
    PictureDrop(RowList* list, std::function<void(long, const std::string&)> dropped)
        : list_(list), dropped_(std::move(dropped)) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override {
        const long row = list_->rowAt(wxPoint(x, y));
        if (row < 0 || files.empty()) return false;
        // In the file system's bytes: a name that is not UTF-8 does not survive ToStdString.
        dropped_(row, std::string(files[0].fn_str()));
        return true;
    }

  private:
    RowList* list_;
    std::function<void(long, const std::string&)> dropped_;
};

}  // namespace

RowList::RowList(wxWindow* parent, pindle::studio::Session& session,
                 std::function<void(long, const std::string&)> dropped)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(420, -1),
                 wxLC_REPORT | wxLC_SINGLE_SEL),
      session_(session),
      images_(thumbSide, thumbSide, false, 0) {
    using pindle::data::tr;
    // It scrolls: a short list is fine, the window's height goes to the controls beside it.
    SetMinSize(wxSize(420, 200));
    SetImageList(&images_, wxIMAGE_LIST_SMALL);
    // The marks' columns as wide as their longest words in the parent's language
    // ("predeterminado ⚠"), the rest for what Pindle says.
    int marks = 0;
    for (const char* mark : {tr("★ yours"), tr("default")})
        marks = std::max(marks,
                         GetTextExtent(wxString::FromUTF8(mark) + wxString::FromUTF8(" ⚠")).x + 16);
    marks = std::max(marks, 90);
    AppendColumn(wxString::FromUTF8(tr("Pindle says")), wxLIST_FORMAT_LEFT,
                 std::max(120, 380 - 2 * marks));
    AppendColumn(wxString::FromUTF8(tr("Sound")), wxLIST_FORMAT_LEFT, marks);
    AppendColumn(wxString::FromUTF8(tr("Picture")), wxLIST_FORMAT_LEFT, marks);
    // The generic list's rows live in a child window below the header, and its HitTest takes
    // that child's coordinates: the drop goes there.
    wxWindow* rows = this;
    for (wxWindow* child : GetChildren())
        if (child->GetClassInfo()->GetClassName() == wxString("wxListMainWindow")) rows = child;
    rows->SetDropTarget(new PictureDrop(this, std::move(dropped)));
    // Decoded before the rows are on the screen, the thumbnails would hold up its first showing.
    rows->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        shown_ = true;
        event.Skip();
    });

    const std::vector<pindle::data::Row>& all = session_.rows();
    for (long i = 0; i < long(all.size()); ++i) {
        int image = -1;
        if (all[size_t(i)].kind == pindle::data::Row::Word) {
            thumbs_[all[size_t(i)].word] = image = images_.Add(onWhite(wxImage(), thumbSide));
            thumbsToCome_.push_back(i);
        }
        InsertItem(i, wxString::FromUTF8(session_.rowLabel(i)), image);
        refreshRow(i);
    }
}

// A row in the parent's voice stands out: bold, and marked.
void RowList::refreshRow(long i) {
    SetItem(i, 0, wxString::FromUTF8(session_.rowLabel(i)));
    SetItem(i, 1, wxString::FromUTF8(session_.soundMark(i)));
    SetItem(i, 2, wxString::FromUTF8(session_.pictureMark(i)));
    wxFont font = GetFont();
    if (session_.yourSound(i)) font.MakeBold();
    SetItemFont(i, font);
}

void RowList::refreshAll() {
    for (long i = 0; i < long(session_.rows().size()); ++i) refreshRow(i);
}

void RowList::refreshWord(const std::string& word) {
    const std::vector<pindle::data::Row>& rows = session_.rows();
    for (long i = 0; i < long(rows.size()); ++i)
        if (rows[size_t(i)].word == word) {
            refreshRow(i);
            if (rows[size_t(i)].kind == pindle::data::Row::Word) {
                images_.Replace(thumbs_.at(word), thumbnail(i));
                std::erase(thumbsToCome_, i);
            }
        }
    Refresh();
}

void RowList::refreshPictures() {
    thumbsToCome_.clear();
    for (long i = 0; i < long(session_.rows().size()); ++i)
        if (session_.rows()[size_t(i)].kind == pindle::data::Row::Word) thumbsToCome_.push_back(i);
}

void RowList::selectRow(long row) {
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

long RowList::rowAt(const wxPoint& point) const {
    int flags = 0;
    return HitTest(point, flags);
}

bool RowList::decodeNextThumbnail() {
    if (thumbsToCome_.empty()) return false;
    const long i = thumbsToCome_.front();
    thumbsToCome_.pop_front();
    images_.Replace(thumbs_.at(session_.rows()[size_t(i)].word), thumbnail(i));
    RefreshItem(i);
    return !thumbsToCome_.empty();
}

wxBitmap RowList::thumbnail(long row) {
    return onWhite(
        imageOf(session_.pictures().read(session_.pictureFile(row).value_or(""), thumbSide)),
        thumbSide);
}
