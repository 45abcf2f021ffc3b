#pragma once

#include <string>

#include "media/shown_size.h"

namespace vantor {

class Mywin;

// The box the window's next picture is shown in, from the panel's size now.
PictureBox pictureBox(const Mywin& win);

// Shows the picture of `word` from imgs in the window's picture control.
void showPicture(Mywin& win, const std::string& word);

}  // namespace vantor
