// The size a picture declares in its header, read before it is decoded: a few bytes can declare
// a picture that takes gigabytes and seconds to decode.
#pragma once

#include <optional>
#include <string>

namespace pindle::data {

struct DeclaredSize {
    long long width = 0;
    long long height = 0;
    bool empty = false;  // some frame declares no pixels at all
};

// The largest picture that a PNG, JPEG, GIF (any of its frames) or BMP header declares; nothing
// for other data and for headers cut short, which the decoder then refuses by itself.
std::optional<DeclaredSize> declaredSize(const std::string& bytes);

// The longer side Pindle shows a picture at, at most.
inline constexpr int shownSide = 960;

// One line for a picture whose longer side is more than twice shownSide, so that every key that
// shows it decodes four times the pixels it needs and more: it names the picture (`name`), its
// size and what to do. Nothing for other pictures and for what declaredSize cannot read.
std::optional<std::string> oversizeWarning(const std::string& bytes, const std::string& name);

// Throws when the picture `bytes` declares no pixels or more than limits::picturePixels, with a
// message that starts with `name`.
void checkDeclaredSize(const std::string& bytes, const std::string& name);

}  // namespace pindle::data
