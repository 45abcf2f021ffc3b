#include "studio/session.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "convert/convert.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"

namespace pindle::studio {

namespace {

// The microphone's samples are floats in [-1, 1]; this close to the end is clipping.
constexpr float fullScale = 0.999f;

}  // namespace

Session::Session(const Places& places, bool microphone, bool speaker,
                 std::optional<GnomeShortcuts> gnome)
    : defaults_(places.defaults),
      data_(places.data),
      own_(places.data),
      gnome_(std::move(gnome)),
      rows_(data::catalogue()),
      yourSounds_(rows_.size()),
      yourPictures_(rows_.size()),
      microphone_(microphone),
      speaker_(speaker) {
    findFromLastReport();
    for (long i = 0; i < long(rows_.size()); ++i) count(i);
    if (gnome_) gnomeAnswer_ = gnome_->answer();
    say(microphone_ ? "Select a row, press Record (or the space bar) and say what it shows. "
                      "Apply makes Pindle use your own sounds and pictures."
                    : "Select a row to hear it, or choose a picture for a word. Apply "
                      "makes Pindle use your own sounds and pictures.");
}

void Session::findFromLastReport() {
    // What the last build refused still holds for a file not changed since.
    const std::string report = data::inFolder(data::inFolder(data_, data::layout::cacheFolder),
                                              data::layout::buildReportFile);
    std::string said;
    struct stat made;
    if (::stat(report.c_str(), &made) == 0) {
        try {
            said = data::readFile(report, data::limits::reportBytes);
        } catch (const std::exception&) {
            // none to read: the folder's own findings only
        }
    }
    find(said, said.empty() ? std::nullopt : std::optional<timespec>(made.st_mtim));
}

void Session::reread() {
    // While Apply runs the build reads the folder; its end reads it again.
    if (applying_) return;
    try {
        findFromLastReport();
    } catch (const std::exception& e) {
        fail(e.what());
    }
    for (long i = 0; i < long(rows_.size()); ++i) count(i);
    if (gnome_) gnomeAnswer_ = gnome_->answer();
}

std::string Session::keyboardHold() const {
    if (!gnome_) return "";
    switch (gnomeAnswer_) {
        case GnomeShortcuts::Answer::Allowed:
            return "GNOME lets Pindle hold the keyboard: Alt+F4, Alt+Tab and the Windows key stay "
                   "in Pindle.";
        case GnomeShortcuts::Answer::Denied:
            return "GNOME does not let Pindle hold the keyboard (its question \"Allow inhibiting "
                   "shortcuts\" was answered Deny): Alt+F4 closes Pindle and the Windows key opens "
                   "the overview. Ask again, then answer Allow with the mouse when Pindle starts.";
        case GnomeShortcuts::Answer::NotAsked:
            return "When Pindle next starts, GNOME asks \"Allow inhibiting shortcuts\": answer "
                   "Allow with the mouse (Escape there means Deny), so that the keys stay in "
                   "Pindle.";
        case GnomeShortcuts::Answer::Unknown:
            break;
    }
    return "Whether GNOME lets Pindle hold the keyboard is not known: its permission store did "
           "not answer.";
}

void Session::askAgain() {
    if (!enabled(Control::AskAgain)) return;
    try {
        gnome_->askAgain();
        gnomeAnswer_ = gnome_->answer();
        say("GNOME asks again when Pindle next starts: answer Allow with the mouse.");
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

std::string Session::soundFile(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    if (auto own = own_.soundFile(r.name)) return *own;
    return data::inFolder(data::inFolder(defaults_, data::layout::soundsFolder), r.name + ".ogg");
}

std::optional<std::string> Session::pictureFile(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    if (r.word.empty()) return std::nullopt;
    if (auto own = own_.pictureFile(r.word)) return *own;
    return data::inFolder(data::inFolder(defaults_, data::layout::picturesFolder), r.word + ".jpg");
}

std::string Session::about(long row) const {
    std::string about = data::whatItIs(rows_.at(size_t(row))) +
                        (yourSound(row) ? ", in your voice" : ", the default voice");
    for (const std::string& line : findingsFor(row)) about += "\nLeft out: " + line;
    return about;
}

void Session::say(const std::string& message) {
    status_ = message;
    progress_ = false;
    failed_ = false;
}

void Session::fail(const std::string& message) {
    say(message);
    failed_ = true;
}

void Session::count(long i) {
    const data::Row& r = rows_[size_t(i)];
    // A file the build refused is left out, not the parent's own in Pindle.
    yourSounds_[size_t(i)] = own_.soundFile(r.name).has_value();
    yourPictures_[size_t(i)] = !r.word.empty() && own_.pictureFile(r.word).has_value();
}

void Session::find(const std::string& report, std::optional<timespec> madeAt) {
    using pack::OwnKind;
    findings_.clear();
    own_.judge(pack::BuildReport(report, madeAt));
    for (OwnKind kind : {OwnKind::Sound, OwnKind::Picture})
        for (const pack::OwnEntry& e : own_.ignored(kind))
            findings_.push_back({kind, e.note, e.meant ? e.meant : e.name, e.refused});
}

std::vector<std::string> Session::findingsFor(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    std::vector<std::string> lines;
    for (const Finding& f : findings_)
        if (f.name && *f.name == (f.kind == pack::OwnKind::Sound ? r.name : r.word))
            lines.push_back(f.line);
    return lines;
}

std::string Session::standing() const {
    size_t voices = 0, pictures = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        voices += yourSounds_[i];
        // Each word's picture once: its letter's row shows the same one.
        pictures += rows_[i].kind == data::Row::Word && yourPictures_[i];
    }
    return std::to_string(voices) + " of " + std::to_string(rows_.size()) + " in your voice, " +
           std::to_string(pictures) + " of " + std::to_string(data::pictureWords().size()) +
           " pictures yours";
}

const data::Row* Session::row() const {
    return selected_ < 0 ? nullptr : &rows_[size_t(selected_)];
}

// The one gate every action passes, the window's buttons and a picture dropped on a row alike.
std::string Session::whyNot(Control control, long at) const {
    if (at < 0) at = selected_;
    const data::Row* r = at >= 0 && at < long(rows_.size()) ? &rows_[size_t(at)] : nullptr;
    const bool picture = control == Control::ChoosePicture || control == Control::DefaultPicture;
    if (control == Control::AskAgain) {
        if (!gnome_) return "Only GNOME on Wayland asks whether Pindle may hold the keyboard.";
        if (gnomeAnswer_ == GnomeShortcuts::Answer::NotAsked)
            return "GNOME asks already when Pindle next starts.";
        return "";
    }
    if (!r && control != Control::Apply && control != Control::StartPindle &&
        control != Control::KeepPicture && control != Control::DiscardPicture)
        return "Select a row first.";
    if (picture && r->word.empty()) return "Only letters and their words have pictures.";
    const char* notDone = "";
    switch (control) {
        case Control::Play:
            notDone = "Not played: ";
            break;
        case Control::Record:
            notDone = "Not recording: ";
            break;
        case Control::Next:
            notDone = "";
            break;
        case Control::DefaultSound:
        case Control::DefaultPicture:
            notDone = "Not changed: ";
            break;
        case Control::ChoosePicture:
            notDone = "Not taken: ";
            break;
        case Control::KeepPicture:
        case Control::DiscardPicture:
            notDone = "Not yet: ";
            break;
        case Control::Apply:
        case Control::StartPindle:
            notDone = "Not applied: ";
            break;
        case Control::AskAgain:
            break;
    }
    switch (control) {
        case Control::Play:
            if (!speaker_) return "No sound output found: Studio cannot play here.";
            if (recording()) return std::string(notDone) + "a take is being recorded.";
            return "";
        case Control::Record:
            // Without a microphone nothing speaks of recording: there is no way to.
            if (!microphone_) return "No microphone found.";
            if (applying_) return notDone + wait();
            return "";
        case Control::Next:
            if (recording()) return "A take is being recorded: stop it first.";
            if (at + 1 >= long(rows_.size())) return "This is the last row.";
            return "";
        case Control::KeepPicture:
        case Control::DiscardPicture:
            if (!offer_) return "No picture is on offer.";
            if (applying_) return notDone + wait();
            return "";
        default:
            break;
    }
    if (applying_) return control == Control::Apply ? wait() : notDone + wait();
    // One Pindle at a time: a second would open a second window.
    if (control == Control::StartPindle && pindleRuns_)
        return "Pindle is running already. Press Escape in it to end it.";
    if (recording())
        return std::string(notDone) + "a take is being recorded." +
               (control == Control::Apply || control == Control::StartPindle
                    ? " Apply when it is kept."
                    : " Try again when it is kept.");
    // Apply asks the question itself (startApply); a second picture waits for the first.
    if (offer_ && picture) return *pictureQuestion();
    if (control == Control::DefaultSound && !yourSound(at))
        return "\"" + r->say + "\" has the default voice already.";
    if (control == Control::DefaultPicture && !yourPicture(at))
        return r->word + " has the default picture already.";
    return "";
}

void Session::select(long i) {
    if (i < 0 || i >= long(rows_.size()) || i == selected_) return;
    selected_ = i;
    // "Listening…" stays while the take goes on.
    if (recording()) return;
    say("");
    if (offer_) say(offer_->row == i ? offered() : *pictureQuestion());
    // The build's progress is no message of an action: it goes on.
    if (applying_) {
        say("Making Pindle's data files…");
        progress_ = true;
    }
}

std::string Session::offered() const {
    return "This is how Pindle will show " + rows_[size_t(offer_->row)].word + ". Keep it?";
}

// ---- the take ----

std::string Session::wait() const {
    return "Pindle's data files are being made: wait until they are ready.";
}

bool Session::record(int rate) {
    if (recording()) return false;
    if (const std::string why = whyNot(Control::Record); !why.empty()) {
        say(why);
        return false;
    }
    recordingRow_ = selected_;
    rate_ = rate;
    listening_.emplace(rate);
    take_.clear();
    clipped_ = false;
    say("Listening… say \"" + row()->say + "\". It stops by itself when you stop speaking.");
    return true;
}

bool Session::hear(const std::vector<float>& samples) {
    if (!listening_) return false;
    take_.insert(take_.end(), samples.begin(), samples.end());
    for (float s : samples) clipped_ = clipped_ || std::fabs(s) >= fullScale;
    listening_->feed(samples);
    return listening_->state() == Listening::Done || listening_->state() == Listening::NothingHeard;
}

void Session::stop(double lufs) {
    if (!listening_) return;
    const bool heard =
        listening_->state() == Listening::Speaking || listening_->state() == Listening::Done;
    const data::Row& r = rows_[size_t(recordingRow_)];
    const long i = recordingRow_;
    listening_.reset();
    recordingRow_ = -1;
    std::vector<float> take = std::move(take_);
    take_.clear();
    if (!heard) {
        say("Nothing heard. Is the microphone on? Press Record to try again.");
        return;
    }
    try {
        const convert::Sound sound = convert::convertSamples(take, rate_, lufs);
        own_.keepSound(r.name, sound.ogg);
        changed_ = true;
        count(i);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", sound.seconds);
        say("Kept your \"" + r.say + "\" (" + seconds +
            " s). Play it, record it again, or press Next.");
        if (clipped_) status_ += " It was too loud in places: stand a little further away.";
    } catch (const convert::Rejected& e) {
        say(std::string("Not kept: ") + e.what() + ". Press Record to try again.");
    } catch (const std::exception& e) {
        fail(e.what());
        count(i);
    }
}

void Session::stopFailed(const std::string& reason) {
    listening_.reset();
    recordingRow_ = -1;
    take_.clear();
    fail(reason);
}

// ---- pictures ----

bool Session::offerPicture(long i, std::string jpeg) {
    if (i < 0 || i >= long(rows_.size())) return false;
    if (const std::string why = whyNot(Control::ChoosePicture, i); !why.empty()) {
        say(why);
        return false;
    }
    select(i);
    offer_ = Offer{i, std::move(jpeg)};
    say(offered());
    return true;
}

std::optional<long> Session::offeredRow() const {
    if (!offer_) return std::nullopt;
    return offer_->row;
}

std::optional<std::string> Session::pictureQuestion() const {
    if (!offer_) return std::nullopt;
    return "Keep the picture for " + rows_[size_t(offer_->row)].word + "?";
}

void Session::keepPicture() {
    if (!offer_ || applying_) return;
    const Offer offer = std::move(*offer_);
    offer_.reset();
    const std::string& word = rows_[size_t(offer.row)].word;
    try {
        own_.keepPicture(word, offer.jpeg);
        changed_ = true;
        say("Kept the picture for " + word + ".");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    for (long i = 0; i < long(rows_.size()); ++i)
        if (rows_[size_t(i)].word == word) count(i);
}

void Session::discardPicture() {
    if (!offer_) return;
    say("The picture for " + rows_[size_t(offer_->row)].word + " was not kept.");
    offer_.reset();
}

void Session::defaultSound() {
    if (!enabled(Control::DefaultSound)) return;
    const data::Row& r = *row();
    try {
        if (own_.removeSound(r.name)) {
            changed_ = true;
            say("\"" + r.say + "\" is the default voice again; yours is kept in " +
                own_.removedFolder() + ".");
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    count(selected_);
}

void Session::defaultPicture() {
    if (!enabled(Control::DefaultPicture)) return;
    const std::string word = row()->word;
    try {
        if (own_.removePicture(word)) {
            changed_ = true;
            say(word + " has the default picture again; yours is kept in " + own_.removedFolder() +
                ".");
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    for (long i = 0; i < long(rows_.size()); ++i)
        if (rows_[size_t(i)].word == word) count(i);
}

// ---- applying ----

bool Session::startApply() {
    if (const std::string why = whyNot(Control::Apply); !why.empty()) {
        say(why);
        return false;
    }
    if (offer_) {
        say(*pictureQuestion());
        return false;
    }
    applying_ = true;
    say("Making Pindle's data files…");
    progress_ = true;
    return true;
}

void Session::applyProgress(const std::string& step) {
    // A message saying why something was refused stays until the files are made.
    if (applying_ && progress_) status_ = "Making Pindle's data files: " + step + "…";
}

void Session::applyDone(const std::string& error, const std::string& report) {
    applying_ = false;
    try {
        find(report, std::nullopt);
    } catch (const std::exception&) {
        // said by the build, which read the same folder
    }
    for (long i = 0; i < long(rows_.size()); ++i) count(i);
    if (!error.empty()) {
        fail(error);
        return;
    }
    changed_ = false;
    if (findings_.empty()) {
        say("Ready: Pindle will use your own sounds and pictures. Start Pindle to try them.");
        return;
    }
    const size_t n = findings_.size();
    say("Ready, but Pindle leaves out " + std::to_string(n) + " of your files: see why under " +
        "\"Files Pindle leaves out\". Start Pindle to try the others.");
}

namespace {
constexpr const char* pindleRunning = "Pindle is running. Press Escape in it to come back.";
}

void Session::pindleStarted() {
    pindleRuns_ = true;
    say(pindleRunning);
}

void Session::pindleEnded(int exitStatus) {
    pindleRuns_ = false;
    // Only the word that it runs goes: a message said since stays.
    if (status_ != pindleRunning) return;
    if (exitStatus == 0)
        say("Pindle has ended. Record more, or start it again to try your changes.");
    else
        fail("Pindle stopped with an error (status " + std::to_string(exitStatus) +
             "); start it again, and if it stops again, run pindle in a terminal to read why.");
}

std::optional<std::string> Session::closeQuestion() const {
    if (!changed_) return std::nullopt;
    return "Apply your changes before closing?";
}

}  // namespace pindle::studio
