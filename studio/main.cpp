// pindle-studio: where a parent records their own voice for every key Pindle answers and picks
// their own pictures, then rebuilds Pindle's data files. Never shown to the child.
#include <wx/cmdline.h>
#include <wx/wx.h>

#include <cstdio>

#include "media/image_handlers.h"
#include "places.h"
#include "studio_frame.h"

class StudioApp : public wxApp {
  public:
    bool OnInit() override {
        if (!wxApp::OnInit()) return false;
        vantor::addImageHandlers();
        try {
            auto* frame = new StudioFrame(studio::findPlaces(defaults_.ToStdString()));
            frame->Show();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pindle-studio: %s\n", e.what());
            return false;
        }
        return true;
    }

    void OnInitCmdLine(wxCmdLineParser& parser) override {
        parser.AddOption("", "defaults", "the default set: a folder with sounds/ and pictures/");
        parser.AddSwitch("h", "help", "show this help", wxCMD_LINE_OPTION_HELP);
        parser.SetLogo(
            "Pindle Studio: record your own voice for Pindle's keys and choose its pictures.\n"
            "Your files go into the data folder's own/ ($PINDLE_DATA_DIR, or "
            "~/.local/share/pindle).");
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        parser.Found("defaults", &defaults_);
        return true;
    }

  private:
    wxString defaults_;
};

wxIMPLEMENT_APP(StudioApp);
