#include "shown_picture.h"

#include <algorithm>

wxImage imageOf(const pindle::studio::Pixels& p) {
    if (p.width <= 0 || p.height <= 0) return {};
    wxImage image(p.width, p.height, false);
    std::copy(p.rgb.begin(), p.rgb.end(), image.GetData());
    return image;
}

wxBitmap onWhite(const wxImage& image, int side) {
    wxImage square(side, side);
    square.SetRGB(wxRect(0, 0, side, side), 255, 255, 255);
    if (image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0) {
        const double scale =
            std::min(double(side) / image.GetWidth(), double(side) / image.GetHeight());
        const int w = std::max(1, int(image.GetWidth() * scale));
        const int h = std::max(1, int(image.GetHeight() * scale));
        square.Paste(image.Scale(w, h, wxIMAGE_QUALITY_HIGH), (side - w) / 2, (side - h) / 2);
    }
    return wxBitmap(square);
}
