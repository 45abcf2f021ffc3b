// The microphone's level while a take is recorded: a bar on a scale in dB, red at the top, with a
// mark that stays lit once the take has clipped.
#pragma once

#include <wx/wx.h>

class LevelMeter : public wxWindow {
  public:
    explicit LevelMeter(wxWindow* parent);

    // `db` below full scale; -100 or less is nothing.
    void show(double db, bool clipped);

  private:
    void onPaint(wxPaintEvent& event);

    double db_ = -100;
    bool clipped_ = false;
};
