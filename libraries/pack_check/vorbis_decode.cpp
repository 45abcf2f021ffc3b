#include "pack_check/vorbis_decode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "data/sound_shape.h"
#include "data/text.h"

namespace pindle::pack_check {

namespace {

// Refers to the caller's string, which must outlive it.
struct Memory {
    const std::string& bytes;
    size_t pos = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    // Whole items only, as with fread: with 10 bytes left, size 4 and count 5, n is 2 and pos
    // moves by 8.
    size_t n = std::min(count, (m->bytes.size() - m->pos) / size);
    std::memcpy(out, m->bytes.data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                            : static_cast<ogg_int64_t>(m->bytes.size());
    ogg_int64_t to = base + offset;
    // The very end is a valid position, past it is not. This keeps pos within the size, so the
    // subtraction in readMemory cannot wrap.
    if (to < 0 || to > static_cast<ogg_int64_t>(m->bytes.size())) return -1;
    m->pos = static_cast<size_t>(to);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }

std::string reasonOf(long code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return pindle::data::tr("not Ogg Vorbis data");
        case OV_EBADHEADER:
            return pindle::data::tr("damaged Vorbis header");
        case OV_EVERSION:
            return pindle::data::tr("unsupported Vorbis version");
        case OV_HOLE:
            return pindle::data::tr("damaged or missing data in the stream");
        case OV_EBADLINK:
            return pindle::data::tr("damaged link in the stream");
        case OV_EREAD:
            return pindle::data::tr("read error");
        case OV_EFAULT:
            return pindle::data::tr("internal decoder error");
        default:
            return pindle::data::fill(pindle::data::tr("libvorbisfile error {0}"),
                                      {std::to_string(code)});
    }
}

struct VorbisFile {
    OggVorbis_File vf;
    bool open = false;
    ~VorbisFile() {
        if (open) ov_clear(&vf);
    }
};

}  // namespace

void decodeVorbis(const std::string& bytes, const std::string& name) {
    const std::string what = pindle::data::fill(pindle::data::tr("cannot decode {0}"), {name});
    Memory memory{bytes};
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    VorbisFile file;
    if (int rc = ov_open_callbacks(&memory, &file.vf, nullptr, 0, callbacks); rc != 0)
        throw std::runtime_error(what + ": " + reasonOf(rc));
    file.open = true;
    // Whole and still unplayable: judged by the rule the roads that play it follow.
    if (const vorbis_info* info = ov_info(&file.vf, -1); info) {
        if (const std::string problem = data::soundShapeProblem(info->channels, info->rate);
            !problem.empty())
            throw std::runtime_error(what + ": " + problem);
    }
    char pcm[1 << 14];
    long long decoded = 0;
    for (;;) {
        int section = 0;
        long n = ov_read(&file.vf, pcm, sizeof pcm, 0, 2, 1, &section);
        if (n < 0) throw std::runtime_error(what + ": " + reasonOf(n));
        if (n == 0) break;
        decoded += n;
    }
    // Headers alone, or audio pages all too damaged to read: Pindle would play silence.
    if (decoded == 0)
        throw std::runtime_error(
            pindle::data::fill(pindle::data::tr("{0}: no audio in it"), {what}));
}

}  // namespace pindle::pack_check
