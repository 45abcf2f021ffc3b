// The list of everything Pindle says and shows, as the session says it: each row's words, whose
// sound and picture it has ("★ yours", "⚠" where the build leaves out an own file), its picture's
// thumbnail; and a picture file dropped on a row.
#pragma once

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "studio/session.h"

class RowList : public wxListCtrl {
  public:
    // `dropped(row, file)`: a file dropped on a row (its first, when several are).
    RowList(wxWindow* parent, pindle::studio::Session& session,
            std::function<void(long, const std::string&)> dropped);

    // What the session says of the row; of every row.
    void refreshRow(long row);
    void refreshAll();
    // The rows showing `word`'s picture, their thumbnails decoded again.
    void refreshWord(const std::string& word);
    // Every thumbnail decoded again, one at a time (the pictures' language changed).
    void refreshPictures();
    void selectRow(long row);
    long rowAt(const wxPoint& point) const;

    // Painted once: the window is on the screen.
    bool shown() const { return shown_; }
    // Decodes the next blank thumbnail; false when none is left.
    bool decodeNextThumbnail();
    void stopThumbnails() { thumbsToCome_.clear(); }

  private:
    wxBitmap thumbnail(long row);

    pindle::studio::Session& session_;
    wxImageList images_;
    std::map<std::string, int> thumbs_;  // a word's picture in images_
    // Rows whose thumbnail is still blank, in the list's order: decoded one at a time while the
    // window is idle, so that it shows and answers before a folder of large photos is through.
    std::deque<long> thumbsToCome_;
    bool shown_ = false;
};
