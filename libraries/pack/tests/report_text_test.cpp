// The build's report kept in English and shown in the parent's language, line by line, through
// the real German catalogue of this build tree: a reason inside a line, counts by the language's
// plural, and every line that is no sentence of the build left as it is.
#include "pack/report_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "data/text.h"

namespace {

// The desktop's language for one test, as LANG sets it; C again after it.
class InGerman : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "de_DE.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ASSERT_NE(pindle::data::startTranslations(pindle::data::localeFromBindir), "");
        if (std::string(std::setlocale(LC_MESSAGES, nullptr)) == "C")
            GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps test makes it)";
    }
    void TearDown() override {
        ::unsetenv("LANG");
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(InGerman, ShowsEachLineOfTheReportInTheLanguage) {
    const struct {
        const char* english;
        const char* shown;
    } cases[] = {
        {"own/sounds:", "own/sounds:"},
        {"  a.wav: the letter a", "  a.wav: der Buchstabe a"},
        {"  dog.jpg: the picture for d (dog)", "  dog.jpg: das Bild für d (dog)"},
        // A reason that holds "; " itself, inside a line that joins two sentences by one.
        {"  e.wav: ignored, it is 9.5 seconds long without its silence; a key's sound should "
         "last at most 5.0; cut it shorter",
         "  e.wav: ausgelassen, sie ist ohne die Stille 9.5 Sekunden lang; der Ton einer Taste "
         "sollte höchstens 5.0 dauern; kürzen Sie es"},
        {"  x: y.wav: Pindle never asks for a sound named x: y; Pindle Studio and the parents' "
         "guide list the names",
         "  x: y.wav: Pindle fragt nie nach einem Ton namens x: y; Pindle Studio und die "
         "Anleitung für Eltern nennen die Namen"},
        // Counts by the German plural, each part of the summary a sentence of its own.
        {"1 own sound and 0 own pictures (2 files ignored, see above); 102 sounds and 26 "
         "pictures from the default set",
         "1 eigener Ton und 0 eigene Bilder (2 Dateien ausgelassen, siehe oben); 102 Töne und 26 "
         "Bilder aus der Grundausstattung"},
        // Not the build's: as it is, however much it looks like one of its joins.
        {"cats and dogs.wav", "cats and dogs.wav"},
        {"a.wav: something else; and more", "a.wav: something else; and more"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pindle::pack::shownReport(c.english), c.shown);
    EXPECT_EQ(pindle::pack::shownReport("own/sounds:\n  a.wav: the letter a\n"),
              "own/sounds:\n  a.wav: der Buchstabe a\n");
}

}  // namespace
