#include "studio/choices.h"

#include <sstream>

#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"
#include "data/settings.h"
#include "data/text.h"

namespace pindle::studio {

namespace {

// The settings file with `change` made to what it holds now: its other choices stay.
template <typename Change>
void keep(const std::string& path, Change change) {
    std::ostringstream ignored;  // said when the choices were read
    data::Settings settings = data::readSettings(path, ignored);
    change(settings);
    data::writeSettings(path, settings);
}

}  // namespace

Choices::Choices(const std::string& defaults, const std::string& data)
    : defaults_(defaults), settings_(data::inFolder(data, data::layout::settingsFile)) {
    std::ostringstream said;
    escapeHeld_ = data::readSettings(settings_, said, data::SettingsReader::Studio).escapeHeld;
    languages_ = data::languagesIn(defaults_, said);
    said_ = said.str();
    readLanguage();
}

void Choices::readLanguage() {
    std::ostringstream ignored;
    const data::Settings settings = data::readSettings(settings_, ignored);
    languageChoice_ = settings.language;
    // The chosen language's own line sends the parent to Studio: here it says where to look.
    std::ostringstream chosenSaid;
    language_ = data::chosenLanguage(languages_, settings, settings_, chosenSaid).code;
    if (!chosenSaid.str().empty())
        said_ += "Pindle: " +
                 data::escaped(data::fill(
                     data::tr("{0}: Pindle has no language \"{1}\" (it has {2}), so it speaks "
                              "{3}; choose one under Language"),
                     {settings_, settings.language, codes(), language().name})) +
                 "\n";
}

std::string Choices::codes() const {
    std::string all;
    for (const data::Language& l : languages_) all += (all.empty() ? "" : ", ") + l.code;
    return all;
}

const data::Language& Choices::language() const {
    for (const data::Language& l : languages_)
        if (l.code == language_) return l;
    return languages_.front();  // English is always there
}

std::vector<std::pair<std::string, std::string>> Choices::languageChoices() const {
    const std::string desktop = data::desktopLanguage(languages_);
    std::string desktopName = desktop;
    for (const data::Language& l : languages_)
        if (l.code == desktop) desktopName = l.name;
    std::vector<std::pair<std::string, std::string>> choices = {
        {"", data::fill(data::tr("The desktop's language ({0})"), {desktopName})}};
    for (const data::Language& l : languages_) choices.emplace_back(l.code, l.name);
    return choices;
}

void Choices::chooseEscapeHeld(bool held) {
    keep(settings_, [&](data::Settings& s) { s.escapeHeld = held; });
    escapeHeld_ = held;
}

void Choices::chooseLanguage(const std::string& code) {
    keep(settings_, [&](data::Settings& s) { s.language = code; });
    readLanguage();
}

}  // namespace pindle::studio
