#include <vips/vips.h>

#include <memory>
#include <mutex>

#include "convert/decoder_process.h"
#include "convert/decoders.h"
#include "convert/reasons.h"
#include "data/limits.h"

namespace pindle::convert {

namespace {

struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

void startVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("pindle")) throw std::runtime_error("cannot start libvips");
        // One picture at a time, each read once: the operation cache would only hold memory, and
        // worker threads would each reserve address space under the helper's memory limit.
        vips_cache_set_max(0);
        vips_concurrency_set(1);
    });
}

// libvips' own reason, taken out of its error buffer (which would otherwise keep growing).
[[noreturn]] void fail(const std::string& what) {
    std::string reason = vips_error_buffer();
    vips_error_clear();
    const size_t nl = reason.find('\n');
    if (nl != std::string::npos) reason.resize(nl);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    // The helper's memory limit reached: the picture is too large, not damaged.
    if (reason.find("out of memory") != std::string::npos)
        throw Rejected(Rejected::TooLarge,
                       data::fill(reasons::decodeMemory.one,
                                  {data::limits::describeBytes(decodeMemoryBytes)}));
    throw Rejected(Rejected::Unreadable, what + (reason.empty() ? "" : " (" + reason + ")"));
}

Image step(VipsImage* out, int status, const std::string& what) {
    if (status != 0) fail(what);
    return Image(out);
}

// The picture ready to save: shrunk while it is decoded to fit `side`, upright, on white, 8-bit
// sRGB.
Image prepared(std::string_view bytes, int side, int* sourceWidth = nullptr,
               int* sourceHeight = nullptr) {
    startVips();
    void* data = const_cast<char*>(bytes.data());
    {
        // The header only: what it claims before a single pixel is decoded.
        VipsImage* header = vips_image_new_from_buffer(data, bytes.size(), "", "access",
                                                       VIPS_ACCESS_SEQUENTIAL, nullptr);
        if (!header) fail(reasons::notPicture.one);
        Image h(header);
        // A drawing (SVG) is drawn at any size as sharp: it has no size of its own that matters.
        const char* loader = nullptr;
        const bool drawing = vips_image_get_string(header, "vips-loader", &loader) == 0 && loader &&
                             std::string_view(loader).starts_with("svgload");
        if (sourceWidth) *sourceWidth = drawing ? 0 : vips_image_get_width(header);
        if (sourceHeight) *sourceHeight = drawing ? 0 : vips_image_get_height(header);
        const double pixels = double(vips_image_get_width(header)) * vips_image_get_height(header);
        // A photo from a phone is 12 to 50 megapixels; one claiming far more is damaged or made
        // to exhaust memory, and is refused from its header alone.
        if (pixels > double(data::limits::ownPicturePixels))
            throw Rejected(Rejected::TooLarge,
                           data::fill(reasons::claimsPixels.one,
                                      {std::to_string(vips_image_get_width(header)),
                                       std::to_string(vips_image_get_height(header))}));
    }
    VipsImage* out = nullptr;
    // Shrinks while it decodes where the format allows (JPEG, WebP, SVG), and turns a phone photo
    // upright by its orientation tag.
    Image image = step(out,
                       vips_thumbnail_buffer(data, bytes.size(), &out, side, "height", side, "size",
                                             VIPS_SIZE_BOTH, nullptr),
                       "cannot decode it");
    if (vips_image_hasalpha(image.get())) {
        VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
        const int status = vips_flatten(image.get(), &out, "background", white, nullptr);
        vips_area_unref(VIPS_AREA(white));
        image = step(out, status, "cannot flatten it onto white");
    }
    if (vips_image_guess_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB)
        image = step(out, vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr),
                     "cannot turn its colours into sRGB");
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR)
        image = step(out, vips_cast_uchar(image.get(), &out, nullptr),
                     "cannot turn it into 8-bit colour");
    return image;
}

}  // namespace

namespace here {

Picture convertPicture(std::string_view bytes, int side) {
    Picture picture;
    const Image image = prepared(bytes, side, &picture.sourceWidth, &picture.sourceHeight);
    void* jpeg = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(image.get(), &jpeg, &length, "Q", 90, "strip", TRUE, "subsample_mode",
                             VIPS_FOREIGN_SUBSAMPLE_ON, nullptr) != 0)
        fail("cannot save it as JPEG");
    std::unique_ptr<void, decltype(&g_free)> owned(jpeg, &g_free);
    picture.jpeg.assign(static_cast<const char*>(jpeg), length);
    picture.width = vips_image_get_width(image.get());
    picture.height = vips_image_get_height(image.get());
    return picture;
}

Pixels picturePixels(std::string_view bytes, int side) {
    Image image = prepared(bytes, side);
    if (vips_image_get_bands(image.get()) != 3) {
        VipsImage* out = nullptr;
        image = step(out, vips_extract_band(image.get(), &out, 0, "n", 3, nullptr),
                     "cannot take its three colours");
    }
    size_t length = 0;
    std::unique_ptr<void, decltype(&g_free)> rgb(vips_image_write_to_memory(image.get(), &length),
                                                 &g_free);
    if (!rgb) fail("cannot decode it");
    Pixels pixels;
    pixels.rgb.assign(static_cast<const char*>(rgb.get()), length);
    pixels.width = vips_image_get_width(image.get());
    pixels.height = vips_image_get_height(image.get());
    return pixels;
}

}  // namespace here

}  // namespace pindle::convert
