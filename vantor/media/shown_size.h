// How large a picture is shown: no toolkit here, so the rule is tested on its own.
#pragma once

#include <utility>

namespace vantor {

// The box a picture must fit in, in pixels.
struct PictureBox {
    int width, height;
    bool operator==(const PictureBox&) const = default;
};

// The box for the picture on a panel of `panelWidth` x `panelHeight` beside a label `labelWidth`
// wide: `max` square where the panel holds the whole row (label and picture, each with 5 pixels
// all round), otherwise what is left of the panel after the label and the borders, so that a small
// screen shows the whole picture smaller instead of a part of it. Never below one pixel.
PictureBox pictureBox(int panelWidth, int panelHeight, int labelWidth, int max);

// The size a W x H picture is shown at: the largest that fits `box` with the picture's proportion,
// the side that meets the box exactly and the other rounded down, never below one pixel. In a
// square box the longer side becomes the box's side.
std::pair<int, int> shownSize(int W, int H, PictureBox box);

}  // namespace vantor
