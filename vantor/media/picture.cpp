#include "media/picture.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstddef>
#include <stdexcept>

#include "data/files.h"
#include "data/picture_size.h"
#include "images/shrunk_jpeg.h"
#include "media/picture_cache.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"

namespace vantor {

using pindle::data::checkDeclaredSize;
using pindle::data::inFolder;
using pindle::images::decodeShrunkJpeg;

PictureBox pictureBox(const Mywin& win) {
    // The label is the row's first item; its text decides its width, whatever the layout gave it.
    int labelWidth = 0;
    if (wxSizer* row = win.imageCtrl->GetContainingSizer())
        if (wxSizerItem* first = row->GetItem(std::size_t{0}); first && first->IsWindow())
            labelWidth = first->GetWindow()->GetBestSize().x;
    const wxSize panel = win.panel->GetClientSize();
    return pictureBox(panel.x, panel.y, labelWidth, win.PhotoMaxSize);
}

namespace {

// The picture, or a picture that is not IsOk(). It is decoded from the bytes just written to the
// scratch file, not read back through the file's name. A large JPEG is decoded straight to a
// fraction of its size (a camera's photo at a quarter); everything else whole. The handlers are
// asked not to be verbose: otherwise libjpeg and libpng print their own warnings about damaged data
// on the error output.
wxImage loadPicture(const std::string& bytes, PictureBox box) {
    if (auto shrunk = decodeShrunkJpeg(bytes, [box](int W, int H) { return shownSize(W, H, box); }))
        return *shrunk;
    wxLogNull quiet;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage img;
    for (auto node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (!handler->CanRead(in)) continue;
        if (!handler->LoadFile(&img, in, false)) img = wxImage();
        break;
    }
    return img;
}

void display(Mywin& win, const wxImage& img) {
    win.squareShown = false;
    win.imageCtrl->SetBitmap(wxBitmap(img));
    win.panel->Refresh();
}

}  // namespace

void showPicture(Mywin& win, const std::string& word) {
    const std::string name = word + ".jpg";
    const std::string filepath = inFolder(heldResourceFolder().path, name);

    auto entry = imgs.find(word);
    if (entry == imgs.end()) {
        // Emptied all the same: a word with no picture leaves an empty scratch file, not a
        // stale one.
        writeScratchFile(name, "");
        throw std::runtime_error("no picture for " + word + " in imgs.dat");
    }
    writeScratchFile(name, entry->second);
    checkDeclaredSize(entry->second, filepath);

    // The panel's size now: a window resized or moved to another screen shows the next picture
    // at the size that fits it then.
    const PictureBox box = pictureBox(win);
    if (auto kept = win.shownPictures->find(word, entry->second, box)) {
        display(win, *kept);
        return;
    }

    wxImage img = loadPicture(entry->second, box);
    if (!img.IsOk()) throw std::runtime_error("cannot decode the picture " + filepath);

    const int W = img.GetWidth();
    const int H = img.GetHeight();
    const auto [NewW, NewH] = shownSize(W, H, box);
    // A picture already at its shown size (the default set's are) would only be copied.
    if (NewW != W || NewH != H) img = img.Scale(NewW, NewH);
    win.shownPictures->keep(word, entry->second, box, img);
    display(win, img);
}

}  // namespace vantor
