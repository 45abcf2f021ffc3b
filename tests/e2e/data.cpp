// The shared fixture data. Letters speak a 440 Hz tone, picture words 660 Hz and every other sound
// 550 Hz, all equally loud, so the disk driver's output tells which kind played and how loud.
// Pictures: apple is 200x100, left half red and right half blue; butterfly 100x200, green and
// yellow; cow a 120x120 JPEG, yellow and blue; every other word a small green square.
#include "e2e/data.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "support/fixtures.h"
#include "support/pictures.h"

namespace pindle_test {

namespace {

SharedData layout(const fs::path& dir) {
    SharedData d;
    d.sounds = dir / "sounds.dat";
    d.pictures = dir / "imgs.dat";
    d.soundFolder = dir / "sounds";
    d.pictureFolder = dir / "pictures";
    d.letterTone = dir / "letter.ogg";
    d.wordTone = dir / "word.ogg";
    d.otherTone = dir / "other.ogg";
    return d;
}

struct Holder {
    std::unique_ptr<TempDir> own;
    SharedData data;
    Holder() {
        const char* made = std::getenv("PINDLE_E2E_DATA");
        if (made && *made) {
            data = layout(made);
            if (!fs::exists(data.sounds) || !fs::exists(data.pictures))
                throw std::runtime_error(std::string("PINDLE_E2E_DATA=") + made +
                                         " holds no fixture data: run pindle_e2e_data first");
            return;
        }
        own = std::make_unique<TempDir>("pindle-data");
        data = makeSharedData(own->path());
    }
};

}  // namespace

SharedData makeSharedData(const fs::path& dir) {
    SharedData d = layout(dir);
    makeTone(d.letterTone, kLetterHz, 0.5);
    makeTone(d.wordTone, kWordHz, 0.5);
    makeTone(d.otherTone, kOtherHz, 0.5);

    addSounds(d.soundFolder, letters(), d.letterTone);
    addSounds(d.soundFolder, pictureWords(), d.wordTone);
    addSounds(d.soundFolder, digits(), d.otherTone);
    addSounds(d.soundFolder, keyNames(), d.otherTone);
    makeSoundArchive(d.soundFolder, d.sounds);

    fs::create_directories(d.pictureFolder);
    makePicture(d.pictureFolder / "apple.png", 200, 100, kRed, kBlue);
    makePicture(d.pictureFolder / "butterfly.png", 100, 200, kGreen, kYellow);
    makePicture(d.pictureFolder / "cow.jpg", 120, 120, kYellow, kBlue);
    for (const auto& w : pictureWords())
        if (w != "apple" && w != "butterfly" && w != "cow")
            makePicture(d.pictureFolder / (w + ".png"), 16, 16, kGreen);
    makePictureStore(d.pictureFolder, d.pictures);
    return d;
}

const SharedData& sharedData() {
    // Made by the CTest fixture once per run, or here on first use when the binary runs alone.
    static const Holder holder;
    return holder.data;
}

}  // namespace pindle_test
