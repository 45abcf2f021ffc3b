#include "studio/session.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "convert/convert.h"
#include "convert/formats.h"
#include "data/catalogue.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"
#include "data/settings.h"
#include "data/text.h"
#include "pack/build.h"

namespace pindle::studio {

namespace {

// The microphone's samples are floats in [-1, 1]; this close to the end is clipping.
constexpr float fullScale = 0.999f;

using data::fill;
using data::tr;
using data::trn;

}  // namespace

Session::Session(const Places& places, bool microphone, bool speaker,
                 std::optional<GnomeShortcuts> gnome, std::ostream* errors)
    : defaults_(places.defaults),
      data_(places.data),
      pindle_(places.pindle),
      errors_(errors),
      own_(places.data),
      pictures_(errors),
      choices_(places.defaults, places.data),
      gnome_(std::move(gnome)),
      rows_(data::catalogue()),
      yourSounds_(rows_.size()),
      yourPictures_(rows_.size()),
      microphone_(microphone),
      speaker_(speaker) {
    followLanguage();
    if (gnome_) gnomeAnswer_ = gnome_->answer();
    if (!rows_.empty()) selected_ = 0;
    say(microphone_ ? tr("Select a row, press Record (or the space bar) and say what it shows. "
                         "Apply makes Pindle use your own sounds and pictures.")
                    : tr("Select a row to hear it, or choose a picture for a word. Apply "
                         "makes Pindle use your own sounds and pictures."));
    for (const data::Row& r : rows_)
        if (r.kind == data::Row::Letter) letterOf_[r.word] = r.name;
    // What is wrong with the settings or the default set's languages is said where the parent
    // looks: the first line.
    relay(choices_.said(), true);
    if (!data::exists(data::inFolder(defaults_, data::layout::soundsFolder)))
        fail(fill(tr("cannot find Pindle's default set in {0} (no sounds/ there): start Pindle "
                     "Studio with --defaults FOLDER"),
                  {defaults_}));
}

Session::~Session() { waitForBuild(); }

void Session::followLanguage() {
    // Own files named by the chosen language's words answer in it, as the build reads them.
    try {
        own_.useLanguage(language().code == data::englishCode ? nullptr : &language());
    } catch (const std::exception& e) {
        fail(e.what());
    }
    findFromLastReport();
    for (long i = 0; i < long(rows_.size()); ++i) count(i);
}

void Session::relay(const std::string& said, bool status) {
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line); status = false) {
        if (line.starts_with("Pindle: ")) line.erase(0, 8);
        if (status)
            fail(line);
        else if (errors_)
            *errors_ << "pindle-studio: " << line << std::endl;  // escaped by the library
    }
}

bool Session::chooseLanguage(const std::string& code) {
    if (code == choices_.languageChoice()) return true;
    if (const std::string why = whyNot(Control::Language); !why.empty()) {
        say(why);
        return false;
    }
    try {
        choices_.chooseLanguage(code);
    } catch (const std::exception& e) {
        fail(fill(tr("cannot keep the choice: {0}"), {e.what()}));
        return false;
    }
    followLanguage();
    // The data files are made again in it: until then the change is not applied.
    changed_ = true;
    say(fill(tr("Pindle speaks {0} once its data files are made again."), {language().name}));
    return true;
}

std::string Session::shownWord(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    if (r.word.empty()) return "";
    const auto letter = letterOf_.find(r.word);
    if (letter == letterOf_.end()) return r.word;
    const auto word = language().words.find(letter->second);
    return word == language().words.end() ? r.word : word->second;
}

std::string Session::spokenWord(long row) const {
    // English says its words as the catalogue does ("ice cream"); a language of the default set
    // by its words.
    return language().code == data::englishCode ? rows_.at(size_t(row)).say : shownWord(row);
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
            return tr(
                "GNOME lets Pindle hold the keyboard: Alt+F4, Alt+Tab and the Windows key "
                "stay in Pindle.");
        case GnomeShortcuts::Answer::Denied:
            return tr(
                "GNOME does not let Pindle hold the keyboard (its question \"Allow "
                "inhibiting shortcuts\" was answered Deny): Alt+F4 closes Pindle and the "
                "Windows key opens the overview. Ask again, then answer Allow with the mouse "
                "when Pindle starts.");
        case GnomeShortcuts::Answer::NotAsked:
            return tr(
                "When Pindle next starts, GNOME asks \"Allow inhibiting shortcuts\": answer "
                "Allow with the mouse (Escape there means Deny), so that the keys stay in "
                "Pindle.");
        case GnomeShortcuts::Answer::Unknown:
            break;
    }
    return tr(
        "Whether GNOME lets Pindle hold the keyboard is not known: its permission store did "
        "not answer.");
}

void Session::askAgain() {
    if (!enabled(Control::AskAgain)) return;
    try {
        gnome_->askAgain();
        gnomeAnswer_ = gnome_->answer();
        say(tr("GNOME asks again when Pindle next starts: answer Allow with the mouse."));
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

std::string Session::soundFile(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    if (auto own = own_.soundFile(r.name)) return *own;
    return data::inFolder(data::inFolder(language().folder, data::layout::soundsFolder),
                          r.name + ".ogg");
}

std::optional<std::string> Session::pictureFile(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    if (r.word.empty()) return std::nullopt;
    if (auto own = own_.pictureFile(r.word)) return *own;
    return data::inFolder(data::inFolder(language().folder, data::layout::picturesFolder),
                          r.word + ".jpg");
}

std::string Session::about(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    // As the build's report says it, in the parent's language and with the chosen words.
    std::string what;
    switch (r.kind) {
        case data::Row::Letter:
            what = fill(tr(data::what::letter.one), {r.name});
            break;
        case data::Row::Word:
            what = fill(tr(data::what::word.one),
                        {shownWord(row), letterOf_.count(r.word) ? letterOf_.at(r.word) : ""});
            break;
        case data::Row::Digit:
            what = fill(tr(data::what::digit.one), {r.name});
            break;
        case data::Row::Key:
            what = fill(tr(data::what::key.one), {r.say});
            break;
    }
    std::string about =
        fill(yourSound(row) ? tr("{0}, in your voice") : tr("{0}, the default voice"), {what});
    for (const std::string& line : findingsFor(row))
        about += "\n" + fill(tr("Left out: {0}"), {line});
    return about;
}

std::string Session::rowLabel(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    // A word is indented under its letter.
    return r.kind == data::Row::Word ? "    " + spokenWord(row) : r.say;
}

std::string Session::soundMark(long row) const {
    const std::string mark = yourSound(row) ? tr("★ yours") : tr("default");
    return findingsFor(row).empty() ? mark : mark + " ⚠";
}

std::string Session::pictureMark(long row) const {
    if (!hasPicture(row)) return "";
    return yourPicture(row) ? tr("★ yours") : tr("default");
}

std::string Session::reading(long row) const {
    const data::Row& r = rows_.at(size_t(row));
    return fill(tr("say: {0}"), {r.kind == data::Row::Word ? spokenWord(row) : r.say});
}

std::string Session::microphoneNote() const {
    if (microphone_) return "";
    return tr(
        "No microphone found: plug one in and start Pindle Studio again to use your own "
        "voice. Everything else works without one.");
}

std::string Session::findingsText() const {
    // Each line as the build says it, after the folder it is about.
    std::string text;
    for (const Finding& f : findings_)
        text += (text.empty() ? "" : "\n") + pack::ownPath(f.kind) + "/" + data::escaped(f.line);
    if (text.empty()) return tr("None: Pindle uses every file in your own folder.");
    return text;
}

std::string Session::removedNote() const {
    return fill(tr("What you replace is kept in {0}"), {data::escaped(own_.removedFolder())});
}

void Session::removedNotOpened() {
    fail(fill(tr("cannot open {0} with the file manager; it holds what you replaced"),
              {own_.removedFolder()}));
}

std::string Session::label(Control control) const {
    switch (control) {
        case Control::Play:
            return tr("&Play");
        case Control::Record:
            return recording() ? tr("Stop (space)") : tr("&Record (space)");
        case Control::Next:
            return tr("&Next");
        case Control::DefaultSound:
            return tr("Use the &default sound");
        case Control::ChoosePicture:
            return tr("&Choose a picture…");
        case Control::DefaultPicture:
            return tr("Use the default pic&ture");
        case Control::KeepPicture:
            return tr("&Keep this picture");
        case Control::DiscardPicture:
            return tr("D&iscard this picture");
        case Control::Apply:
            return tr("&Apply");
        case Control::StartPindle:
            return tr("&Start Pindle");
        case Control::AskAgain:
            return tr("Ask a&gain");
        case Control::OpenRemoved:
            return tr("&Open that folder");
        case Control::Language:
            return tr("&Language:");
    }
    return "";
}

// Clears both flags as well, so a caller that wants one of them sets it after this call, as fail
// and startApply do.
void Session::say(const std::string& message) {
    status_ = message;
    progress_ = false;
    failed_ = false;
}

void Session::fail(const std::string& message) {
    say(message);
    failed_ = true;
    if (errors_) *errors_ << "pindle-studio: " << data::escaped(message) << std::endl;
}

// Asks the index in own_, not the disk, so it is right only once own_ has read the folder again.
// OwnFolder does that after each change it makes.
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
    // A picture is matched by word, so its finding shows on each row that has that word.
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
    return fill(tr("{0} of {1} in your voice, {2} of {3} pictures yours"),
                {std::to_string(voices), std::to_string(rows_.size()), std::to_string(pictures),
                 std::to_string(data::pictureWords().size())});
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
        if (!gnome_) return tr("Only GNOME on Wayland asks whether Pindle may hold the keyboard.");
        if (gnomeAnswer_ == GnomeShortcuts::Answer::NotAsked)
            return tr("GNOME asks already when Pindle next starts.");
        return "";
    }
    // A new language is applied at once.
    if (control == Control::Language) return whyNot(Control::Apply);
    if (control == Control::OpenRemoved)
        return data::exists(own_.removedFolder()) ? "" : tr("Nothing has been replaced yet.");
    if (!r && control != Control::Apply && control != Control::StartPindle &&
        control != Control::KeepPicture && control != Control::DiscardPicture)
        return tr("Select a row first.");
    if (picture && r->word.empty()) return tr("Only letters and their words have pictures.");
    // Why the action is not done, as one sentence per action: "Not recording: {0}".
    const char* notDone = "{0}";
    switch (control) {
        case Control::Play:
            notDone = tr("Not played: {0}");
            break;
        case Control::Record:
            notDone = tr("Not recording: {0}");
            break;
        case Control::DefaultSound:
        case Control::DefaultPicture:
            notDone = tr("Not changed: {0}");
            break;
        case Control::ChoosePicture:
            notDone = tr("Not taken: {0}");
            break;
        case Control::KeepPicture:
        case Control::DiscardPicture:
            notDone = tr("Not yet: {0}");
            break;
        case Control::Apply:
        case Control::StartPindle:
            notDone = tr("Not applied: {0}");
            break;
        default:
            break;
    }
    auto because = [&](const std::string& why) { return fill(notDone, {why}); };
    switch (control) {
        case Control::Play:
            if (!speaker_) return tr("No sound output found: Studio cannot play here.");
            if (recording()) return because(tr("a take is being recorded."));
            return "";
        case Control::Record:
            // Without a microphone nothing speaks of recording: there is no way to.
            if (!microphone_) return tr("No microphone found.");
            if (applying_) return because(wait());
            return "";
        case Control::Next:
            if (recording()) return tr("A take is being recorded: stop it first.");
            if (at + 1 >= long(rows_.size())) return tr("This is the last row.");
            return "";
        case Control::KeepPicture:
        case Control::DiscardPicture:
            if (!offer_) return tr("No picture is on offer.");
            if (applying_) return because(wait());
            return "";
        default:
            break;
    }
    if (applying_) return control == Control::Apply ? wait() : because(wait());
    // One Pindle at a time: a second would open a second window.
    if (control == Control::StartPindle && pindleRuns_)
        return tr("Pindle is running already. Press Escape in it to end it.");
    if (recording())
        return because(control == Control::Apply || control == Control::StartPindle
                           ? tr("a take is being recorded. Apply when it is kept.")
                           : tr("a take is being recorded. Try again when it is kept."));
    // Apply asks the question itself (startApply); a second picture waits for the first.
    if (offer_ && picture) return *pictureQuestion();
    if (control == Control::DefaultSound && !yourSound(at))
        return fill(tr("\"{0}\" has the default voice already."), {r->say});
    if (control == Control::DefaultPicture && !yourPicture(at))
        return fill(tr("{0} has the default picture already."), {shownWord(at)});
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
        say(tr("Making Pindle's data files…"));
        progress_ = true;
    }
}

std::string Session::offered() const {
    return fill(tr("This is how Pindle will show {0}. Keep it?"), {shownWord(offer_->row)});
}

// ---- the take ----

std::string Session::wait() const {
    return tr("Pindle's data files are being made: wait until they are ready.");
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
    say(fill(tr("Listening… say \"{0}\". It stops by itself when you stop speaking."),
             {row()->say}));
    return true;
}

// True tells the caller to call stop, either because the speech has ended or because none came.
// Without a running take the samples are dropped.
bool Session::hear(const std::vector<float>& samples) {
    if (!listening_) return false;
    take_.insert(take_.end(), samples.begin(), samples.end());
    // One sample at the limit, of either sign, marks the whole take.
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
        say(tr("Nothing heard. Is the microphone on? Press Record to try again."));
        return;
    }
    try {
        const convert::Sound sound = convert::convertSamples(take, rate_, lufs);
        own_.keepSound(r.name, sound.ogg);
        changed_ = true;
        count(i);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", sound.seconds);
        say(fill(clipped_ ? tr("Kept your \"{0}\" ({1} s). Play it, record it again, or press "
                               "Next. It was too loud in places: stand a little further away.")
                          : tr("Kept your \"{0}\" ({1} s). Play it, record it again, or press "
                               "Next."),
                 {r.say, seconds}));
    } catch (const convert::Rejected& e) {
        say(fill(tr("Not kept: {0}. Press Record to try again."), {e.what()}));
    } catch (const std::exception& e) {
        fail(e.what());
        count(i);
    }
}

void Session::stop() {
    if (!level_.valid()) measureDefaultLevel();
    stop(level_.get());
}

void Session::measureDefaultLevel() {
    if (level_.valid()) return;
    level_ = std::async(std::launch::async, [d = defaults_, data = data_] {
                 return pack::defaultSoundLevel(d, data);
             }).share();
}

void Session::stopFailed(const std::string& reason) {
    listening_.reset();
    recordingRow_ = -1;
    take_.clear();
    fail(reason);
}

// ---- pictures ----

std::string Session::chooseTitle() const {
    return fill(tr("Choose a picture for {0}"), {selected_ >= 0 ? shownWord(selected_) : ""});
}

bool Session::offerPictureFile(long i, const std::string& file, int side) {
    // The same gate as the button: during a take or Apply nothing is taken, and it says why.
    if (const std::string why = whyNot(Control::ChoosePicture, i); !why.empty()) {
        say(why);
        return false;
    }
    const std::string name = file.substr(file.rfind('/') + 1);
    // What the build would refuse is refused here too, before it is decoded.
    if (!convert::accepts(convert::FileKind::Picture, name)) {
        fail(fill(tr("{0}: {1}"), {name, convert::notRead(convert::FileKind::Picture, name)}));
        return false;
    }
    try {
        convert::Picture picture = pictures_.convert(file);
        Pixels shown = pictures_.decode(picture.jpeg, side);
        if (!offerPicture(i, std::move(picture.jpeg))) return false;
        offeredPixels_ = std::move(shown);
        if (!picture.warning.empty())
            say(fill(tr("{0}: {1}. {2}"), {name, picture.warning, status_}));
        return true;
    } catch (const std::exception& e) {
        fail(fill(tr("{0}: {1}"), {name, e.what()}));
        return false;
    }
}

bool Session::offerPicture(long i, std::string jpeg) {
    // Must come before whyNot, which would take a negative row for the selected one.
    if (i < 0 || i >= long(rows_.size())) return false;
    if (const std::string why = whyNot(Control::ChoosePicture, i); !why.empty()) {
        say(why);
        return false;
    }
    select(i);
    // Replaces no waiting offer: whyNot has refused a second picture above.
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
    return fill(tr("Keep the picture for {0}?"), {shownWord(offer_->row)});
}

void Session::keepPicture() {
    if (!offer_ || applying_) return;
    const Offer offer = std::move(*offer_);
    offer_.reset();
    const std::string& word = rows_[size_t(offer.row)].word;
    try {
        own_.keepPicture(word, offer.jpeg);
        changed_ = true;
        say(fill(tr("Kept the picture for {0}."), {shownWord(offer.row)}));
    } catch (const std::exception& e) {
        fail(e.what());
    }
    for (long i = 0; i < long(rows_.size()); ++i)
        if (rows_[size_t(i)].word == word) count(i);
}

void Session::discardPicture() {
    if (!offer_) return;
    say(fill(tr("The picture for {0} was not kept."), {shownWord(offer_->row)}));
    offer_.reset();
}

void Session::defaultSound() {
    if (!enabled(Control::DefaultSound)) return;
    const data::Row& r = *row();
    try {
        if (own_.removeSound(r.name)) {
            changed_ = true;
            say(fill(tr("\"{0}\" is the default voice again; yours is kept in {1}."),
                     {r.say, own_.removedFolder()}));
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
            say(fill(tr("{0} has the default picture again; yours is kept in {1}."),
                     {shownWord(selected_), own_.removedFolder()}));
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    for (long i = 0; i < long(rows_.size()); ++i)
        if (rows_[size_t(i)].word == word) count(i);
}

// ---- the parent's choices ----

void Session::chooseEscapeHeld(bool held) {
    try {
        choices_.chooseEscapeHeld(held);
    } catch (const std::exception& e) {
        fail(fill(tr("cannot keep the choice: {0}"), {e.what()}));
    }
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
    say(tr("Making Pindle's data files…"));
    progress_ = true;
    return true;
}

void Session::build(std::function<void(double, const std::string&)> progress,
                    std::function<void(const Built&)> done) {
    waitForBuild();
    build_ = std::thread([defaults = defaults_, data = data_, progress = std::move(progress),
                          done = std::move(done)] {
        Built built;
        try {
            built.report = pack::buildDataFolder(defaults, data, progress);
        } catch (const std::exception& e) {
            built.error = e.what();
        }
        done(built);
    });
}

void Session::waitForBuild() {
    if (build_.joinable()) build_.join();
}

void Session::applyProgress(const std::string& step) {
    // A message saying why something was refused stays until the files are made.
    if (applying_ && progress_) status_ = fill(tr("Making Pindle's data files: {0}…"), {step});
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
        say(tr("Ready: Pindle will use your own sounds and pictures. Start Pindle to try them."));
        return;
    }
    const size_t n = findings_.size();
    say(fill(trn("Ready, but Pindle leaves out {0} of your files: see why under \"Files Pindle "
                 "leaves out\". Start Pindle to try the others.",
                 "Ready, but Pindle leaves out {0} of your files: see why under \"Files Pindle "
                 "leaves out\". Start Pindle to try the others.",
                 n),
             {std::to_string(n)}));
}

namespace {
const char* pindleRunning() { return tr("Pindle is running. Press Escape in it to come back."); }
}  // namespace

std::optional<std::string> Session::pindleToStart() {
    if (pindle_.empty()) {
        fail(tr("cannot find Pindle beside Pindle Studio: install Pindle again"));
        return std::nullopt;
    }
    return pindle_;
}

void Session::pindleStarted() {
    pindleRuns_ = true;
    say(pindleRunning());
}

void Session::pindleNotStarted() { fail(fill(tr("cannot start {0}"), {pindle_})); }

void Session::pindleEnded(int exitStatus) {
    pindleRuns_ = false;
    // Only the word that it runs goes: a message said since stays.
    if (status_ != pindleRunning()) return;
    if (exitStatus == 0)
        say(tr("Pindle has ended. Record more, or start it again to try your changes."));
    else
        fail(fill(tr("Pindle stopped with an error (status {0}); start it again, and if it stops "
                     "again, run pindle in a terminal to read why."),
                  {std::to_string(exitStatus)}));
}

std::optional<std::string> Session::closeQuestion() const {
    if (!changed_) return std::nullopt;
    return tr("Apply your changes before closing?");
}

}  // namespace pindle::studio
