#include "studio/session.h"

#include <cmath>
#include <cstdio>

#include "convert/convert.h"

namespace studio {

namespace {

// The microphone's samples are floats in [-1, 1]; this close to the end is clipping.
constexpr float fullScale = 0.999f;

}  // namespace

Session::Session(const std::string& dataFolder, bool microphone, bool speaker)
    : own_(dataFolder),
      rows_(vantor::catalogue()),
      yourSounds_(rows_.size()),
      yourPictures_(rows_.size()),
      microphone_(microphone),
      speaker_(speaker) {
    for (long i = 0; i < long(rows_.size()); ++i) count(i);
    say(microphone_ ? "Select a row, press Record (or the space bar) and say what it shows. "
                      "Apply makes Pindle use your own sounds and pictures."
                    : "Select a row to hear it, or choose a picture for a word. Apply "
                      "makes Pindle use your own sounds and pictures.");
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
    const vantor::Row& r = rows_[size_t(i)];
    yourSounds_[size_t(i)] = own_.soundFile(r.name).has_value();
    yourPictures_[size_t(i)] = !r.word.empty() && own_.pictureFile(r.word).has_value();
}

std::string Session::standing() const {
    size_t voices = 0, pictures = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        voices += yourSounds_[i];
        // Each word's picture once: its letter's row shows the same one.
        pictures += rows_[i].kind == vantor::Row::Word && yourPictures_[i];
    }
    return std::to_string(voices) + " of " + std::to_string(rows_.size()) + " in your voice, " +
           std::to_string(pictures) + " of " + std::to_string(vantor::pictureWords().size()) +
           " pictures yours";
}

const vantor::Row* Session::row() const {
    return selected_ < 0 ? nullptr : &rows_[size_t(selected_)];
}

bool Session::enabled(Control control) const {
    const vantor::Row* r = row();
    const bool busy = recording() || applying_;
    switch (control) {
        case Control::Play:
            return r && speaker_ && !recording();
        case Control::Record:
            return r && microphone_ && !applying_;
        case Control::Next:
            return r && !recording() && selected_ + 1 < long(rows_.size());
        case Control::DefaultSound:
            return r && !busy && yourSound(selected_);
        case Control::ChoosePicture:
            return r && !busy && !offer_ && !r->word.empty();
        case Control::DefaultPicture:
            return r && !busy && !offer_ && yourPicture(selected_);
        case Control::KeepPicture:
        case Control::DiscardPicture:
            return offer_ && !applying_;
        case Control::Apply:
        case Control::StartPindle:
            return !busy;
    }
    return false;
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
    if (!microphone_ || !row()) return false;
    if (applying_) {
        say("Not recording: " + wait());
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
    const vantor::Row& r = rows_[size_t(recordingRow_)];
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
        const pindle_convert::Sound sound = pindle_convert::convertSamples(take, rate_, lufs);
        own_.keepSound(r.name, sound.ogg);
        changed_ = true;
        count(i);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", sound.seconds);
        say("Kept your \"" + r.say + "\" (" + seconds +
            " s). Play it, record it again, or press Next.");
        if (clipped_) status_ += " It was too loud in places: stand a little further away.";
    } catch (const pindle_convert::Rejected& e) {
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
    if (rows_[size_t(i)].word.empty()) {
        say("Only letters and their words have pictures.");
        return false;
    }
    if (applying_) {
        say("Not taken: " + wait());
        return false;
    }
    if (offer_ && offer_->row != i) {
        say(*pictureQuestion());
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
    const vantor::Row& r = *row();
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
    if (applying_) {
        say(wait());
        return false;
    }
    if (recording()) {
        say("Not applied: a take is being recorded. Apply when it is kept.");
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

void Session::applyDone(const std::string& error) {
    applying_ = false;
    if (!error.empty()) {
        fail(error);
        return;
    }
    changed_ = false;
    say("Ready: Pindle will use your own sounds and pictures. Start Pindle to try them.");
}

std::optional<std::string> Session::closeQuestion() const {
    if (!changed_) return std::nullopt;
    return "Apply your changes before closing?";
}

}  // namespace studio
