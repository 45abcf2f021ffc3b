#pragma once

#include "support/temp_dir.h"
#include "support/x11.h"

namespace pindle_test {

// Colours of the fixture pictures, and the tones of the three kinds of sound.
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr double kLetterHz = 440, kWordHz = 660, kOtherHz = 550;

// The fixture data every test of the program shares: sounds.dat and imgs.dat with a tone per
// sound name and a picture per word, and what they were made from.
struct SharedData {
    fs::path sounds;         // sounds.dat
    fs::path pictures;       // imgs.dat
    fs::path soundFolder;    // what sounds.dat was made from: NAME.ogg
    fs::path pictureFolder;  // what imgs.dat was made from: WORD.png or WORD.jpg
    fs::path letterTone, wordTone, otherTone;
};

// Makes it all in `dir`, which must exist and be empty.
SharedData makeSharedData(const fs::path& dir);

// The data of this test run: the folder in $PINDLE_E2E_DATA (made once by the CTest fixture
// pindle_e2e_data), or, when that is unset, made on first use in a folder of this process.
const SharedData& sharedData();

}  // namespace pindle_test
