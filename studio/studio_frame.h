// Pindle Studio's one window: the list of everything Pindle says and shows, recording a take for
// the selected row, choosing its picture, and rebuilding the data folder. It shows what its
// session says, and asks the parent the questions the session names.
#pragma once

#include <wx/wx.h>

#include <memory>
#include <optional>
#include <string>

#include "audio/audio.h"
#include "audio/microphone.h"
#include "level_meter.h"
#include "row_list.h"
#include "studio/places.h"
#include "studio/session.h"

class StudioFrame : public wxFrame {
  public:
    explicit StudioFrame(const pindle::studio::Places& places);
    ~StudioFrame() override;

    // A picture file dropped on the list, or chosen: shown as Pindle will show it, not yet kept.
    void offerPicture(long row, const std::string& file);

  private:
    // The window's parts, made in the constructor in this order.
    wxSizer* makeRowList();
    void makeSoundControls(wxSizer* right);
    void makePictureControls(wxSizer* right);
    void makeApplyControls(wxSizer* right);
    bool openAudio();
    void bindEvents();
    // The least size that shows every control, and a size that fits the screen it opens on.
    void fitToScreen();
    // What the build leaves out, and where replaced files are kept.
    void showFindings();
    // The languages to choose from, the parent's choice selected.
    void showLanguages();
    // Every control's state and label, and the texts, as the session says them now: asked
    // whenever the window is idle (wxEVT_UPDATE_UI).
    void onUpdateControl(wxUpdateUIEvent& event);
    void showTexts();
    void showSelection();
    void showPreview(const wxImage& picture, bool box = true);
    wxBitmap previewBitmap(int side) const;
    void wrap(wxStaticText* text, const wxString& label);
    void wrapHold();
    void fitLayout(bool relayout);
    void onRootSize(wxSizeEvent& event);
    // Asks "Keep the picture for dog?" while one is on offer; false when the parent did not
    // answer.
    bool settlePicture();

    void onSelect(wxListEvent& event);
    void onActivate(wxListEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onPlay(wxCommandEvent& event);
    void onRecord(wxCommandEvent& event);
    void onNext(wxCommandEvent& event);
    void onDefaultSound(wxCommandEvent& event);
    void onChoosePicture(wxCommandEvent& event);
    void onDefaultPicture(wxCommandEvent& event);
    void onKeepPicture(wxCommandEvent& event);
    void onDiscardPicture(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);
    void onStartPindle(wxCommandEvent& event);
    void onOpenRemoved(wxCommandEvent& event);
    void onAskAgain(wxCommandEvent& event);
    // The window came to the front: what changed in the own folder meanwhile is shown.
    void onFrameActivate(wxActivateEvent& event);
    void onTimer(wxTimerEvent& event);
    void onClose(wxCloseEvent& event);
    void onIdle(wxIdleEvent& event);

    void play();
    void toggleRecording();
    void startRecording();
    void endRecording();
    // False when the session refused it.
    bool apply(bool thenStart);
    void startPindle();
    // The row's picture fitting a square of `side`; empty when it cannot be shown.
    wxImage pictureOf(long row, int side);

    pindle::studio::Places places_;
    std::optional<pindle::studio::Session> session_;

    std::optional<pindle::audio::AudioOutput> output_;
    std::unique_ptr<pindle::audio::Stream> stream_;
    // Open while the session records a take.
    std::optional<pindle::audio::Microphone> microphone_;
    wxTimer timer_;
    wxImage offered_;  // the picture on offer, as Pindle will show it

    bool closeAfterApply_ = false;
    std::string shownStatus_;

    wxPanel* root_;
    RowList* list_;
    bool previewToCome_ = false;  // the selected row's, blank until the rows are shown
    wxStaticText* standing_;
    wxTextCtrl* findings_;
    wxStaticText* removed_;
    wxStaticText* reading_;
    wxStaticText* about_;
    wxButton* record_;
    LevelMeter* meter_;
    wxStaticBitmap* preview_;
    wxImage previewPicture_;  // drawn again when the window's size changes the preview's
    bool previewBox_ = true;  // false for rows without a picture
    wxChoice* language_;
    wxButton* startPindle_;
    wxStaticText* keyboardHold_;  // whether GNOME lets Pindle hold the keyboard
    wxButton* askAgain_;
    wxGauge* progress_;
    wxStaticText* status_;
    wxStaticText* microphoneNote_;
    // As said, before wrapping to the window's width.
    wxString statusText_, microphoneText_, aboutText_, keyboardHoldText_;
    int wrapWidth_ = 0;  // what they are wrapped to; 0: not yet
    wxSize fittedSize_;
    wxSize minClientSize_;  // every control and the texts' reserved lines, at their smallest
};
