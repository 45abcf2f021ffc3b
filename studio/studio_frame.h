// Pindle Studio's one window: the list of everything Pindle says and shows, recording a take for
// the selected row, choosing its picture, and rebuilding the data folder.
#pragma once

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/microphone.h"
#include "convert/decoder_process.h"
#include "data/catalogue.h"
#include "level_meter.h"
#include "studio/places.h"
#include "studio/session.h"

class StudioFrame : public wxFrame {
  public:
    explicit StudioFrame(const pindle::studio::Places& places);
    ~StudioFrame() override;

    // A picture file dropped on the list, or chosen: shown as Pindle will show it, not yet kept.
    void offerPicture(long row, const std::string& file);
    long rowAt(const wxPoint& point) const;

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
    void buildList();
    void refreshRow(long row);
    void refreshWord(const std::string& word);
    // What the build leaves out, and where replaced files are kept.
    void showFindings();
    // Shows what the session says: the controls that can be used, the status, the counts.
    void show();
    void showSelection();
    // `status` is UTF-8 and may name files: shown and printed escaped.
    void say(const std::string& status);
    void fail(const std::string& status);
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
    wxBitmap thumbnail(long row);
    // The picture at `path` fitting a square of `side`; an empty image, and one line on the error
    // output, when it cannot be shown.
    wxImage pictureOf(const std::string& path, int side);

    pindle::studio::Places places_;
    std::optional<pindle::studio::Session> session_;
    std::shared_future<double> level_;  // the default voices' loudness

    std::optional<pindle::audio::AudioOutput> output_;
    std::unique_ptr<pindle::audio::Stream> stream_;
    // Open while the session records a take.
    std::optional<pindle::audio::Microphone> microphone_;
    wxTimer timer_;
    // Decodes the thumbnails and previews, and a chosen picture, on the window's thread.
    pindle::convert::Decoder decoder_;
    wxImage offered_;  // the picture on offer, as Pindle will show it

    std::thread build_;
    bool closeAfterApply_ = false;
    std::string shownStatus_;
    std::string settingsTrouble_;  // what reading the settings file said, for the status

    wxPanel* root_;
    wxListCtrl* list_;
    wxImageList images_;
    std::map<std::string, int> thumbs_;  // a word's picture in images_
    // Rows whose thumbnail is still blank, in the list's order: decoded one at a time while the
    // window is idle, so that it shows and answers before a folder of large photos is through.
    std::deque<long> thumbsToCome_;
    bool rowsShown_ = false;            // painted once
    bool previewToCome_ = false;        // the selected row's, blank until then
    std::set<std::string> unreadable_;  // pictures already reported
    wxStaticText* standing_;
    wxTextCtrl* findings_;
    wxStaticText* removed_;
    wxButton* openRemoved_;
    wxStaticText* reading_;
    wxStaticText* about_;
    wxButton* play_;
    wxButton* record_;
    wxButton* next_;
    wxButton* defaultSound_;
    LevelMeter* meter_;
    wxStaticBitmap* preview_;
    wxImage previewPicture_;  // drawn again when the window's size changes the preview's
    bool previewBox_ = true;  // false for rows without a picture
    wxButton* choosePicture_;
    wxButton* defaultPicture_;
    wxButton* keepPicture_;
    wxButton* discardPicture_;
    wxButton* apply_;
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
