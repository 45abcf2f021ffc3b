// A picture as Studio's window shows it: the helper's pixels as a wxImage, and on a white square
// as Pindle shows it on its panel.
#pragma once

#include <wx/wx.h>

#include "studio/pictures.h"

wxImage imageOf(const pindle::studio::Pixels& pixels);
// `image` scaled to fit a square of `side`, centred on white; a blank square for an empty image.
wxBitmap onWhite(const wxImage& image, int side);
