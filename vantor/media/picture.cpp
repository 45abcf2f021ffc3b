#include "media/picture.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstddef>
#include <stdexcept>

#include "data/files.h"
#include "data/picture_size.h"
#include "media/picture_cache.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"

namespace vantor {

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

// The file's picture, or a picture that is not IsOk(). The handlers are asked not to be verbose:
// otherwise libjpeg and libpng print their own warnings about damaged data on the error output.
wxImage loadPicture(const std::string& path) {
    wxLogNull quiet;
    wxFileInputStream in(path);
    wxImage img;
    if (!in.IsOk()) return img;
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
    const std::string filepath = inFolder(resourceFolder(), word + ".jpg");

    auto entry = imgs.find(word);
    if (entry == imgs.end()) {
        // Emptied all the same: a word with no picture leaves an empty scratch file, not a
        // stale one.
        replaceFile(filepath, "");
        throw std::runtime_error("no picture for " + word + " in imgs.dat");
    }
    replaceFile(filepath, entry->second);
    checkDeclaredSize(entry->second, filepath);

    // The panel's size now: a window resized or moved to another screen shows the next picture
    // at the size that fits it then.
    const PictureBox box = pictureBox(win);
    if (auto kept = win.shownPictures->find(word, entry->second, box)) {
        display(win, *kept);
        return;
    }

    wxImage img = loadPicture(filepath);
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
