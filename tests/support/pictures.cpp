/*
 * Paints a two-colour picture pixel by pixel and returns it encoded, or writes it to a file whose
 * extension picks the format. makePicture passes the format on to pictureBytes, which encodes in
 * memory through wxImage. For GIF, pictureBytes calls itself for a PNG and has an outside tool
 * convert it through scratch files.
 */
#include "support/pictures.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <map>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {

std::string pictureBytes(int width, int height, Rgb left, Rgb right, const std::string& format) {
    if (format == "gif") {
        // wxImage writes no GIF without a palette that takes a running toolkit to make: ImageMagick
        // converts the PNG.
        TempDir scratch("pindle-picture");
        writeText(scratch / "in.png", pictureBytes(width, height, left, right, "png"));
        runChecked({"convert", (scratch / "in.png").string(), (scratch / "out.gif").string()});
        return readText(scratch / "out.gif");
    }
    // wx keeps its handlers in one list for the whole process; looking them up first keeps later
    // calls from registering them again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    // Added by wx's own start-up, which a test without a toolkit does not run.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    wxImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For an odd width the middle column is `right`: with width 5, columns 0 and 1 are
            // left, 2 to 4 right.
            Rgb c = x < width / 2 ? left : right;
            img.SetRGB(x, y, c.r, c.g, c.b);
        }
    static const std::map<std::string, wxBitmapType> types{{"png", wxBITMAP_TYPE_PNG},
                                                           {"jpg", wxBITMAP_TYPE_JPEG},
                                                           {"jpeg", wxBITMAP_TYPE_JPEG},
                                                           {"bmp", wxBITMAP_TYPE_BMP}};
    auto type = types.find(format);
    if (type == types.end()) throw std::invalid_argument("no picture format " + format);
    if (type->second == wxBITMAP_TYPE_JPEG) img.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    wxMemoryOutputStream out;
    if (!img.SaveFile(out, type->second))
        throw std::runtime_error("cannot encode a " + format + " picture");
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void makePicture(const std::filesystem::path& out, int width, int height, Rgb left, Rgb right) {
    const std::string ext = out.extension().string();
    // The match is case-sensitive, so `a.PNG` or a name without an extension becomes a JPEG.
    const bool named = ext == ".png" || ext == ".gif" || ext == ".bmp";
    writeText(out, pictureBytes(width, height, left, right, named ? ext.substr(1) : "jpg"));
}

}  // namespace pindle_test
