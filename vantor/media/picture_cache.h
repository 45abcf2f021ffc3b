// Pictures already shown, kept ready for the next press of their letter. Decoding a picture is
// most of a letter's work, and its sound may only start once the picture is up; the store never
// changes while Pindle runs, so the same bytes always give the same picture.
#pragma once

#include <wx/event.h>
#include <wx/image.h>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "media/shown_size.h"

namespace vantor {

// Each picture is kept as its shown pixels, compressed with LZ4: the default set's 26 take about
// 7 MB this way (as bitmaps they would take 150 MB), and one comes back in well under a
// millisecond, where decoding its JPEG takes two. Only pictures that decoded are kept; one that
// does not stays a failure on every press.
class PictureCache {
  public:
    // Holds at most `budget` bytes of compressed pixels; the least recently shown pictures go
    // first. The store's bytes are known by their fingerprint only: a camera's photo of several
    // megabytes costs what its shown pixels do.
    explicit PictureCache(std::size_t budget = defaultBudget);

    // A parent's photographs compress far less than the default set's flat pictures (a 960x960
    // photo stays near its 2.8 MB); this keeps a handful of them, or every default picture three
    // times over, well inside the program's memory bound.
    static constexpr std::size_t defaultBudget = 24 * 1024 * 1024;

    // The picture shown before for exactly these bytes in this box, if it is kept.
    std::optional<wxImage> find(const std::string& word, const std::string& bytes, PictureBox box);

    // Keeps a picture just decoded and shown. It is compressed later, once the toolkit is idle
    // (the key's sound has started by then), or at the next picture kept; until then it is kept
    // as it is.
    void keep(const std::string& word, const std::string& bytes, PictureBox box,
              const wxImage& shown);

    // Compresses the pictures kept since the last call (the toolkit calls it after the key).
    void compressWaiting();

    std::size_t held() const { return held_; }               // bytes of the compressed pictures
    std::size_t waiting() const { return waiting_.size(); }  // pictures not yet compressed

  private:
    // What the store held: another picture under the same word is a miss.
    struct Fingerprint {
        std::size_t size, hash;
        bool operator==(const Fingerprint&) const = default;
    };
    static Fingerprint fingerprint(const std::string& bytes);

    struct Entry {
        std::string word;
        Fingerprint bytes;
        PictureBox box;
        int width, height;
        std::string rgb, alpha;  // LZ4 blocks; alpha empty when the picture has none
        bool hasMask;
        unsigned char maskRed, maskGreen, maskBlue;
        std::size_t cost() const { return rgb.size() + alpha.size(); }
    };
    struct Waiting {
        std::string word;
        Fingerprint bytes;
        PictureBox box;
        wxImage image;
    };

    void add(Entry e);

    std::size_t budget_;
    std::size_t held_ = 0;
    std::list<Entry> entries_;  // the most recently shown first
    std::vector<Waiting> waiting_;
    bool compressionAsked_ = false;
    wxEvtHandler later_;  // its queued call goes with it when the cache is destroyed
};

}  // namespace vantor
