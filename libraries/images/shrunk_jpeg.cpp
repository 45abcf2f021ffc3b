#include "images/shrunk_jpeg.h"

// libjpeg's header wants the C library's FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace pindle::images {

namespace {

// libjpeg reports an error by calling error_exit, which must not return: it jumps back to the
// setjmp of the step that failed. Each step below is its own function holding nothing but C data,
// so the jump never skips a destructor.
struct Decompress {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
    bool created = false;

    Decompress() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~Decompress() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Decompress(const Decompress&) = delete;
    Decompress& operator=(const Decompress&) = delete;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
    std::longjmp(static_cast<Decompress*>(cinfo->client_data)->failed, 1);
}

// Warnings about damaged data are not printed; what decodes is shown, as wxImage does.
void quiet(j_common_ptr, int) {}

bool readHeader(Decompress& d, const std::string& bytes) {
    d.cinfo.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = jumpBack;
    d.errors.emit_message = quiet;
    if (setjmp(d.failed)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.client_data = &d;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool scaleTo(Decompress& d, unsigned int denominator) {
    if (setjmp(d.failed)) return false;
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = denominator;
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

bool readPixels(Decompress& d, unsigned char* rgb) {
    if (setjmp(d.failed)) return false;
    jpeg_start_decompress(&d.cinfo);
    const std::size_t stride = static_cast<std::size_t>(d.cinfo.output_width) * 3;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = rgb + d.cinfo.output_scanline * stride;
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

}  // namespace

std::optional<wxImage> decodeShrunkJpeg(const std::string& bytes, const ShownSizeRule& shown) {
    if (bytes.size() < 3 || std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) != 0) return std::nullopt;
    Decompress d;
    if (!readHeader(d, bytes)) return wxImage();
    // libjpeg converts these to RGB itself; CMYK it leaves to the caller, and wxImage does it.
    const J_COLOR_SPACE space = d.cinfo.jpeg_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) return std::nullopt;

    const auto [NewW, NewH] =
        shown(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height));
    // The most it can be shrunk while both sides still reach the shown size: the final scaling
    // then only ever shrinks, as it does from the whole picture.
    unsigned int chosen = 1;
    for (unsigned int denominator : {8u, 4u, 2u}) {
        if (!scaleTo(d, denominator)) return wxImage();
        if (static_cast<long long>(d.cinfo.output_width) >= NewW &&
            static_cast<long long>(d.cinfo.output_height) >= NewH) {
            chosen = denominator;
            break;
        }
    }
    // A picture near its shown size is decoded whole, as it always was.
    if (chosen == 1) return std::nullopt;

    wxImage img(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height),
                false);
    if (!img.IsOk() || !readPixels(d, img.GetData())) return wxImage();
    return img;
}

}  // namespace pindle::images
