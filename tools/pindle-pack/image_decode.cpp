/*
 * Tests whether wxWidgets can decode a picture held in memory. A WxSession has to be alive around
 * the calls to decodeImage, as it starts the library where needed and registers the formats.
 */
#include "image_decode.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <stdexcept>

namespace pindle_pack {

namespace {

// The handlers vantor::addImageHandlers gives Pindle; that function lives in the GUI library.
void addImageHandlers() {
    // Looking first keeps a second session from adding the handler twice. wxImage owns what it is
    // given and deletes it at clean-up.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
}

}  // namespace

WxSession::WxSession() {
    // With an application object already there, wxWidgets is its owner's to shut down:
    // initialised_ stays false and the destructor leaves the library running.
    if (!wxTheApp) {
        if (!wxInitialize()) throw std::runtime_error("cannot initialise wxWidgets");
        initialised_ = true;
    }
    addImageHandlers();
}

WxSession::~WxSession() {
    if (initialised_) wxUninitialize();
}

void decodeImage(const std::string& bytes, const std::string& name) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    bool loaded;
    {
        wxLogNull quiet;  // wx would print its own complaint; ours names the picture
        // TYPE_ANY goes by the bytes, trying the registered handlers, so the extension in a name
        // plays no part.
        loaded = image.LoadFile(in, wxBITMAP_TYPE_ANY);
    }
    if (!loaded || !image.IsOk())
        throw std::runtime_error("cannot decode " + name +
                                 ": not a picture in a format Pindle reads");
}

}  // namespace pindle_pack
