// The parent's choices for Pindle, kept in the data folder's settings file: whether Escape ends
// Pindle only when held, and the language Pindle speaks (one the default set holds, or the
// desktop's). Each change is written at once, the file's other choices kept as they are.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/language.h"

namespace pindle::studio {

class Choices {
  public:
    // Reads the settings file and the default set's languages. What is wrong with them is in
    // `said`: lines for a terminal ("Pindle: …"), the settings file's first.
    Choices(const std::string& defaults, const std::string& data);

    const std::string& said() const { return said_; }

    bool escapeHeld() const { return escapeHeld_; }
    // Both throw with the reason when the file cannot be written; the choice stays as it was.
    void chooseEscapeHeld(bool held);
    void chooseLanguage(const std::string& code);

    // The languages the default set holds (English first), and the one Pindle speaks: the
    // parent's choice, else the desktop's.
    const std::vector<data::Language>& languages() const { return languages_; }
    const data::Language& language() const;
    // A code, or "" for the desktop's.
    const std::string& languageChoice() const { return languageChoice_; }
    // The chooser's entries, code and what it shows: "" first, the desktop's language ("The
    // desktop's language (Deutsch)"), then each language by its own name ("Français").
    std::vector<std::pair<std::string, std::string>> languageChoices() const;

  private:
    // The chosen language, from the settings as they are now.
    void readLanguage();
    // The languages' codes: "en, de, fr".
    std::string codes() const;

    std::string defaults_;
    std::string settings_;  // the file
    std::string said_;
    bool escapeHeld_ = false;
    std::vector<data::Language> languages_;
    std::string languageChoice_;
    std::string language_;  // the code of the one Pindle speaks
};

}  // namespace pindle::studio
