// Everything Pindle Studio's window shows, without the window: the selected row, the take being
// recorded, the picture on offer, the running Apply, the parent's choices for Pindle, which
// controls can be used, what they and every text say. The window only shows it, and asks the
// parent the questions it names.
#pragma once

#include <time.h>

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "data/catalogue.h"
#include "data/language.h"
#include "studio/choices.h"
#include "studio/gnome_shortcuts.h"
#include "studio/listening.h"
#include "studio/own_folder.h"
#include "studio/pictures.h"
#include "studio/places.h"

namespace pindle::studio {

enum class Control {
    Play,
    Record,  // also Stop while a take is recorded
    Next,
    DefaultSound,
    ChoosePicture,
    DefaultPicture,
    KeepPicture,
    DiscardPicture,
    Apply,
    StartPindle,
    AskAgain,     // GNOME forgets the answer to its question, and asks at Pindle's next start
    OpenRemoved,  // the folder where replaced files are kept, in the desktop's file manager
    Language,     // the language chooser: a new choice is applied at once
};

// What Apply's build said: `error` is empty when the data files were made.
struct Built {
    std::string error;
    std::string report;
};

class Session {
  public:
    // `places`: the default set and the data folder. `microphone`, `speaker`: whether the
    // computer has them; without a microphone nothing the session says mentions recording.
    // `gnome`: where GNOME asks whether Pindle may hold the keyboard, its permission store.
    // `errors`: where every failure is printed too, as it happens (none: silent). The first row
    // is selected; a settings file or a default set in trouble is the first status.
    Session(const Places& places, bool microphone, bool speaker,
            std::optional<GnomeShortcuts> gnome = GnomeShortcuts::forThisDesktop(),
            std::ostream* errors = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the own folder (a parent may have dropped files into it meanwhile), the last build's
    // report and GNOME's answer again: done when the window comes to the front.
    void reread();

    const std::vector<data::Row>& rows() const { return rows_; }
    const OwnFolder& own() const { return own_; }
    // The thumbnails, the preview and the picture on offer.
    Pictures& pictures() { return pictures_; }

    // Why `control`'s action cannot be done now, for the selected row or `row` (a picture dropped
    // on one), in the words the window says; empty when it can. Every action passes here.
    std::string whyNot(Control control, long row = -1) const;
    bool enabled(Control control) const { return whyNot(control).empty(); }
    // What the control says now, with its access key after "&": "&Record (space)", "Stop
    // (space)".
    std::string label(Control control) const;
    // The last action's message, or a hint; UTF-8, may name files (show it escaped).
    const std::string& status() const { return status_; }
    // The status is an error, to be printed too.
    bool failed() const { return failed_; }
    // Said by the window for what happened outside the session (a picture that cannot be read).
    void say(const std::string& message);
    void fail(const std::string& message);

    // Where the parent stands: "37 of 103 in your voice, 5 of 26 pictures yours".
    std::string standing() const;
    // Why nothing speaks of recording, where there is no microphone; else empty.
    std::string microphoneNote() const;
    // The files Pindle leaves out, one a line after the folder it is in, escaped; or that there
    // are none.
    std::string findingsText() const;
    // Where what the parent replaces is kept, escaped.
    std::string removedNote() const;
    // The failure of the file manager to open it.
    void removedNotOpened();
    bool yourSound(long row) const { return yourSounds_.at(size_t(row)); }
    bool yourPicture(long row) const { return yourPictures_.at(size_t(row)); }
    // What the row's picture is: none for digits and keys.
    bool hasPicture(long row) const { return !rows_.at(size_t(row)).word.empty(); }

    // ---- what a row plays and shows now ----
    // The file the row plays: the parent's own sound for it, else the default voice.
    std::string soundFile(long row) const;
    // The file of the row's picture: the parent's own, else the default set's; none for digits
    // and keys. A picture on offer for the row is shown in its place (`offeredRow`).
    std::optional<std::string> pictureFile(long row) const;
    // What the row is, whose voice it plays in, and why the build leaves out any own file of it.
    std::string about(long row) const;
    // The row's words in the list, its sound's and its picture's column: "★ yours", "default"
    // (and "⚠" where the build leaves out an own file of it).
    std::string rowLabel(long row) const;
    std::string soundMark(long row) const;
    std::string pictureMark(long row) const;
    // Above the controls: "say: B".
    std::string reading(long row) const;

    long selected() const { return selected_; }
    // Clears the last message. A picture on offer for another row stays on offer: the window
    // asks `pictureQuestion` next.
    void select(long row);

    // ---- the take ----
    // Starts one for the selected row, of samples at `rate`; false, with the reason as the
    // status, when it cannot.
    bool record(int rate);
    bool recording() const { return listening_.has_value(); }
    long recordingRow() const { return recordingRow_; }
    // The microphone's samples since the last call. True when the take has ended by itself.
    bool hear(const std::vector<float>& samples);
    double level() const { return listening_ ? listening_->level() : -100; }
    // A sample of this take reached full scale.
    bool clipped() const { return clipped_; }
    // Ends the take, and keeps it at `lufs` when a voice was heard.
    void stop(double lufs);
    // The same at the default voices' loudness (`measureDefaultLevel`, waited for if need be).
    void stop();
    // Starts measuring the default voices' loudness on a thread of its own (kept per default
    // set: only the very first start takes long).
    void measureDefaultLevel();
    // The microphone failed: the take ends with `reason` and nothing is kept.
    void stopFailed(const std::string& reason);

    // ---- pictures ----
    // The file chooser's title for the selected row: "Choose a picture for dog".
    std::string chooseTitle() const;
    // A picture file chosen or dropped for `row`: refused by its name where the build would
    // refuse it, converted as the build converts it, and put on offer with its preview fitting
    // `side` (`offeredPixels`); false, with the reason, when refused.
    bool offerPictureFile(long row, const std::string& file, int side);
    const Pixels& offeredPixels() const { return offeredPixels_; }
    // A picture converted for `row`, shown but not yet kept; false, with the reason, when refused.
    bool offerPicture(long row, std::string jpeg);
    std::optional<long> offeredRow() const;
    // "Keep the picture for dog?" while one is on offer.
    std::optional<std::string> pictureQuestion() const;
    void keepPicture();
    void discardPicture();
    void defaultSound();
    void defaultPicture();

    // ---- what the build leaves out ----
    struct Finding {
        pack::OwnKind kind;
        std::string line;                 // "A.wav: names are lower case; rename it a.wav"
        std::optional<std::string> name;  // the key or word it is for, when known
        bool refused = false;             // the build's report refused it: that file is left out
    };
    // Every own file the build ignores or refused, with the reason and the fix in the build's
    // words (UTF-8, not escaped): as at the start, or as the last Apply found them.
    const std::vector<Finding>& findings() const { return findings_; }
    // The findings about the row's own sound and picture.
    std::vector<std::string> findingsFor(long row) const;

    // ---- GNOME's question ----
    // Whether GNOME lets Pindle hold the keyboard, in the words the window shows; empty where
    // GNOME does not ask (X11, other desktops).
    std::string keyboardHold() const;
    // Control::AskAgain's action: GNOME forgets the answer for Pindle alone.
    void askAgain();

    // ---- the parent's choices for Pindle (the data folder's settings) ----
    bool escapeHeld() const { return choices_.escapeHeld(); }
    // Kept at once; when it cannot be, the choice stays as it was and the status says why.
    void chooseEscapeHeld(bool held);

    // ---- the language ----
    // The languages the default set holds (English first).
    const std::vector<data::Language>& languages() const { return choices_.languages(); }
    // The one Pindle speaks: the parent's choice, else the desktop's.
    const data::Language& language() const { return choices_.language(); }
    // The chooser's entries (Choices::languageChoices) and the parent's choice ("" for the
    // desktop's language).
    std::vector<std::pair<std::string, std::string>> languageChoices() const {
        return choices_.languageChoices();
    }
    const std::string& languageChoice() const { return choices_.languageChoice(); }
    // Keeps `code` ("" for the desktop's language) in the settings, for Apply to make the data
    // files in it (the window applies at once); false, with the reason, when it cannot.
    bool chooseLanguage(const std::string& code);
    // The row's word in the language Pindle speaks ("apfel" for apple's rows in German); empty
    // for digits and keys.
    std::string shownWord(long row) const;
    // The same as said above the controls and in the list: "ice cream" in English.
    std::string spokenWord(long row) const;

    // ---- applying ----
    // False, with the reason, while a take is recorded, a picture is on offer or Apply runs.
    bool startApply();
    // Once startApply has granted it: makes the data files on a thread of the session's own.
    // `progress(fraction, step)` and `done` are called on that thread; the window hands them to
    // its own, to applyProgress and applyDone.
    void build(std::function<void(double, const std::string&)> progress,
               std::function<void(const Built&)> done);
    // Waits for the build's thread, if any.
    void waitForBuild();
    bool applying() const { return applying_; }
    void applyProgress(const std::string& step);
    // `error` is empty when the data files were made; `report` is what the build said.
    void applyDone(const std::string& error, const std::string& report = "");
    void applyDone(const Built& built) { applyDone(built.error, built.report); }
    // Pindle to start: its program, or none, with the reason, where it is not there.
    std::optional<std::string> pindleToStart();
    // Pindle started from Studio, or not (the program could not be run), and its end with the
    // process's exit status.
    void pindleStarted();
    void pindleNotStarted();
    void pindleEnded(int exitStatus);
    // Changes to the own folder since the last Apply finished.
    bool changed() const { return changed_; }
    // "Apply your changes before closing?" while there are changes not applied.
    std::optional<std::string> closeQuestion() const;

  private:
    const data::Row* row() const;
    void count(long row);
    std::string wait() const;
    std::string offered() const;
    // Reads the own folder again, judged by `report`: its ignored files, and those the build
    // refused. `madeAt`: when the report was written; a file changed since is not judged by it.
    void find(const std::string& report, std::optional<timespec> madeAt);
    // The last build's report as it is kept in the data folder, for `find`.
    void findFromLastReport();

    std::string defaults_;
    std::string data_;
    std::string pindle_;
    std::ostream* errors_;
    OwnFolder own_;
    Pictures pictures_;
    Choices choices_;
    std::optional<GnomeShortcuts> gnome_;
    GnomeShortcuts::Answer gnomeAnswer_ = GnomeShortcuts::Answer::Unknown;
    std::vector<data::Row> rows_;
    std::vector<bool> yourSounds_, yourPictures_;
    bool microphone_, speaker_;
    std::string status_;
    bool failed_ = false;
    long selected_ = -1;

    std::optional<Listening> listening_;
    std::vector<float> take_;
    long recordingRow_ = -1;
    int rate_ = 0;
    bool clipped_ = false;

    struct Offer {
        long row;
        std::string jpeg;
    };
    std::optional<Offer> offer_;
    Pixels offeredPixels_;

    // The own folder read in the chosen language, with what the build leaves out of it.
    void followLanguage();
    // Lines a library wrote for a terminal ("Pindle: …"), printed as Studio's; the first is the
    // status too when `status`.
    void relay(const std::string& said, bool status);

    std::map<std::string, std::string> letterOf_;  // an English picture word's letter
    std::shared_future<double> level_;             // the default voices' loudness
    std::thread build_;

    bool applying_ = false;
    bool progress_ = false;  // the status shows the build's progress
    bool changed_ = false;
    bool pindleRuns_ = false;  // started from Studio, not yet ended
    std::vector<Finding> findings_;
};

}  // namespace pindle::studio
