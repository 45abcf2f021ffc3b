#include "pack_check/image_decode.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <stdexcept>

#include "data/text.h"
#include "images/image_handlers.h"

namespace pindle::pack_check {

WxSession::WxSession() {
    if (!wxTheApp) {
        if (!wxInitialize())
            throw std::runtime_error(pindle::data::tr("cannot initialise wxWidgets"));
        initialised_ = true;
    }
    images::addImageHandlers();
}

WxSession::~WxSession() {
    // Only the session that initialised wxWidgets shuts it down.
    if (initialised_) wxUninitialize();
}

void decodeImage(const std::string& bytes, const std::string& name) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    bool loaded;
    {
        wxLogNull quiet;  // wx would print its own complaint; ours names the picture
        loaded = image.LoadFile(in, wxBITMAP_TYPE_ANY);
    }
    if (!loaded || !image.IsOk())
        throw std::runtime_error(pindle::data::fill(
            pindle::data::tr("cannot decode {0}: not a picture in a format Pindle reads"), {name}));
}

}  // namespace pindle::pack_check
