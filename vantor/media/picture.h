#pragma once

#include <string>
#include <utility>

namespace vantor {

class Mywin;

// The size a W x H picture is shown at: the longer side becomes `max`, the other keeps the
// proportion, rounded down, and never below one pixel.
std::pair<int, int> shownSize(int W, int H, int max);

// Shows the picture of `word` from imgs in the window's picture control.
void showPicture(Mywin& win, const std::string& word);

}  // namespace vantor
