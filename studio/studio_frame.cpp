#include "studio_frame.h"

#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "convert/formats.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"
#include "pack/build.h"

namespace {

constexpr int thumbSide = 48;
// The preview is this large where the screen has room, and shrinks to no less than the smaller
// side on a small screen (1280x720), before any control falls off it.
constexpr int previewSide = 400;
constexpr int smallestPreviewSide = 120;
// The status line keeps room for this many lines, so a longer message never pushes the buttons.
constexpr int statusLines = 3;
constexpr int border = 8;
// Often enough that the meter follows the voice and a take ends the moment its silence is long
// enough.
constexpr int listenMs = 20;

enum {
    ID_Play = wxID_HIGHEST + 1,
    ID_Record,
    ID_Next,
    ID_DefaultSound,
    ID_ChoosePicture,
    ID_DefaultPicture,
    ID_KeepPicture,
    ID_CancelPicture,
    ID_Apply,
    ID_StartPindle,
};

wxString label(const vantor::Row& row) {
    return row.kind == vantor::Row::Word ? "    " + row.say : wxString(row.say);
}

// A picture scaled to fit a square of `side`, centred on white, as Pindle shows it on its panel.
wxBitmap onWhite(const wxImage& image, int side) {
    wxImage square(side, side);
    square.SetRGB(wxRect(0, 0, side, side), 255, 255, 255);
    if (image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0) {
        const double scale =
            std::min(double(side) / image.GetWidth(), double(side) / image.GetHeight());
        const int w = std::max(1, int(image.GetWidth() * scale));
        const int h = std::max(1, int(image.GetHeight() * scale));
        square.Paste(image.Scale(w, h, wxIMAGE_QUALITY_HIGH), (side - w) / 2, (side - h) / 2);
    }
    return wxBitmap(square);
}

// Decoded by the converter's helper, shrunk while it is decoded to fit `side`: a parent's file is
// never decoded in this process, where a picture bomb would take the window with it.
wxImage imageOf(const std::string& bytes, int side, pindle_convert::Decoder& decoder) {
    const pindle_convert::Pixels p = pindle_convert::picturePixels(bytes, side, &decoder);
    wxImage image(p.width, p.height, false);
    std::copy(p.rgb.begin(), p.rgb.end(), image.GetData());
    return image;
}

class PictureDrop : public wxFileDropTarget {
  public:
    explicit PictureDrop(StudioFrame* frame) : frame_(frame) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override {
        const long row = frame_->rowAt(wxPoint(x, y));
        if (row < 0 || files.empty()) return false;
        frame_->offerPicture(row, std::string(files[0].fn_str()));
        return true;
    }

  private:
    StudioFrame* frame_;
};

}  // namespace

StudioFrame::StudioFrame(const studio::Places& places)
    : wxFrame(nullptr, wxID_ANY, "Pindle Studio"),
      places_(places),
      own_(places.data),
      rows_(vantor::catalogue()),
      timer_(this),
      images_(thumbSide, thumbSide, false, 0) {
    auto* root = root_ = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    list_ = new wxListCtrl(root, wxID_ANY, wxDefaultPosition, wxSize(420, -1),
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    // It scrolls: a short list is fine, the window's height goes to the controls beside it.
    list_->SetMinSize(wxSize(420, 200));
    list_->SetImageList(&images_, wxIMAGE_LIST_SMALL);
    list_->AppendColumn("Pindle says", wxLIST_FORMAT_LEFT, 200);
    list_->AppendColumn("Sound", wxLIST_FORMAT_LEFT, 90);
    list_->AppendColumn("Picture", wxLIST_FORMAT_LEFT, 90);
    // The generic list's rows live in a child window below the header, and its HitTest takes
    // that child's coordinates: the drop goes there.
    wxWindow* rows = list_;
    for (wxWindow* child : list_->GetChildren())
        if (child->GetClassInfo()->GetClassName() == wxString("wxListMainWindow")) rows = child;
    rows->SetDropTarget(new PictureDrop(this));
    columns->Add(list_, 0, wxEXPAND | wxALL, 8);

    auto* right = new wxBoxSizer(wxVERTICAL);
    reading_ = new wxStaticText(root, wxID_ANY, "say:");
    wxFont big = reading_->GetFont();
    big.SetPointSize(36);
    big.MakeBold();
    reading_->SetFont(big);
    right->Add(reading_, 0, wxALL, 8);
    about_ = new wxStaticText(root, wxID_ANY, "");
    right->Add(about_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    play_ = new wxButton(root, ID_Play, "&Play");
    record_ = new wxButton(root, ID_Record, "&Record (space)");
    next_ = new wxButton(root, ID_Next, "&Next");
    defaultSound_ = new wxButton(root, ID_DefaultSound, "Use the &default sound");
    for (wxButton* b : {play_, record_, next_, defaultSound_}) soundButtons->Add(b, 0, wxRIGHT, 6);
    right->Add(soundButtons, 0, wxALL, 8);
    meter_ = new wxGauge(root, wxID_ANY, 100, wxDefaultPosition, wxSize(400, 16));
    right->Add(meter_, 0, wxLEFT | wxRIGHT, 8);
    microphoneNote_ = new wxStaticText(root, wxID_ANY, "");
    right->Add(microphoneNote_, 0, wxALL, 8);

    preview_ = new wxStaticBitmap(root, wxID_ANY, onWhite(wxImage(), previewSide));
    right->Add(preview_, 0, wxALL, 8);
    auto* pictureButtons = new wxBoxSizer(wxHORIZONTAL);
    choosePicture_ = new wxButton(root, ID_ChoosePicture, wxString::FromUTF8("&Choose a picture…"));
    defaultPicture_ = new wxButton(root, ID_DefaultPicture, "Use the default p&icture");
    keepPicture_ = new wxButton(root, ID_KeepPicture, "&Keep this picture");
    cancelPicture_ = new wxButton(root, ID_CancelPicture, "Cancel");
    for (wxButton* b : {choosePicture_, defaultPicture_, keepPicture_, cancelPicture_})
        pictureButtons->Add(b, 0, wxRIGHT, 6);
    right->Add(pictureButtons, 0, wxALL, 8);

    right->AddStretchSpacer();
    auto* applyRow = new wxBoxSizer(wxHORIZONTAL);
    apply_ = new wxButton(root, ID_Apply, "&Apply");
    startPindle_ = new wxButton(root, ID_StartPindle, "&Start Pindle");
    progress_ = new wxGauge(root, wxID_ANY, 100, wxDefaultPosition, wxSize(200, 16));
    applyRow->Add(apply_, 0, wxRIGHT, 6);
    applyRow->Add(startPindle_, 0, wxRIGHT, 6);
    applyRow->Add(progress_, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(applyRow, 0, wxALL, 8);
    status_ = new wxStaticText(root, wxID_ANY, "");
    status_->SetLabel(wxString('\n', statusLines - 1));
    status_->SetMinSize(wxSize(-1, status_->GetBestSize().y));
    right->Add(status_, 0, wxALL | wxEXPAND, 8);
    columns->Add(right, 1, wxEXPAND);
    root->SetSizer(columns);

    keepPicture_->Disable();
    cancelPicture_->Disable();

    try {
        output_.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-studio: %s\n", vantor::escaped(e.what()).c_str());
        play_->Disable();
    }
    try {
        // Opened once to see that there is one; each take opens it again.
        vantor::Microphone probe;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-studio: %s\n", vantor::escaped(e.what()).c_str());
        record_->Disable();
        microphoneText_ =
            "No microphone found, so recording is off. Plug one in and start Pindle Studio "
            "again; everything else works without one.";
    }

    // Measured once per default set and kept; a take waits for it only on the very first start.
    // Started after the audio is open: SDL's first start may fork (D-Bus looking for a session
    // bus), and a child forked while another thread holds the allocator's lock can hang in it
    // before it execs, and the audio's start with it.
    level_ = std::async(std::launch::async, [d = places_.defaults, data = places_.data] {
                 return pindle_pack::defaultSoundLevel(d, data);
             }).share();

    say("Select a row, press Record (or the space bar) and say what it shows. Apply makes "
        "Pindle use your recordings and pictures.");
    if (!vantor::exists(vantor::inFolder(places_.defaults, vantor::layout::soundsFolder)))
        fail("cannot find Pindle's default set in " + places_.defaults +
             " (no sounds/ there): start Pindle Studio with --defaults FOLDER");
    buildList();
    // The first row is selected before the list can answer it with a sound.
    list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    showSelection();
    list_->SetFocus();
    Bind(wxEVT_LIST_ITEM_SELECTED, &StudioFrame::onSelect, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &StudioFrame::onActivate, this);
    Bind(wxEVT_CHAR_HOOK, &StudioFrame::onCharHook, this);
    Bind(wxEVT_BUTTON, &StudioFrame::onPlay, this, ID_Play);
    Bind(wxEVT_BUTTON, &StudioFrame::onRecord, this, ID_Record);
    Bind(wxEVT_BUTTON, &StudioFrame::onNext, this, ID_Next);
    Bind(wxEVT_BUTTON, &StudioFrame::onDefaultSound, this, ID_DefaultSound);
    Bind(wxEVT_BUTTON, &StudioFrame::onChoosePicture, this, ID_ChoosePicture);
    Bind(wxEVT_BUTTON, &StudioFrame::onDefaultPicture, this, ID_DefaultPicture);
    Bind(wxEVT_BUTTON, &StudioFrame::onKeepPicture, this, ID_KeepPicture);
    Bind(wxEVT_BUTTON, &StudioFrame::onCancelPicture, this, ID_CancelPicture);
    Bind(wxEVT_BUTTON, &StudioFrame::onApply, this, ID_Apply);
    Bind(wxEVT_BUTTON, &StudioFrame::onStartPindle, this, ID_StartPindle);
    Bind(wxEVT_TIMER, &StudioFrame::onTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &StudioFrame::onClose, this);

    root->Bind(wxEVT_SIZE, &StudioFrame::onRootSize, this);
    // The smallest window shows every control, the status's lines and the microphone note's: the
    // list and the preview at their smallest, the texts wrapped.
    if (!microphoneText_.empty()) {
        microphoneNote_->SetLabel("\n");
        microphoneNote_->SetMinSize(wxSize(-1, microphoneNote_->GetBestSize().y));
    }
    status_->SetLabel("");
    microphoneNote_->SetLabel("");
    preview_->SetBitmap(onWhite(previewPicture_, smallestPreviewSide));
    minClientSize_ = root->GetSizer()->CalcMin();
    SetMinClientSize(minClientSize_);
    // As large as it likes, but inside the screen it opens on (a 1366x768 laptop is smaller).
    const int screen = wxDisplay::GetFromWindow(this);
    const wxRect room = wxDisplay(screen == wxNOT_FOUND ? 0u : unsigned(screen)).GetClientArea();
    wxSize size = FromDIP(wxSize(1100, 800));
    size.DecTo(room.GetSize());
    SetSize(size);
    wrap(status_, statusText_);
    wrap(microphoneNote_, microphoneText_);
    fitLayout(true);
    Centre();
}

StudioFrame::~StudioFrame() {
    if (build_.joinable()) build_.join();
}

// ---- the list ----

void StudioFrame::buildList() {
    for (long i = 0; i < long(rows_.size()); ++i) {
        const vantor::Row& row = rows_[i];
        int image = -1;
        if (row.kind == vantor::Row::Word) thumbs_[row.word] = image = images_.Add(thumbnail(row));
        list_->InsertItem(i, label(row), image);
        refreshRow(i);
    }
}

void StudioFrame::refreshRow(long i) {
    const vantor::Row& row = rows_[i];
    list_->SetItem(i, 1, own_.soundFile(row.name) ? "yours" : "default");
    list_->SetItem(i, 2, row.word.empty() ? "" : own_.pictureFile(row.word) ? "yours" : "default");
}

void StudioFrame::refreshWord(const std::string& word) {
    for (long i = 0; i < long(rows_.size()); ++i)
        if (rows_[i].word == word) {
            refreshRow(i);
            if (rows_[i].kind == vantor::Row::Word)
                images_.Replace(thumbs_.at(word), thumbnail(rows_[i]));
        }
    list_->Refresh();
}

wxBitmap StudioFrame::thumbnail(const vantor::Row& row) {
    return onWhite(pictureOf(picturePath(row), thumbSide), thumbSide);
}

wxImage StudioFrame::pictureOf(const std::string& path, int side) {
    // A default set that is not there was said once, at the start.
    if (!vantor::exists(path)) return {};
    try {
        return imageOf(pindle_convert::readInput(path, pindle_convert::maxPictureBytes), side,
                       decoder_);
    } catch (const std::exception& e) {
        // Once per file: the thumbnail and each preview of the row would say it again.
        if (unreadable_.insert(path).second)
            std::fprintf(stderr, "pindle-studio: %s: %s\n", vantor::escaped(path).c_str(),
                         vantor::escaped(e.what()).c_str());
        return {};
    }
}

std::string StudioFrame::soundPath(const vantor::Row& row) const {
    if (auto own = own_.soundFile(row.name)) return *own;
    return vantor::inFolder(vantor::inFolder(places_.defaults, vantor::layout::soundsFolder),
                            row.name + ".ogg");
}

std::string StudioFrame::picturePath(const vantor::Row& row) const {
    if (auto own = own_.pictureFile(row.word)) return *own;
    return vantor::inFolder(vantor::inFolder(places_.defaults, vantor::layout::picturesFolder),
                            row.word + ".jpg");
}

long StudioFrame::selected() const {
    return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

const vantor::Row* StudioFrame::selectedRow() const {
    const long i = selected();
    return i < 0 ? nullptr : &rows_[i];
}

long StudioFrame::rowAt(const wxPoint& point) const {
    int flags = 0;
    return list_->HitTest(point, flags);
}

void StudioFrame::showSelection() {
    const vantor::Row* row = selectedRow();
    if (!row) return;
    reading_->SetLabel("say: " + row->say);
    about_->SetLabel(vantor::whatItIs(*row) +
                     (own_.soundFile(row->name) ? ", your recording" : ", the default voice"));
    const bool picture = !row->word.empty();
    choosePicture_->Enable(picture && !pendingPicture_);
    defaultPicture_->Enable(picture && !pendingPicture_ && own_.pictureFile(row->word));
    defaultSound_->Enable(own_.soundFile(row->name).has_value());
    if (!pendingPicture_)
        showPreview(picture ? pictureOf(picturePath(*row), previewSide) : wxImage());
    fitLayout(true);
}

void StudioFrame::say(const std::string& status) {
    statusText_ = wxString::FromUTF8(vantor::escaped(status));
    const int before = status_->GetBestSize().y;
    wrap(status_, statusText_);
    fitLayout(status_->GetBestSize().y != before);
}

void StudioFrame::showPreview(const wxImage& picture) {
    previewPicture_ = picture;
    preview_->SetBitmap(onWhite(previewPicture_, preview_->GetBitmap().GetHeight()));
}

void StudioFrame::wrap(wxStaticText* text, const wxString& label) {
    // As text, not as a label: an "&" in a file's name stays visible.
    text->SetLabelText(label);
    if (wrapWidth_ > 0) text->Wrap(wrapWidth_);
}

void StudioFrame::onRootSize(wxSizeEvent& event) {
    event.Skip();
    // Later, not inside the toolkit's own layout pass: a label set there leaves a button's new
    // label undrawn (Record's "Stop").
    if (event.GetSize() == fittedSize_) return;
    fittedSize_ = event.GetSize();
    CallAfter([this] { fitLayout(false); });
}

// The texts wrap to the column's width, and the preview takes what height the other controls
// leave, up to its full size; the list beside them scrolls.
void StudioFrame::fitLayout(bool relayout) {
    const wxSize size = root_->GetClientSize();
    const int width = size.x - (list_->GetSize().x + 2 * border) - 2 * border;
    if (width != wrapWidth_) {
        wrapWidth_ = width;
        wrap(status_, statusText_);
        wrap(microphoneNote_, microphoneText_);
        relayout = true;
    }
    const int side = preview_->GetBitmap().GetHeight();
    const int spare = size.y - status_->GetContainingSizer()->CalcMin().y;
    const int fitting = std::clamp(side + spare, smallestPreviewSide, previewSide);
    if (fitting != side) preview_->SetBitmap(onWhite(previewPicture_, fitting));
    if (relayout || fitting != side) root_->Layout();
    // The least height is measured here, the preview at its smallest: the controls are only
    // their real size once the window shows, and the texts' lines depend on the width. The
    // least width stays the one measured without the texts, which wrap to whatever is left.
    const wxSize least(minClientSize_.x,
                       root_->GetSizer()->CalcMin().y - (fitting - smallestPreviewSide));
    if (GetMinClientSize() != least) SetMinClientSize(least);
}

void StudioFrame::fail(const std::string& status) {
    std::fprintf(stderr, "pindle-studio: %s\n", vantor::escaped(status).c_str());
    say(status);
}

void StudioFrame::onSelect(wxListEvent&) {
    if (pendingPicture_ && selected() != pendingPicture_->row) {
        pendingPicture_.reset();
        keepPicture_->Disable();
        cancelPicture_->Disable();
    }
    showSelection();
    // A row answers a click (or Next) with what it plays now, so the parent hears what a take
    // would replace.
    play();
}

void StudioFrame::onActivate(wxListEvent&) { play(); }

void StudioFrame::onCharHook(wxKeyEvent& event) {
    // The space bar records wherever the focus is, as the button says; it never presses a focused
    // button or toggles the list.
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers()) {
        toggleRecording();
        return;
    }
    event.Skip();
}

// ---- sounds ----

void StudioFrame::onPlay(wxCommandEvent&) { play(); }

void StudioFrame::play() {
    const vantor::Row* row = selectedRow();
    if (!row || !output_ || listening_) return;
    try {
        if (stream_) stream_->stop();
        stream_.reset();
        stream_ = std::make_unique<vantor::Stream>(soundPath(*row));
        stream_->start();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void StudioFrame::onRecord(wxCommandEvent&) { toggleRecording(); }

void StudioFrame::toggleRecording() {
    if (listening_)
        endRecording();
    else
        startRecording();
}

void StudioFrame::startRecording() {
    const long i = selected();
    if (i < 0 || !record_->IsEnabled()) return;
    if (stream_) stream_->stop();
    try {
        microphone_.emplace();
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    }
    recordingRow_ = i;
    take_.clear();
    listening_.emplace(vantor::Microphone::rate);
    microphone_->listen(true);
    timer_.Start(listenMs);
    record_->SetLabel("Stop (space)");
    for (wxButton* b : {play_, next_, defaultSound_, apply_, startPindle_}) b->Disable();
    say("Listening… say \"" + rows_[i].say + "\". It stops by itself when you stop speaking.");
}

void StudioFrame::onTimer(wxTimerEvent&) {
    if (!listening_ || !microphone_) return;
    const std::vector<float> got = microphone_->take();
    take_.insert(take_.end(), got.begin(), got.end());
    listening_->feed(got);
    if (!got.empty())
        meter_->SetValue(std::clamp(int(listening_->level() + 60) * 100 / 60, 0, 100));
    const auto state = listening_->state();
    if (state == studio::Listening::Done || state == studio::Listening::NothingHeard)
        endRecording();
}

void StudioFrame::endRecording() {
    timer_.Stop();
    const bool heard = listening_->state() != studio::Listening::NothingHeard &&
                       listening_->state() != studio::Listening::Waiting;
    microphone_->listen(false);
    microphone_.reset();
    listening_.reset();
    meter_->SetValue(0);
    record_->SetLabel("&Record (space)");
    for (wxButton* b : {play_, next_, apply_, startPindle_}) b->Enable();
    if (!output_) play_->Disable();
    const long i = recordingRow_;
    recordingRow_ = -1;
    const vantor::Row& row = rows_[i];
    if (!heard) {
        say("Nothing heard. Is the microphone on? Press Record to try again.");
        showSelection();
        return;
    }
    try {
        const pindle_convert::Sound sound =
            pindle_convert::convertSamples(take_, vantor::Microphone::rate, level_.get());
        own_.keepSound(row.name, sound.ogg);
        refreshRow(i);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", sound.seconds);
        say("Kept your \"" + row.say + "\" (" + seconds +
            " s). Play it, record it again, or press Next.");
    } catch (const pindle_convert::Rejected& r) {
        say(std::string("Not kept: ") + r.what() + ". Press Record to try again.");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    take_.clear();
    showSelection();
}

void StudioFrame::onNext(wxCommandEvent&) {
    const long i = selected();
    if (i + 1 >= long(rows_.size())) return;
    list_->SetItemState(i + 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(i + 1);
}

void StudioFrame::onDefaultSound(wxCommandEvent&) {
    const long i = selected();
    if (i < 0) return;
    try {
        if (own_.removeSound(rows_[i].name)) {
            say("\"" + rows_[i].say + "\" is the default voice again; your recording is kept in " +
                own_.removedFolder() + ".");
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    refreshRow(i);
    showSelection();
}

// ---- pictures ----

void StudioFrame::onChoosePicture(wxCommandEvent&) {
    const long i = selected();
    if (i < 0 || rows_[i].word.empty()) return;
    wxFileDialog dialog(this, "Choose a picture for " + rows_[i].word, "", "",
                        "Pictures|" + pindle_convert::wildcard(pindle_convert::FileKind::Picture),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // In the file system's bytes: a name that is not UTF-8 does not survive ToStdString.
    offerPicture(i, std::string(dialog.GetPath().fn_str()));
}

void StudioFrame::offerPicture(long i, const std::string& file) {
    const vantor::Row& row = rows_[i];
    if (row.word.empty()) {
        say("Only letters and their words have pictures.");
        return;
    }
    list_->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    const std::string name = file.substr(file.rfind('/') + 1);
    // What the build would refuse is refused here too, before it is decoded.
    if (!pindle_convert::accepts(pindle_convert::FileKind::Picture, name)) {
        fail(name + ": " + pindle_convert::notRead(pindle_convert::FileKind::Picture, name));
        return;
    }
    try {
        wxBusyCursor busy;
        pindle_convert::Picture picture = pindle_convert::convertPicture(
            pindle_convert::readInput(file, pindle_convert::maxPictureBytes), &decoder_);
        showPreview(imageOf(picture.jpeg, previewSide, decoder_));
        pendingPicture_ = Pending{i, row.word, std::move(picture.jpeg)};
        keepPicture_->Enable();
        cancelPicture_->Enable();
        choosePicture_->Disable();
        defaultPicture_->Disable();
        say((picture.warning.empty() ? "" : name + ": " + picture.warning + ". ") +
            "This is how Pindle will show " + row.word + ". Keep it?");
    } catch (const std::exception& e) {
        fail(name + ": " + e.what());
    }
}

void StudioFrame::onKeepPicture(wxCommandEvent&) {
    if (!pendingPicture_) return;
    const Pending pending = std::move(*pendingPicture_);
    pendingPicture_.reset();
    keepPicture_->Disable();
    cancelPicture_->Disable();
    try {
        own_.keepPicture(pending.word, pending.jpeg);
        say("Kept the picture for " + pending.word + ".");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    refreshWord(pending.word);
    showSelection();
}

void StudioFrame::onCancelPicture(wxCommandEvent&) {
    pendingPicture_.reset();
    keepPicture_->Disable();
    cancelPicture_->Disable();
    say("The picture was not kept.");
    showSelection();
}

void StudioFrame::onDefaultPicture(wxCommandEvent&) {
    const vantor::Row* row = selectedRow();
    if (!row || row->word.empty()) return;
    try {
        if (own_.removePicture(row->word)) {
            say(row->word + " has the default picture again; yours is kept in " +
                own_.removedFolder() + ".");
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    refreshWord(row->word);
    showSelection();
}

// ---- applying ----

void StudioFrame::onApply(wxCommandEvent&) { apply(false); }

void StudioFrame::onStartPindle(wxCommandEvent&) { apply(true); }

void StudioFrame::apply(bool thenStart) {
    if (building_ || listening_) return;
    if (build_.joinable()) build_.join();
    building_ = true;
    apply_->Disable();
    startPindle_->Disable();
    progress_->SetValue(0);
    say("Making Pindle's data files…");
    build_ = std::thread([this, thenStart, defaults = places_.defaults, data = places_.data] {
        std::string error;
        try {
            pindle_pack::buildDataFolder(defaults, data,
                                         [this](double fraction, const std::string& step) {
                                             CallAfter([this, fraction, step] {
                                                 progress_->SetValue(int(fraction * 100));
                                                 say("Making Pindle's data files: " + step + "…");
                                             });
                                         });
        } catch (const std::exception& e) {
            error = e.what();
        }
        CallAfter([this, error, thenStart] {
            building_ = false;
            apply_->Enable();
            startPindle_->Enable();
            if (!error.empty()) {
                progress_->SetValue(0);
                fail(error);
                return;
            }
            progress_->SetValue(100);
            say("Ready: Pindle will use your recordings and pictures. Start Pindle to try them.");
            startPindle_->SetFocus();
            if (thenStart) startPindle();
        });
    });
}

void StudioFrame::startPindle() {
    wxExecuteEnv env;
    env.cwd = places_.data;
    wxGetEnvMap(&env.env);
    const wxString program = places_.pindle;
    const wxChar* argv[] = {program.wc_str(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC, nullptr, &env) <= 0)
        fail("cannot start " + places_.pindle);
    else
        say("Pindle is running. Press Escape in it to come back.");
}

void StudioFrame::onClose(wxCloseEvent& event) {
    timer_.Stop();
    if (build_.joinable()) build_.join();
    event.Skip();
}
