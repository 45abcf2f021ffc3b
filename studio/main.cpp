// pindle-studio: where a parent records their own voice for every key Pindle answers and picks
// their own pictures, then rebuilds Pindle's data files. Never shown to the child.
#include <glib.h>
#include <wx/cmdline.h>
#include <wx/translation.h>
#include <wx/wx.h>

#include <cstdio>
#include <string_view>

#include "data/escape.h"
#include "data/text.h"
#include "images/image_handlers.h"
#include "studio/places.h"
#include "studio_frame.h"

class StudioApp : public wxApp {
  public:
    bool OnInit() override {
        if (!wxApp::OnInit()) return false;
        // The toolkit's own words (the stock buttons, its dialogs) in the desktop's language,
        // from its catalogue; ours come from startTranslations. wx takes the object.
        auto* translations = new wxTranslations;
        wxTranslations::Set(translations);
        translations->SetLanguage(wxLANGUAGE_DEFAULT);
        translations->AddStdCatalog();
        pindle::images::addImageHandlers();
        // The window's app id (Wayland) matches the installed desktop file, so the desktop shows
        // Studio's own name and icon for it.
        g_set_prgname("com.quorvane.pindle.studio");
        try {
            auto* frame = new StudioFrame(pindle::studio::findPlaces(defaults_.ToStdString()));
            frame->Show();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pindle-studio: %s\n", pindle::data::escaped(e.what()).c_str());
            return false;
        }
        return true;
    }

    void OnInitCmdLine(wxCmdLineParser& parser) override {
        parser.AddOption("", "defaults",
                         wxString::FromUTF8(pindle::data::tr(
                             "the default set: a folder with sounds/ and pictures/")));
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        parser.Found("defaults", &defaults_);
        return true;
    }

  private:
    wxString defaults_;
};

wxIMPLEMENT_APP_NO_MAIN(StudioApp);

// The help and the version need no display, so they are answered before the toolkit starts.
int main(int argc, char** argv) {
    pindle::data::startTranslations(pindle::data::localeFromBindir);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::fputs(pindle::data::tr(
                           "usage: pindle-studio [--defaults DIR]\n"
                           "Record your own voice for Pindle's keys and choose its pictures. Your "
                           "files go into the data\nfolder's own/ ($PINDLE_DATA_DIR, or "
                           "~/.local/share/pindle); Apply remakes the data folder's\nsounds.dat "
                           "and imgs.dat from them and the default set.\n"
                           "  --defaults DIR  the default set (sounds/, pictures/); normally found "
                           "beside the program\n"
                           "  --version       the version\n"),
                       stdout);
            return 0;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::fputs("pindle-studio " PINDLE_VERSION "\n", stdout);
            return 0;
        }
    }
    return wxEntry(argc, argv);
}
