/*
 * Holds shown pictures in two stages: plain images that wait, and LZ4-compressed entries bounded
 * by a byte budget. keep fills the first stage; compressWaiting moves its pictures to the second
 * through add, run by a queued call, by the next keep, or at once when there is no application
 * object. find searches both stages and needs word, box and fingerprint to match together. Entries
 * are ordered by last use, and held_ must stay the sum of their costs, since eviction relies on
 * it.
 */
#include "media/picture_cache.h"

#include <lz4.h>
#include <wx/app.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace vantor {

namespace {

std::string compress(const unsigned char* data, std::size_t size) {
    // LZ4 takes int lengths, so the size is checked before the casts. An empty string reports
    // failure, as a successful block has at least one byte.
    if (size > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return {};
    std::string out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))), '\0');
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data), out.data(),
                                       static_cast<int>(size), static_cast<int>(out.size()));
    if (n <= 0) return {};
    out.resize(static_cast<std::size_t>(n));
    out.shrink_to_fit();
    return out;
}

bool expand(const std::string& block, unsigned char* into, std::size_t size) {
    // Anything but exactly size bytes counts as failure, which find turns into a miss so that the
    // picture is decoded again.
    return LZ4_decompress_safe(block.data(), reinterpret_cast<char*>(into),
                               static_cast<int>(block.size()),
                               static_cast<int>(size)) == static_cast<int>(size);
}

}  // namespace

PictureCache::PictureCache(std::size_t budget) : budget_(budget) {}

PictureCache::Fingerprint PictureCache::fingerprint(const std::string& bytes) {
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

std::optional<wxImage> PictureCache::find(const std::string& word, const std::string& store,
                                          PictureBox box) {
    const Fingerprint bytes = fingerprint(store);
    for (const Waiting& w : waiting_)
        if (w.word == word && w.box == box && w.bytes == bytes) return w.image;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->word != word || it->box != box || it->bytes != bytes) continue;
        // Relinks the node at the front without copying its blocks, which marks it as the last to
        // be evicted.
        entries_.splice(entries_.begin(), entries_, it);
        const Entry& e = entries_.front();
        const std::size_t pixels = static_cast<std::size_t>(e.width) * e.height;
        wxImage img(e.width, e.height, false);
        if (!expand(e.rgb, img.GetData(), pixels * 3)) return std::nullopt;
        if (!e.alpha.empty()) {
            // GetAlpha has no buffer to expand into until InitAlpha has allocated one.
            img.InitAlpha();
            if (!expand(e.alpha, img.GetAlpha(), pixels)) return std::nullopt;
        }
        if (e.hasMask) img.SetMaskColour(e.maskRed, e.maskGreen, e.maskBlue);
        return img;
    }
    return std::nullopt;
}

void PictureCache::keep(const std::string& word, const std::string& bytes, PictureBox box,
                        const wxImage& shown) {
    if (!shown.IsOk()) return;
    // Keys that come faster than the toolkit goes idle (a toddler mashing) would pile up whole
    // pictures here: the one before is compressed now instead.
    if (!waiting_.empty()) compressWaiting();
    waiting_.push_back({word, fingerprint(bytes), box, shown});
    if (!wxTheApp) {
        compressWaiting();
        return;
    }
    if (compressionAsked_) return;
    compressionAsked_ = true;
    later_.CallAfter([this] { compressWaiting(); });
}

void PictureCache::compressWaiting() {
    compressionAsked_ = false;
    std::vector<Waiting> waiting;
    waiting.swap(waiting_);
    for (Waiting& w : waiting) {
        const wxImage& img = w.image;
        const std::size_t pixels = static_cast<std::size_t>(img.GetWidth()) * img.GetHeight();
        Entry e{std::move(w.word),
                w.bytes,
                w.box,
                img.GetWidth(),
                img.GetHeight(),
                compress(img.GetData(), pixels * 3),
                {},
                img.HasMask(),
                0,
                0,
                0};
        // A picture that does not compress is dropped; its next showing is a miss.
        if (e.rgb.empty()) continue;
        if (img.HasAlpha()) {
            e.alpha = compress(img.GetAlpha(), pixels);
            if (e.alpha.empty()) continue;
        }
        if (e.hasMask) {
            e.maskRed = img.GetMaskRed();
            e.maskGreen = img.GetMaskGreen();
            e.maskBlue = img.GetMaskBlue();
        }
        add(std::move(e));
    }
}

void PictureCache::add(Entry e) {
    // The same word with other bytes or at another size replaces what was kept for it.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // add leaves at most one entry per word, so the search can stop at the first match. The
        // old entry goes even when the new one then proves too large to keep.
        if (it->word == e.word) {
            held_ -= it->cost();
            entries_.erase(it);
            break;
        }
    }
    if (e.cost() > budget_) return;
    // With a budget of 100, 90 held and a new cost of 30, entries leave from the back until at
    // most 70 is held. The check above guarantees the loop ends by the time the list is empty.
    while (held_ + e.cost() > budget_) {
        held_ -= entries_.back().cost();
        entries_.pop_back();
    }
    held_ += e.cost();
    entries_.push_front(std::move(e));
}

}  // namespace vantor
