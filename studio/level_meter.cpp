#include "level_meter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double lowestDb = -60;
constexpr int barHeight = 18;
constexpr int clipWidth = 44;
// Where a voice belongs, and where it is about to clip.
constexpr double loudDb = -12, hotDb = -3;
constexpr int scaleDb[] = {-60, -48, -36, -24, -12, -6, -3, 0};
constexpr int unlabelledDb = -3;  // too close to 0 for a label of its own

}  // namespace

LevelMeter::LevelMeter(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
    wxFont small = GetFont();
    small.SetPointSize(std::max(7, small.GetPointSize() - 2));
    SetFont(small);
    SetMinSize(wxSize(400, barHeight + 4 + GetCharHeight()));
    Bind(wxEVT_PAINT, &LevelMeter::onPaint, this);
}

void LevelMeter::show(double db, bool clipped) {
    // Redrawn only when the bar would move a pixel: the timer calls this fifty times a second.
    if (std::abs(db - db_) < 0.5 && clipped == clipped_) return;
    db_ = db;
    clipped_ = clipped;
    Refresh(false);
}

void LevelMeter::onPaint(wxPaintEvent&) {
    // Over the theme's own background: only the bar and the scale are drawn.
    wxPaintDC dc(this);
    const int width = GetClientSize().x - clipWidth - 4;
    auto xOf = [&](double db) {
        return int(std::clamp((db - lowestDb) / -lowestDb, 0.0, 1.0) * (width - 1));
    };
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(40, 40, 40)));
    dc.DrawRectangle(0, 0, width, barHeight);
    // The bar in three colours: a voice in the green, loud in the yellow, too loud in the red.
    const struct {
        double from, to;
        wxColour colour;
    } zones[] = {{lowestDb, loudDb, wxColour(40, 190, 60)},
                 {loudDb, hotDb, wxColour(230, 200, 30)},
                 {hotDb, 0, wxColour(220, 40, 30)}};
    for (const auto& z : zones) {
        if (db_ <= z.from) break;
        const int left = xOf(z.from), right = xOf(std::min(db_, z.to));
        dc.SetBrush(wxBrush(z.colour));
        dc.DrawRectangle(left, 1, std::max(1, right - left), barHeight - 2);
    }
    dc.SetBrush(wxBrush(clipped_ ? wxColour(220, 40, 30) : wxColour(90, 90, 90)));
    dc.DrawRectangle(width + 4, 0, clipWidth, barHeight);
    dc.SetTextForeground(*wxWHITE);
    const wxSize clip = dc.GetTextExtent("CLIP");
    dc.DrawText("CLIP", width + 4 + (clipWidth - clip.x) / 2, (barHeight - clip.y) / 2);

    dc.SetTextForeground(GetForegroundColour());
    dc.SetPen(wxPen(GetForegroundColour()));
    // From the right, so "0 dB" always shows; a label that would touch the one to its right is
    // left out (on a narrow meter, -6 beside 0 dB).
    const int gap = dc.GetTextExtent("000").x;
    int free = width + gap;  // where the label to the right begins, with its gap
    for (auto db = std::rbegin(scaleDb); db != std::rend(scaleDb); ++db) {
        const int x = xOf(*db);
        dc.DrawLine(x, barHeight, x, barHeight + 3);
        if (*db == unlabelledDb) continue;
        const wxString text = *db == 0 ? wxString("0 dB") : wxString::Format("%d", *db);
        const int w = dc.GetTextExtent(text).x;
        const int left = std::clamp(x - w / 2, 0, width - w);
        if (left + w + gap > free) continue;
        dc.DrawText(text, left, barHeight + 3);
        free = left;
    }
}
