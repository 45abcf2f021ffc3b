#include "media/picture.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <stdexcept>

#include "data/files.h"
#include "data/picture_size.h"
#include "media/picture_cache.h"
#include "startup/folders.h"
#include "startup/mywin.h"
#include "startup/state.h"

namespace vantor {

std::pair<int, int> shownSize(int W, int H, int max) {
    // The product first, then the division, dropping the fraction: the longer side is exactly
    // `max`. A sliver would come out 0 pixels thin, which cannot be scaled to; it stays 1.
    auto scaled = [max](int side, int longer) {
        return std::max(1, static_cast<int>(static_cast<long long>(max) * side / longer));
    };
    if (W > H) return {max, scaled(H, W)};
    return {scaled(W, H), max};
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

    if (auto kept = win.shownPictures->find(word, entry->second, win.PhotoMaxSize)) {
        display(win, *kept);
        return;
    }

    wxImage img = loadPicture(filepath);
    if (!img.IsOk()) throw std::runtime_error("cannot decode the picture " + filepath);

    const int W = img.GetWidth();
    const int H = img.GetHeight();
    const auto [NewW, NewH] = shownSize(W, H, win.PhotoMaxSize);
    // A picture already at its shown size (the default set's are) would only be copied.
    if (NewW != W || NewH != H) img = img.Scale(NewW, NewH);
    win.shownPictures->keep(word, entry->second, win.PhotoMaxSize, img);
    display(win, img);
}

}  // namespace vantor
