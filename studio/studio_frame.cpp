#include "studio_frame.h"

#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>

#include "data/escape.h"
#include "data/text.h"
#include "picture_question.h"
#include "shown_picture.h"

namespace {

using pindle::data::tr;
using pindle::studio::Control;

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
    ID_EscapeHeld,
    ID_Language,
    ID_FocusLanguage,
    ID_Status,
};

// Each button and the session's control it shows.
constexpr std::pair<int, Control> controls[] = {
    {ID_Play, Control::Play},
    {ID_Record, Control::Record},
    {ID_Next, Control::Next},
    {ID_DefaultSound, Control::DefaultSound},
    {ID_ChoosePicture, Control::ChoosePicture},
    {ID_DefaultPicture, Control::DefaultPicture},
    {ID_KeepPicture, Control::KeepPicture},
    {ID_DiscardPicture, Control::DiscardPicture},
    {ID_Apply, Control::Apply},
    {ID_StartPindle, Control::StartPindle},
    {ID_OpenRemoved, Control::OpenRemoved},
    {ID_AskAgain, Control::AskAgain},
};

wxString utf8(const std::string& text) { return wxString::FromUTF8(text); }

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

}  // namespace

StudioFrame::StudioFrame(const pindle::studio::Places& places)
    : wxFrame(nullptr, wxID_ANY, utf8(tr("Pindle Studio"))), places_(places), timer_(this) {
    const bool microphone = openAudio();  // and the speaker, before the session asks for it
    session_.emplace(places_, microphone, output_.has_value(),
                     pindle::studio::GnomeShortcuts::forThisDesktop(), &std::cerr);
    // Measured once per default set and kept; a take waits for it only on the very first start.
    // Started after the audio is open: SDL's first start may fork (D-Bus looking for a session
    // bus), and a child forked while another thread holds the allocator's lock can hang in it
    // before it execs, and the audio's start with it.
    session_->measureDefaultLevel();

    root_ = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(makeRowList(), 0, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    makeSoundControls(right);
    makePictureControls(right);
    makeApplyControls(right);
    columns->Add(right, 1, wxEXPAND);
    root_->SetSizer(columns);
    if (!microphone) {
        // Nothing on the window speaks of recording then: there is no way to.
        record_->Hide();
        meter_->Hide();
        microphoneText_ = utf8(session_->microphoneNote());
    }

    // The first row is selected before the list can answer it with a sound.
    list_->selectRow(session_->selected());
    showTexts();
    showFindings();
    showSelection();
    list_->SetFocus();
    bindEvents();
    fitToScreen();
    Centre();
}

// The rows, and what the build leaves out of them: the window's left column.
wxSizer* StudioFrame::makeRowList() {
    list_ = new RowList(root_, *session_,
                        [this](long row, const std::string& file) { offerPicture(row, file); });
    auto* left = new wxBoxSizer(wxVERTICAL);
    standing_ = new wxStaticText(root_, wxID_ANY, "");
    left->Add(standing_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    left->Add(list_, 1, wxEXPAND | wxALL, 8);
    // What the build leaves out, in its words: read-only text, reached with Tab like the rest.
    left->Add(new wxStaticText(root_, wxID_ANY, utf8(tr("Files Pindle leaves out:"))), 0,
              wxLEFT | wxRIGHT, 8);
    findings_ = new wxTextCtrl(root_, wxID_ANY, "", wxDefaultPosition, wxSize(420, -1),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    findings_->SetMinSize(wxSize(420, 5 * findings_->GetCharHeight() + 12));
    left->Add(findings_, 0, wxEXPAND | wxALL, 8);
    return left;
}

// A button for `control`, with the label the session gives it now.
static wxButton* button(wxWindow* parent, int id, const pindle::studio::Session& session,
                        Control control) {
    return new wxButton(parent, id, utf8(session.label(control)));
}

// The selected row, its sound and its take.
void StudioFrame::makeSoundControls(wxSizer* right) {
    reading_ = new wxStaticText(root_, wxID_ANY, "");
    wxFont big = reading_->GetFont();
    big.SetPointSize(36);
    big.MakeBold();
    reading_->SetFont(big);
    right->Add(reading_, 0, wxALL, 8);
    about_ = new wxStaticText(root_, wxID_ANY, "");
    right->Add(about_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    record_ = button(root_, ID_Record, *session_, Control::Record);
    for (wxButton* b : {button(root_, ID_Play, *session_, Control::Play), record_,
                        button(root_, ID_Next, *session_, Control::Next),
                        button(root_, ID_DefaultSound, *session_, Control::DefaultSound)})
        soundButtons->Add(b, 0, wxRIGHT, 6);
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
    for (wxButton* b : {button(root_, ID_ChoosePicture, *session_, Control::ChoosePicture),
                        button(root_, ID_DefaultPicture, *session_, Control::DefaultPicture),
                        button(root_, ID_KeepPicture, *session_, Control::KeepPicture),
                        button(root_, ID_DiscardPicture, *session_, Control::DiscardPicture)})
        pictureButtons->Add(b, 0, wxRIGHT, 6);
    right->Add(pictureButtons, 0, wxALL, 8);

    // Where replaced takes and pictures go, said, and one press from the file manager.
    auto* removedRow = new wxBoxSizer(wxHORIZONTAL);
    // A long path is cut in its middle: the button opens the folder whatever it is called.
    removed_ = new wxStaticText(root_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    removed_->SetMinSize(wxSize(120, -1));
    removedRow->Add(removed_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    removedRow->Add(button(root_, ID_OpenRemoved, *session_, Control::OpenRemoved), 0,
                    wxALIGN_CENTER_VERTICAL);
    right->Add(removedRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
}

// The parent's choice for Pindle, Apply and Start Pindle, and the status.
void StudioFrame::makeApplyControls(wxSizer* right) {
    right->AddStretchSpacer();
    // A choice for Pindle itself, kept in the data folder the moment it is made; Pindle reads it
    // as it starts.
    auto* escapeHeld = new wxCheckBox(
        root_, ID_EscapeHeld, utf8(tr("Escape ends Pindle only when held for two seconds")));
    escapeHeld->SetValue(session_->escapeHeld());
    escapeHeld->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        session_->chooseEscapeHeld(event.IsChecked());
    });
    right->Add(escapeHeld, 0, wxLEFT | wxRIGHT, 8);
    // The language Pindle speaks: a new choice is applied at once.
    auto* languageRow = new wxBoxSizer(wxHORIZONTAL);
    languageRow->Add(new wxStaticText(root_, wxID_ANY, utf8(session_->label(Control::Language))), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    language_ = new wxChoice(root_, ID_Language);
    showLanguages();
    language_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        const auto choices = session_->languageChoices();
        const int at = event.GetSelection();
        if (at < 0 || at >= int(choices.size())) return;
        if (session_->chooseLanguage(choices[size_t(at)].first)) {
            list_->refreshAll();
            list_->refreshPictures();
            showSelection();
            apply(false);
        }
        showLanguages();
    });
    languageRow->Add(language_, 0, wxALIGN_CENTER_VERTICAL);
    // Its label names an access key as a button's does: Alt and that letter go to the chooser.
    const wxString label = utf8(session_->label(Control::Language));
    if (const int amp = label.Find('&'); amp != wxNOT_FOUND && size_t(amp) + 1 < label.size()) {
        wxAcceleratorEntry key(wxACCEL_ALT, int(wxToupper(label[size_t(amp) + 1])),
                               ID_FocusLanguage);
        SetAcceleratorTable(wxAcceleratorTable(1, &key));
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { language_->SetFocus(); }, ID_FocusLanguage);
    }
    right->Add(languageRow, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // GNOME's question, where GNOME asks it: hidden elsewhere.
    auto* holdRow = new wxBoxSizer(wxHORIZONTAL);
    keyboardHold_ = new wxStaticText(root_, wxID_ANY, "");
    askAgain_ = button(root_, ID_AskAgain, *session_, Control::AskAgain);
    holdRow->Add(keyboardHold_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    holdRow->Add(askAgain_, 0, wxALIGN_CENTER_VERTICAL);
    keyboardHold_->Hide();
    askAgain_->Hide();
    right->Add(holdRow, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    auto* applyRow = new wxBoxSizer(wxHORIZONTAL);
    startPindle_ = button(root_, ID_StartPindle, *session_, Control::StartPindle);
    progress_ = new wxGauge(root_, wxID_ANY, 100, wxDefaultPosition, wxSize(200, 16));
    applyRow->Add(button(root_, ID_Apply, *session_, Control::Apply), 0, wxRIGHT, 6);
    applyRow->Add(startPindle_, 0, wxRIGHT, 6);
    applyRow->Add(progress_, 0, wxALIGN_CENTER_VERTICAL);
    right->Add(applyRow, 0, wxALL, 8);
    status_ = new wxStaticText(root_, ID_Status, "");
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
    try {
        // Opened once to see that there is one; each take opens it again.
        pindle::audio::Microphone probe;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pindle-studio: %s\n", pindle::data::escaped(e.what()).c_str());
        return false;
    }
    return true;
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
    for (const auto& [id, control] : controls)
        Bind(wxEVT_UPDATE_UI, &StudioFrame::onUpdateControl, this, id);
    Bind(wxEVT_UPDATE_UI, &StudioFrame::onUpdateControl, this, ID_EscapeHeld);
    Bind(wxEVT_UPDATE_UI, &StudioFrame::onUpdateControl, this, ID_Language);
    Bind(wxEVT_UPDATE_UI, &StudioFrame::onUpdateControl, this, ID_Status);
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
    if (session_) session_->waitForBuild();
}

// ---- what the window shows ----

// The one place where the controls follow the session.
void StudioFrame::onUpdateControl(wxUpdateUIEvent& event) {
    if (event.GetId() == ID_Status) {
        showTexts();
        return;
    }
    if (event.GetId() == ID_EscapeHeld) {
        event.Check(session_->escapeHeld());
        return;
    }
    if (event.GetId() == ID_Language) {
        event.Enable(session_->enabled(Control::Language));
        return;
    }
    for (const auto& [id, control] : controls)
        if (id == event.GetId()) {
            event.Enable(session_->enabled(control));
            event.SetText(utf8(session_->label(control)));
        }
}

void StudioFrame::showTexts() {
    const pindle::studio::Session& s = *session_;
    if (const wxString hold = utf8(s.keyboardHold()); hold != keyboardHoldText_) {
        keyboardHoldText_ = hold;
        wrapHold();
        keyboardHold_->Show(!hold.empty());
        askAgain_->Show(!hold.empty());
        root_->Layout();
    }
    if (const wxString standing = utf8(s.standing()); standing_->GetLabel() != standing)
        standing_->SetLabel(standing);
    if (!s.recording()) meter_->show(-100, false);
    if (s.status() != shownStatus_) {
        shownStatus_ = s.status();
        statusText_ = utf8(pindle::data::escaped(shownStatus_));
        const int before = status_->GetBestSize().y;
        wrap(status_, statusText_);
        fitLayout(status_->GetBestSize().y != before);
    }
}

void StudioFrame::showLanguages() {
    const auto choices = session_->languageChoices();
    language_->Clear();
    for (const auto& [code, name] : choices) {
        language_->Append(utf8(name));
        if (code == session_->languageChoice()) language_->SetSelection(language_->GetCount() - 1);
    }
}

void StudioFrame::showFindings() {
    findings_->ChangeValue(utf8(session_->findingsText()));
    const wxString where = utf8(session_->removedNote());
    removed_->SetLabelText(where);
    removed_->SetToolTip(where);
}

void StudioFrame::showSelection() {
    const long i = session_->selected();
    if (i < 0) return;
    reading_->SetLabelText(utf8(session_->reading(i)));
    aboutText_ = utf8(pindle::data::escaped(session_->about(i), pindle::data::Newlines::Keep));
    wrap(about_, aboutText_);
    if (session_->offeredRow() == i)
        showPreview(offered_);
    else if (session_->hasPicture(i)) {
        // The first row's, at the start, waits for the window with the thumbnails (onIdle).
        previewToCome_ = !list_->shown();
        showPreview(previewToCome_ ? wxImage() : pictureOf(i, previewSide));
    } else
        showPreview(wxImage(), false);
    fitLayout(true);
}

wxImage StudioFrame::pictureOf(long row, int side) {
    return imageOf(session_->pictures().read(session_->pictureFile(row).value_or(""), side));
}

void StudioFrame::onIdle(wxIdleEvent& event) {
    event.Skip();
    if (!list_->shown()) return;
    if (previewToCome_)
        showSelection();
    else if (list_->decodeNextThumbnail())
        event.RequestMore();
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
    if (row) list_->refreshWord(session_->rows()[size_t(*row)].word);
    return true;
}

void StudioFrame::onSelect(wxListEvent& event) {
    session_->select(event.GetIndex());
    showSelection();
    // A row answers a click (or Next) with what it plays now, so the parent hears what a take
    // would replace.
    play();
    if (session_->offeredRow() && session_->offeredRow() != event.GetIndex()) {
        // After this event: a dialog inside the list's own selection handling leaves the list
        // with the mouse grabbed.
        CallAfter([this] {
            settlePicture();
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
    if (i < 0 || !session_->enabled(Control::Play)) return;
    try {
        if (stream_) stream_->stop();
        stream_.reset();
        // A sound server that restarted took the device with it: this sound plays on the new one.
        if (const std::string lost = output_ ? output_->reopenIfLost() : ""; !lost.empty())
            session_->fail(lost);
        stream_ = std::make_unique<pindle::audio::Stream>(session_->soundFile(i));
        stream_->start();
    } catch (const std::exception& e) {
        session_->fail(e.what());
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
    if (!session_->record(pindle::audio::Microphone::rate)) return;
    if (stream_) stream_->stop();
    try {
        microphone_.emplace();
    } catch (const std::exception& e) {
        session_->stopFailed(e.what());
        return;
    }
    microphone_->listen(true);
    timer_.Start(listenMs);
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
    session_->stop();
    if (i >= 0) list_->refreshRow(i);
    showSelection();
}

void StudioFrame::onNext(wxCommandEvent&) {
    const long i = session_->selected();
    if (!session_->enabled(Control::Next)) return;
    list_->selectRow(i + 1);
    list_->EnsureVisible(i + 1);
}

void StudioFrame::onDefaultSound(wxCommandEvent&) {
    session_->defaultSound();
    list_->refreshRow(session_->selected());
    showSelection();
}

// ---- pictures ----

void StudioFrame::onChoosePicture(wxCommandEvent&) {
    const long i = session_->selected();
    if (const std::string why = session_->whyNot(Control::ChoosePicture); !why.empty()) {
        session_->say(why);
        return;
    }
    wxFileDialog dialog(this, utf8(session_->chooseTitle()), "", "",
                        utf8(tr("Pictures")) + "|" + pindle::studio::pictureWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // In the file system's bytes: a name that is not UTF-8 does not survive ToStdString.
    offerPicture(i, std::string(dialog.GetPath().fn_str()));
}

void StudioFrame::offerPicture(long i, const std::string& file) {
    // A picture dropped on another row while one is on offer: that one is settled first.
    if (session_->offeredRow() && session_->offeredRow() != i && !settlePicture()) return;
    {
        wxBusyCursor busy;
        if (!session_->offerPictureFile(i, file, previewSide)) return;
    }
    offered_ = imageOf(session_->offeredPixels());
    list_->selectRow(i);
    showSelection();
    // Keys typed while the picture was read wait in the queue ahead of the next idle time: the
    // buttons must offer the picture before they are reached, not after.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void StudioFrame::onKeepPicture(wxCommandEvent&) {
    const std::optional<long> row = session_->offeredRow();
    if (!row) return;
    session_->keepPicture();
    list_->refreshWord(session_->rows()[size_t(*row)].word);
    showSelection();
}

void StudioFrame::onDiscardPicture(wxCommandEvent&) {
    session_->discardPicture();
    showSelection();
}

void StudioFrame::onDefaultPicture(wxCommandEvent&) {
    const long i = session_->selected();
    if (i < 0) return;
    session_->defaultPicture();
    list_->refreshWord(session_->rows()[size_t(i)].word);
    showSelection();
}

// ---- applying ----

void StudioFrame::onApply(wxCommandEvent&) { apply(false); }

void StudioFrame::onStartPindle(wxCommandEvent&) {
    // The button is disabled then; a second click already queued is refused here.
    if (const std::string why = session_->whyNot(Control::StartPindle); !why.empty()) {
        session_->say(why);
        return;
    }
    apply(true);
}

bool StudioFrame::apply(bool thenStart) {
    if (!session_->applying() && !session_->recording() && !settlePicture()) return false;
    if (!session_->startApply()) return false;
    progress_->SetValue(0);
    session_->build(
        [this](double fraction, const std::string& step) {
            CallAfter([this, fraction, step] {
                progress_->SetValue(int(fraction * 100));
                session_->applyProgress(step);
            });
        },
        [this, thenStart](const pindle::studio::Built& built) {
            CallAfter([this, built, thenStart] {
                session_->applyDone(built);
                list_->refreshAll();
                showFindings();
                showSelection();
                progress_->SetValue(built.error.empty() ? 100 : 0);
                if (closeAfterApply_) {
                    // Closing waited for the data files; with an error the window stays, saying
                    // it.
                    closeAfterApply_ = false;
                    if (built.error.empty()) Close();
                    return;
                }
                if (!built.error.empty()) return;
                startPindle_->SetFocus();
                if (thenStart) startPindle();
            });
        });
    return true;
}

void StudioFrame::startPindle() {
    const std::optional<std::string> pindle = session_->pindleToStart();
    if (!pindle) return;
    wxExecuteEnv env;
    env.cwd = places_.data;
    wxGetEnvMap(&env.env);
    const wxString program = *pindle;
    const wxChar* argv[] = {program.wc_str(), nullptr};
    auto* run = new PindleRun([this](int status) { session_->pindleEnded(status); });
    if (wxExecute(argv, wxEXEC_ASYNC, run, &env) <= 0) {
        delete run;  // never started, so never told of an end
        session_->pindleNotStarted();
    } else {
        session_->pindleStarted();
    }
}

void StudioFrame::onAskAgain(wxCommandEvent&) { session_->askAgain(); }

void StudioFrame::onFrameActivate(wxActivateEvent& event) {
    event.Skip();
    // A dialog of Studio's own (the picture question) takes the focus and gives it back: nothing
    // is read again while one is up or a take is recorded.
    if (!event.GetActive() || !session_ || session_->recording() || session_->applying()) return;
    session_->reread();
    list_->refreshAll();
    showFindings();
    showSelection();
}

void StudioFrame::onOpenRemoved(wxCommandEvent&) {
    // The desktop's file manager, started and left to run: Studio never waits for it.
    if (!session_->enabled(Control::OpenRemoved) ||
        !wxLaunchDefaultApplication(utf8(session_->own().removedFolder())))
        session_->removedNotOpened();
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
        if (const std::optional<std::string> question = session_->closeQuestion()) {
            wxMessageDialog ask(this, utf8(*question), utf8(*question),
                                wxYES_NO | wxCANCEL | wxICON_QUESTION);
            ask.SetYesNoCancelLabels(utf8(tr("&Apply and close")),
                                     utf8(tr("Close &without applying")), utf8(tr("Cancel")));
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
    list_->stopThumbnails();
    session_->waitForBuild();
    event.Skip();
}
