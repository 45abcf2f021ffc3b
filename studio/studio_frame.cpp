#include "studio_frame.h"

#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "convert/formats.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/language.h"
#include "data/layout.h"
#include "data/settings.h"
#include "pack/build.h"

namespace {

// Small enough that 18 rows and more show on a 768-pixel screen.
constexpr int thumbSide = 20;
// The picture in "Keep the picture for dog?".
constexpr int questionSide = 240;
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
    ID_DiscardPicture,
    ID_Apply,
    ID_StartPindle,
    ID_OpenRemoved,
    ID_AskAgain,
};

wxString label(const pindle::data::Row& row) {
    return row.kind == pindle::data::Row::Word ? "    " + row.say : wxString(row.say);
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
wxImage imageOf(const std::string& bytes, int side, pindle::convert::Decoder& decoder) {
    const pindle::convert::Pixels p = pindle::convert::picturePixels(bytes, side, &decoder);
    wxImage image(p.width, p.height, false);
    std::copy(p.rgb.begin(), p.rgb.end(), image.GetData());
    return image;
}

// "Keep the picture for dog?" with the picture itself, and buttons that say what they do.
class PictureQuestion : public wxDialog {
  public:
    PictureQuestion(wxWindow* parent, const std::string& question, const wxImage& picture)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8(question)) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(question)), 0, wxALL, 12);
        column->Add(new wxStaticBitmap(this, wxID_ANY, onWhite(picture, questionSide)), 0,
                    wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 12);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* keep = new wxButton(this, wxID_YES, "&Keep this picture");
        auto* discard = new wxButton(this, wxID_NO, "&Discard it");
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
};

// Pindle started from Studio: the window hears when it ends.
class PindleRun : public wxProcess {
  public:
    explicit PindleRun(std::function<void(int)> ended) : ended_(std::move(ended)) {}
    void OnTerminate(int, int status) override {
        ended_(status);
        delete this;  // as wx asks of an asynchronous process without a handler
    }

  private:
    std::function<void(int)> ended_;
};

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

StudioFrame::StudioFrame(const pindle::studio::Places& places)
    : wxFrame(nullptr, wxID_ANY, "Pindle Studio"),
      places_(places),
      timer_(this),
      images_(thumbSide, thumbSide, false, 0) {
    root_ = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(makeRowList(), 0, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    makeSoundControls(right);
    makePictureControls(right);
    makeApplyControls(right);
    columns->Add(right, 1, wxEXPAND);
    root_->SetSizer(columns);

    const bool microphone = openAudio();  // and the speaker, before the session asks for it
    session_.emplace(places_, microphone, output_.has_value());
    if (!settingsTrouble_.empty()) session_->fail(settingsTrouble_);

    // Measured once per default set and kept; a take waits for it only on the very first start.
    // Started after the audio is open: SDL's first start may fork (D-Bus looking for a session
    // bus), and a child forked while another thread holds the allocator's lock can hang in it
    // before it execs, and the audio's start with it.
    level_ = std::async(std::launch::async, [d = places_.defaults, data = places_.data] {
                 return pindle::pack::defaultSoundLevel(d, data);
             }).share();

    buildList();
    // The first row is selected before the list can answer it with a sound.
    list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    const std::string greeting = session_->status();
    session_->select(0);
    session_->say(greeting);
    if (!pindle::data::exists(
            pindle::data::inFolder(places_.defaults, pindle::data::layout::soundsFolder)))
        session_->fail("cannot find Pindle's default set in " + places_.defaults +
                       " (no sounds/ there): start Pindle Studio with --defaults FOLDER");
    show();
    showFindings();
    showSelection();
    list_->SetFocus();
    bindEvents();
    fitToScreen();
    Centre();
}

// The rows, and what the build leaves out of them: the window's left column.
wxSizer* StudioFrame::makeRowList() {
    list_ = new wxListCtrl(root_, wxID_ANY, wxDefaultPosition, wxSize(420, -1),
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
    // Decoded before the rows are on the screen, the thumbnails would hold up its first showing.
    rows->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        rowsShown_ = true;
        event.Skip();
    });
    auto* left = new wxBoxSizer(wxVERTICAL);
    standing_ = new wxStaticText(root_, wxID_ANY, "");
    left->Add(standing_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    left->Add(list_, 1, wxEXPAND | wxALL, 8);
    // What the build leaves out, in its words: read-only text, reached with Tab like the rest.
    left->Add(new wxStaticText(root_, wxID_ANY, "Files Pindle leaves out:"), 0, wxLEFT | wxRIGHT,
              8);
    findings_ = new wxTextCtrl(root_, wxID_ANY, "", wxDefaultPosition, wxSize(420, -1),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    findings_->SetMinSize(wxSize(420, 5 * findings_->GetCharHeight() + 12));
    left->Add(findings_, 0, wxEXPAND | wxALL, 8);
    return left;
}

// The selected row, its sound and its take.
void StudioFrame::makeSoundControls(wxSizer* right) {
    reading_ = new wxStaticText(root_, wxID_ANY, "say:");
    wxFont big = reading_->GetFont();
    big.SetPointSize(36);
    big.MakeBold();
    reading_->SetFont(big);
    right->Add(reading_, 0, wxALL, 8);
    about_ = new wxStaticText(root_, wxID_ANY, "");
    right->Add(about_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    play_ = new wxButton(root_, ID_Play, "&Play");
    record_ = new wxButton(root_, ID_Record, "&Record (space)");
    next_ = new wxButton(root_, ID_Next, "&Next");
    defaultSound_ = new wxButton(root_, ID_DefaultSound, "Use the &default sound");
    for (wxButton* b : {play_, record_, next_, defaultSound_}) soundButtons->Add(b, 0, wxRIGHT, 6);
    right->Add(soundButtons, 0, wxALL, 8);
    meter_ = new LevelMeter(root_);
    right->Add(meter_, 0, wxLEFT | wxRIGHT, 8);
    microphoneNote_ = new wxStaticText(root_, wxID_ANY, "");
    right->Add(microphoneNote_, 0, wxALL, 8);
}

// The row's picture, and where replaced files are kept.
void StudioFrame::makePictureControls(wxSizer* right) {
    preview_ = new wxStaticBitmap(root_, wxID_ANY, onWhite(wxImage(), previewSide));
    right->Add(preview_, 0, wxALL, 8);
    auto* pictureButtons = new wxBoxSizer(wxHORIZONTAL);
    choosePicture_ =
        new wxButton(root_, ID_ChoosePicture, wxString::FromUTF8("&Choose a picture…"));
    defaultPicture_ = new wxButton(root_, ID_DefaultPicture, "Use the default pic&ture");
    keepPicture_ = new wxButton(root_, ID_KeepPicture, "&Keep this picture");
    discardPicture_ = new wxButton(root_, ID_DiscardPicture, "D&iscard this picture");
    for (wxButton* b : {choosePicture_, defaultPicture_, keepPicture_, discardPicture_})
        pictureButtons->Add(b, 0, wxRIGHT, 6);
    right->Add(pictureButtons, 0, wxALL, 8);

    // Where replaced takes and pictures go, said, and one press from the file manager.
    auto* removedRow = new wxBoxSizer(wxHORIZONTAL);
    // A long path is cut in its middle: the button opens the folder whatever it is called.
    removed_ = new wxStaticText(root_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    removed_->SetMinSize(wxSize(120, -1));
    removedRow->Add(removed_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    openRemoved_ = new wxButton(root_, ID_OpenRemoved, "&Open that folder");
    removedRow->Add(openRemoved_, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(removedRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
}

// The parent's choice for Pindle, Apply and Start Pindle, and the status.
void StudioFrame::makeApplyControls(wxSizer* right) {
    right->AddStretchSpacer();
    // A choice for Pindle itself, kept in the data folder the moment it is made; Pindle reads it
    // as it starts.
    auto* escapeHeld =
        new wxCheckBox(root_, wxID_ANY, "Escape ends Pindle only when held for two seconds");
    const std::string settingsPath =
        pindle::data::inFolder(places_.data, pindle::data::layout::settingsFile);
    std::ostringstream settingsSaid;
    const pindle::data::Settings settings = pindle::data::readSettings(settingsPath, settingsSaid);
    escapeHeld->SetValue(settings.escapeHeld);
    // A language Pindle does not have is said here too.
    pindle::data::chosenLanguage(pindle::data::languagesIn(places_.defaults, settingsSaid),
                                 settings, settingsPath, settingsSaid);
    std::cerr << settingsSaid.str();
    // What is wrong with the file is said where the parent looks too: its first line.
    settingsTrouble_ = settingsSaid.str().substr(0, settingsSaid.str().find('\n'));
    if (settingsTrouble_.starts_with("Pindle: ")) settingsTrouble_.erase(0, 8);
    escapeHeld->Bind(wxEVT_CHECKBOX, [this, escapeHeld, settingsPath](wxCommandEvent&) {
        try {
            // The other choices stay as the file has them.
            std::ostringstream ignored;
            pindle::data::Settings changed = pindle::data::readSettings(settingsPath, ignored);
            changed.escapeHeld = escapeHeld->IsChecked();
            pindle::data::writeSettings(settingsPath, changed);
        } catch (const std::exception& e) {
            escapeHeld->SetValue(!escapeHeld->IsChecked());
            fail(std::string("cannot keep the choice: ") + e.what());
        }
    });
    right->Add(escapeHeld, 0, wxLEFT | wxRIGHT, 8);
    // GNOME's question, where GNOME asks it: hidden elsewhere.
    auto* holdRow = new wxBoxSizer(wxHORIZONTAL);
    keyboardHold_ = new wxStaticText(root_, wxID_ANY, "");
    askAgain_ = new wxButton(root_, ID_AskAgain, "Ask a&gain");
    holdRow->Add(keyboardHold_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    holdRow->Add(askAgain_, 0, wxALIGN_CENTER_VERTICAL);
    keyboardHold_->Hide();
    askAgain_->Hide();
    right->Add(holdRow, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    auto* applyRow = new wxBoxSizer(wxHORIZONTAL);
    apply_ = new wxButton(root_, ID_Apply, "&Apply");
    startPindle_ = new wxButton(root_, ID_StartPindle, "&Start Pindle");
    progress_ = new wxGauge(root_, wxID_ANY, 100, wxDefaultPosition, wxSize(200, 16));
    applyRow->Add(apply_, 0, wxRIGHT, 6);
    applyRow->Add(startPindle_, 0, wxRIGHT, 6);
    applyRow->Add(progress_, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(applyRow, 0, wxALL, 8);
    status_ = new wxStaticText(root_, wxID_ANY, "");
    status_->SetLabel(wxString('\n', statusLines - 1));
    status_->SetMinSize(wxSize(-1, status_->GetBestSize().y));
    right->Add(status_, 0, wxALL | wxEXPAND, 8);
}

// The speaker and the microphone; true when there is a microphone.
bool StudioFrame::openAudio() {
    try {
        output_.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-studio: %s\n", pindle::data::escaped(e.what()).c_str());
    }
    bool microphone = true;
    try {
        // Opened once to see that there is one; each take opens it again.
        pindle::audio::Microphone probe;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-studio: %s\n", pindle::data::escaped(e.what()).c_str());
        microphone = false;
        // Nothing on the window speaks of recording then: there is no way to.
        record_->Hide();
        meter_->Hide();
        microphoneText_ =
            "No microphone found: plug one in and start Pindle Studio again to use your own "
            "voice. Everything else works without one.";
    }
    return microphone;
}

void StudioFrame::bindEvents() {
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
    Bind(wxEVT_BUTTON, &StudioFrame::onDiscardPicture, this, ID_DiscardPicture);
    Bind(wxEVT_BUTTON, &StudioFrame::onApply, this, ID_Apply);
    Bind(wxEVT_BUTTON, &StudioFrame::onStartPindle, this, ID_StartPindle);
    Bind(wxEVT_BUTTON, &StudioFrame::onOpenRemoved, this, ID_OpenRemoved);
    Bind(wxEVT_BUTTON, &StudioFrame::onAskAgain, this, ID_AskAgain);
    Bind(wxEVT_ACTIVATE, &StudioFrame::onFrameActivate, this);
    Bind(wxEVT_TIMER, &StudioFrame::onTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &StudioFrame::onClose, this);
    Bind(wxEVT_IDLE, &StudioFrame::onIdle, this);

    root_->Bind(wxEVT_SIZE, &StudioFrame::onRootSize, this);
}

void StudioFrame::fitToScreen() {
    // The smallest window shows every control, the status's lines and the microphone note's: the
    // list and the preview at their smallest, the texts wrapped.
    if (!microphoneText_.empty()) {
        microphoneNote_->SetLabel("\n");
        microphoneNote_->SetMinSize(wxSize(-1, microphoneNote_->GetBestSize().y));
    }
    status_->SetLabel("");
    microphoneNote_->SetLabel("");
    preview_->SetBitmap(previewBitmap(smallestPreviewSide));
    minClientSize_ = root_->GetSizer()->CalcMin();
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
}

StudioFrame::~StudioFrame() {
    if (build_.joinable()) build_.join();
}

// ---- the list ----

void StudioFrame::buildList() {
    const std::vector<pindle::data::Row>& rows = session_->rows();
    for (long i = 0; i < long(rows.size()); ++i) {
        const pindle::data::Row& row = rows[i];
        int image = -1;
        if (row.kind == pindle::data::Row::Word) {
            thumbs_[row.word] = image = images_.Add(onWhite(wxImage(), thumbSide));
            thumbsToCome_.push_back(i);
        }
        list_->InsertItem(i, label(row), image);
        refreshRow(i);
    }
}

// A row in the parent's voice stands out: bold, and marked.
// A row with an own file Pindle leaves out says so: the reason is beside it and in the list below.
void StudioFrame::refreshRow(long i) {
    const pindle::studio::Session& s = *session_;
    const bool leftOut = !s.findingsFor(i).empty();
    const wxString note = leftOut ? wxString::FromUTF8(" ⚠") : wxString();
    list_->SetItem(i, 1, (s.yourSound(i) ? wxString::FromUTF8("★ yours") : "default") + note);
    list_->SetItem(i, 2,
                   !s.hasPicture(i)   ? ""
                   : s.yourPicture(i) ? wxString::FromUTF8("★ yours")
                                      : "default");
    wxFont font = list_->GetFont();
    if (s.yourSound(i)) font.MakeBold();
    list_->SetItemFont(i, font);
}

void StudioFrame::showFindings() {
    // Each line as the build says it, after the folder it is about.
    wxString text;
    for (const pindle::studio::Session::Finding& f : session_->findings())
        text += wxString::FromUTF8(pindle::pack::ownPath(f.kind) + "/" +
                                   pindle::data::escaped(f.line) + "\n");
    if (text.empty()) text = "None: Pindle uses every file in your own folder.";
    findings_->ChangeValue(text.Strip(wxString::trailing));
    const std::string removed = session_->own().removedFolder();
    const wxString where =
        wxString::FromUTF8("What you replace is kept in " + pindle::data::escaped(removed));
    removed_->SetLabelText(where);
    removed_->SetToolTip(where);
    openRemoved_->Enable(pindle::data::exists(removed));
}

void StudioFrame::refreshWord(const std::string& word) {
    const std::vector<pindle::data::Row>& rows = session_->rows();
    for (long i = 0; i < long(rows.size()); ++i)
        if (rows[i].word == word) {
            refreshRow(i);
            if (rows[i].kind == pindle::data::Row::Word) {
                images_.Replace(thumbs_.at(word), thumbnail(i));
                std::erase(thumbsToCome_, i);
            }
        }
    list_->Refresh();
}

void StudioFrame::onIdle(wxIdleEvent& event) {
    event.Skip();
    if (!rowsShown_) return;
    if (previewToCome_) {
        showSelection();
    } else if (!thumbsToCome_.empty()) {
        const long i = thumbsToCome_.front();
        thumbsToCome_.pop_front();
        const pindle::data::Row& row = session_->rows()[i];
        images_.Replace(thumbs_.at(row.word), thumbnail(i));
        list_->RefreshItem(i);
    }
    if (!thumbsToCome_.empty()) event.RequestMore();
}

wxBitmap StudioFrame::thumbnail(long row) {
    return onWhite(pictureOf(session_->pictureFile(row).value_or(""), thumbSide), thumbSide);
}

wxImage StudioFrame::pictureOf(const std::string& path, int side) {
    // A default set that is not there was said once, at the start.
    if (!pindle::data::exists(path)) return {};
    try {
        return imageOf(pindle::convert::readInput(path, pindle::convert::maxPictureBytes), side,
                       decoder_);
    } catch (const std::exception& e) {
        // Once per file: the thumbnail and each preview of the row would say it again.
        if (unreadable_.insert(path).second)
            std::fprintf(stderr, "pindle-studio: %s: %s\n", pindle::data::escaped(path).c_str(),
                         pindle::data::escaped(e.what()).c_str());
        return {};
    }
}

long StudioFrame::rowAt(const wxPoint& point) const {
    int flags = 0;
    return list_->HitTest(point, flags);
}

void StudioFrame::show() {
    const pindle::studio::Session& s = *session_;
    using pindle::studio::Control;
    const std::pair<wxButton*, Control> buttons[] = {
        {play_, Control::Play},
        {record_, Control::Record},
        {next_, Control::Next},
        {defaultSound_, Control::DefaultSound},
        {choosePicture_, Control::ChoosePicture},
        {defaultPicture_, Control::DefaultPicture},
        {keepPicture_, Control::KeepPicture},
        {discardPicture_, Control::DiscardPicture},
        {apply_, Control::Apply},
        {startPindle_, Control::StartPindle},
        {askAgain_, Control::AskAgain},
    };
    for (const auto& [button, control] : buttons) button->Enable(s.enabled(control));
    if (const wxString hold = wxString::FromUTF8(s.keyboardHold()); hold != keyboardHoldText_) {
        keyboardHoldText_ = hold;
        wrapHold();
        keyboardHold_->Show(!hold.empty());
        askAgain_->Show(!hold.empty());
        root_->Layout();
    }
    const wxString record = s.recording() ? "Stop (space)" : "&Record (space)";
    if (record_->GetLabel() != record) record_->SetLabel(record);
    standing_->SetLabel(s.standing());
    if (!s.recording()) meter_->show(-100, false);
    if (s.status() != shownStatus_) {
        shownStatus_ = s.status();
        if (s.failed())
            std::fprintf(stderr, "pindle-studio: %s\n",
                         pindle::data::escaped(shownStatus_).c_str());
        say(shownStatus_);
    }
}

void StudioFrame::showSelection() {
    const long i = session_->selected();
    if (i < 0) return;
    const pindle::data::Row& row = session_->rows()[i];
    reading_->SetLabel("say: " + row.say);
    aboutText_ =
        wxString::FromUTF8(pindle::data::escaped(session_->about(i), pindle::data::Newlines::Keep));
    wrap(about_, aboutText_);
    if (session_->offeredRow() == i)
        showPreview(offered_);
    else if (const std::optional<std::string> picture = session_->pictureFile(i)) {
        // The first row's, at the start, waits for the window with the thumbnails (onIdle).
        previewToCome_ = !rowsShown_;
        showPreview(previewToCome_ ? wxImage() : pictureOf(*picture, previewSide));
    } else
        showPreview(wxImage(), false);
    fitLayout(true);
}

void StudioFrame::say(const std::string& status) {
    statusText_ = wxString::FromUTF8(pindle::data::escaped(status));
    const int before = status_->GetBestSize().y;
    wrap(status_, statusText_);
    fitLayout(status_->GetBestSize().y != before);
}

void StudioFrame::showPreview(const wxImage& picture, bool box) {
    previewPicture_ = picture;
    previewBox_ = box;
    preview_->SetBitmap(previewBitmap(preview_->GetBitmap().GetHeight()));
}

// A row without a picture shows none: a clear square keeps its place, so nothing moves.
wxBitmap StudioFrame::previewBitmap(int side) const {
    if (previewBox_) return onWhite(previewPicture_, side);
    wxImage clear(side, side);
    clear.InitAlpha();
    std::fill_n(clear.GetAlpha(), side * side, 0);
    return wxBitmap(clear);
}

void StudioFrame::wrap(wxStaticText* text, const wxString& label) {
    // As text, not as a label: an "&" in a file's name stays visible.
    text->SetLabelText(label);
    if (wrapWidth_ > 0) text->Wrap(wrapWidth_);
}

void StudioFrame::wrapHold() {
    keyboardHold_->SetLabelText(keyboardHoldText_);
    // Beside its button.
    if (wrapWidth_ > 0) keyboardHold_->Wrap(std::max(wrapWidth_ - askAgain_->GetSize().x - 6, 100));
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
        wrap(about_, aboutText_);
        wrapHold();
        relayout = true;
    }
    const int side = preview_->GetBitmap().GetHeight();
    const int spare = size.y - status_->GetContainingSizer()->CalcMin().y;
    const int fitting = std::clamp(side + spare, smallestPreviewSide, previewSide);
    if (fitting != side) preview_->SetBitmap(previewBitmap(fitting));
    if (relayout || fitting != side) root_->Layout();
    // The least height is measured here, the preview at its smallest: the controls are only
    // their real size once the window shows, and the texts' lines depend on the width. The
    // least width stays the one measured without the texts, which wrap to whatever is left.
    const wxSize least(minClientSize_.x,
                       root_->GetSizer()->CalcMin().y - (fitting - smallestPreviewSide));
    if (GetMinClientSize() != least) SetMinClientSize(least);
}

void StudioFrame::fail(const std::string& status) {
    session_->fail(status);
    show();
}

bool StudioFrame::settlePicture() {
    const std::optional<std::string> question = session_->pictureQuestion();
    if (!question) return true;
    PictureQuestion ask(this, *question, offered_);
    const int answer = ask.ShowModal();
    const std::optional<long> row = session_->offeredRow();
    if (answer == wxID_YES)
        session_->keepPicture();
    else if (answer == wxID_NO)
        session_->discardPicture();
    else
        return false;  // closed unanswered: still on offer
    if (row) refreshWord(session_->rows()[*row].word);
    return true;
}

void StudioFrame::onSelect(wxListEvent& event) {
    session_->select(event.GetIndex());
    show();
    showSelection();
    // A row answers a click (or Next) with what it plays now, so the parent hears what a take
    // would replace.
    play();
    if (session_->offeredRow() && session_->offeredRow() != event.GetIndex()) {
        // After this event: a dialog inside the list's own selection handling leaves the list
        // with the mouse grabbed.
        CallAfter([this] {
            settlePicture();
            show();
            showSelection();
        });
    }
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
    const long i = session_->selected();
    if (i < 0 || !session_->enabled(pindle::studio::Control::Play)) return;
    try {
        if (stream_) stream_->stop();
        stream_.reset();
        // A sound server that restarted took the device with it: this sound plays on the new one.
        if (const std::string lost = output_ ? output_->reopenIfLost() : ""; !lost.empty())
            fail(lost);
        stream_ = std::make_unique<pindle::audio::Stream>(session_->soundFile(i));
        stream_->start();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void StudioFrame::onRecord(wxCommandEvent&) { toggleRecording(); }

void StudioFrame::toggleRecording() {
    if (session_->recording())
        endRecording();
    else
        startRecording();
}

void StudioFrame::startRecording() {
    if (!session_->record(pindle::audio::Microphone::rate)) {
        show();
        return;
    }
    if (stream_) stream_->stop();
    try {
        microphone_.emplace();
    } catch (const std::exception& e) {
        session_->stopFailed(e.what());
        show();
        return;
    }
    microphone_->listen(true);
    timer_.Start(listenMs);
    show();
}

void StudioFrame::onTimer(wxTimerEvent&) {
    if (!session_->recording() || !microphone_) return;
    const std::vector<float> got = microphone_->take();
    const bool ended = session_->hear(got);
    if (!got.empty()) meter_->show(session_->level(), session_->clipped());
    if (ended) endRecording();
}

void StudioFrame::endRecording() {
    timer_.Stop();
    if (microphone_) microphone_->listen(false);
    microphone_.reset();
    const long i = session_->recordingRow();
    session_->stop(level_.get());
    if (i >= 0) refreshRow(i);
    show();
    showSelection();
}

void StudioFrame::onNext(wxCommandEvent&) {
    const long i = session_->selected();
    if (!session_->enabled(pindle::studio::Control::Next)) return;
    list_->SetItemState(i + 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(i + 1);
}

void StudioFrame::onDefaultSound(wxCommandEvent&) {
    session_->defaultSound();
    refreshRow(session_->selected());
    show();
    showSelection();
}

// ---- pictures ----

void StudioFrame::onChoosePicture(wxCommandEvent&) {
    const long i = session_->selected();
    if (const std::string why = session_->whyNot(pindle::studio::Control::ChoosePicture);
        !why.empty()) {
        session_->say(why);
        show();
        return;
    }
    wxFileDialog dialog(this, "Choose a picture for " + session_->rows()[i].word, "", "",
                        "Pictures|" + pindle::convert::wildcard(pindle::convert::FileKind::Picture),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // In the file system's bytes: a name that is not UTF-8 does not survive ToStdString.
    offerPicture(i, std::string(dialog.GetPath().fn_str()));
}

void StudioFrame::offerPicture(long i, const std::string& file) {
    // A picture dropped on another row while one is on offer: that one is settled first.
    if (session_->offeredRow() && session_->offeredRow() != i && !settlePicture()) {
        show();
        return;
    }
    // The same gate as the button: during a take or Apply nothing is taken, and it says why.
    if (const std::string why = session_->whyNot(pindle::studio::Control::ChoosePicture, i);
        !why.empty()) {
        session_->say(why);
        show();
        return;
    }
    const std::string name = file.substr(file.rfind('/') + 1);
    // What the build would refuse is refused here too, before it is decoded.
    if (!pindle::convert::accepts(pindle::convert::FileKind::Picture, name)) {
        session_->fail(name + ": " +
                       pindle::convert::notRead(pindle::convert::FileKind::Picture, name));
        show();
        return;
    }
    try {
        wxBusyCursor busy;
        pindle::convert::Picture picture = pindle::convert::convertPicture(
            pindle::convert::readInput(file, pindle::convert::maxPictureBytes), &decoder_);
        const wxImage shown = imageOf(picture.jpeg, previewSide, decoder_);
        if (session_->offerPicture(i, std::move(picture.jpeg))) {
            offered_ = shown;
            list_->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            if (!picture.warning.empty())
                session_->say(name + ": " + picture.warning + ". " + session_->status());
        }
    } catch (const std::exception& e) {
        session_->fail(name + ": " + e.what());
    }
    show();
    showSelection();
}

void StudioFrame::onKeepPicture(wxCommandEvent&) {
    const std::optional<long> row = session_->offeredRow();
    if (!row) return;
    session_->keepPicture();
    refreshWord(session_->rows()[*row].word);
    show();
    showSelection();
}

void StudioFrame::onDiscardPicture(wxCommandEvent&) {
    session_->discardPicture();
    show();
    showSelection();
}

void StudioFrame::onDefaultPicture(wxCommandEvent&) {
    const long i = session_->selected();
    if (i < 0) return;
    session_->defaultPicture();
    refreshWord(session_->rows()[i].word);
    show();
    showSelection();
}

// ---- applying ----

void StudioFrame::onApply(wxCommandEvent&) { apply(false); }

void StudioFrame::onStartPindle(wxCommandEvent&) {
    // The button is disabled then; a second click already queued is refused here.
    if (const std::string why = session_->whyNot(pindle::studio::Control::StartPindle);
        !why.empty()) {
        session_->say(why);
        show();
        return;
    }
    apply(true);
}

bool StudioFrame::apply(bool thenStart) {
    if (!session_->applying() && !session_->recording() && !settlePicture()) return false;
    if (!session_->startApply()) {
        show();
        return false;
    }
    if (build_.joinable()) build_.join();
    progress_->SetValue(0);
    show();
    build_ = std::thread([this, thenStart, defaults = places_.defaults, data = places_.data] {
        std::string error, report;
        try {
            report = pindle::pack::buildDataFolder(
                defaults, data, [this](double fraction, const std::string& step) {
                    CallAfter([this, fraction, step] {
                        progress_->SetValue(int(fraction * 100));
                        session_->applyProgress(step);
                        show();
                    });
                });
        } catch (const std::exception& e) {
            error = e.what();
        }
        CallAfter([this, error, report, thenStart] {
            session_->applyDone(error, report);
            for (long i = 0; i < long(session_->rows().size()); ++i) refreshRow(i);
            showFindings();
            showSelection();
            progress_->SetValue(error.empty() ? 100 : 0);
            show();
            if (closeAfterApply_) {
                // Closing waited for the data files; with an error the window stays, saying it.
                closeAfterApply_ = false;
                if (error.empty()) Close();
                return;
            }
            if (!error.empty()) return;
            startPindle_->SetFocus();
            if (thenStart) startPindle();
        });
    });
    return true;
}

void StudioFrame::startPindle() {
    if (places_.pindle.empty()) {
        fail("cannot find Pindle beside Pindle Studio: install Pindle again");
        show();
        return;
    }
    wxExecuteEnv env;
    env.cwd = places_.data;
    wxGetEnvMap(&env.env);
    const wxString program = places_.pindle;
    const wxChar* argv[] = {program.wc_str(), nullptr};
    auto* run = new PindleRun([this](int status) {
        session_->pindleEnded(status);
        show();
    });
    if (wxExecute(argv, wxEXEC_ASYNC, run, &env) <= 0) {
        delete run;  // never started, so never told of an end
        fail("cannot start " + places_.pindle);
    } else {
        session_->pindleStarted();
    }
    show();
}

void StudioFrame::onAskAgain(wxCommandEvent&) {
    session_->askAgain();
    show();
}

void StudioFrame::onFrameActivate(wxActivateEvent& event) {
    event.Skip();
    // A dialog of Studio's own (the picture question) takes the focus and gives it back: nothing
    // is read again while one is up or a take is recorded.
    if (!event.GetActive() || !session_ || session_->recording() || session_->applying()) return;
    session_->reread();
    for (long i = 0; i < long(session_->rows().size()); ++i) refreshRow(i);
    showFindings();
    showSelection();
}

void StudioFrame::onOpenRemoved(wxCommandEvent&) {
    // The desktop's file manager, started and left to run: Studio never waits for it.
    const std::string removed = session_->own().removedFolder();
    if (!pindle::data::exists(removed) || !wxLaunchDefaultApplication(wxString::FromUTF8(removed)))
        fail("cannot open " + removed + " with the file manager; it holds what you replaced");
}

void StudioFrame::onClose(wxCloseEvent& event) {
    // A take being recorded is ended as if it had stopped by itself: what was said is kept.
    if (session_->recording()) endRecording();
    if (event.CanVeto()) {
        if (session_->applying()) {
            // Closed when the data files are made: a half-made build is no use to anyone.
            closeAfterApply_ = true;
            event.Veto();
            return;
        }
        if (!settlePicture()) {
            event.Veto();
            return;
        }
        show();
        if (const std::optional<std::string> question = session_->closeQuestion()) {
            wxMessageDialog ask(this, *question, *question, wxYES_NO | wxCANCEL | wxICON_QUESTION);
            ask.SetYesNoCancelLabels("&Apply and close", "Close &without applying", "Cancel");
            const int answer = ask.ShowModal();
            if (answer == wxID_YES) {
                closeAfterApply_ = apply(false);
                event.Veto();
                return;
            }
            if (answer != wxID_NO) {
                event.Veto();
                return;
            }
        }
    }
    timer_.Stop();
    previewToCome_ = false;
    thumbsToCome_.clear();
    if (build_.joinable()) build_.join();
    event.Skip();
}
