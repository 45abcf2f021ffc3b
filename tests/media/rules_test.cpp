// The pure rules of the media layer: the shown size.
#include <gtest/gtest.h>

#include <string>

#include "media/picture.h"
#include "media/shown_size.h"

namespace {

struct SizeRow {
    int w, h;
    int shownW, shownH;
};

TEST(ShownSize, LongerSideBecomes960) {
    const SizeRow rows[] = {
        {1200, 800, 960, 640},
        {800, 1200, 640, 960},
        {500, 500, 960, 960},
        {1000, 333, 960, 319},
        {333, 1000, 319, 960},
        {640, 480, 960, 720},
        {100, 50, 960, 480},
        {960, 200, 960, 200},
        // A sliver keeps one pixel rather than none.
        {1, 5000, 1, 960},
        {20000, 1, 960, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vantor::shownSize(r.w, r.h, {960, 960}), std::make_pair(r.shownW, r.shownH))
            << r.w << "x" << r.h;
}

// The label "Press a key." is about 75 pixels wide; the row then needs 1055 x 970. Panels are the
// client areas of maximised windows (1366x768 under openbox: 1366x749) and a little to each side
// of the row.
struct PanelRow {
    int panelW, panelH;
    vantor::PictureBox box;
    int squareSide;    // a square picture, and the first black square
    int wideW, wideH;  // a 1200x800 picture
};

TEST(ShownSize, WholeInPanelsTooSmallForTheRow) {
    const int label = 75;
    const PanelRow rows[] = {
        {1920, 1053, {960, 960}, 960, 960, 640},
        {1055, 970, {960, 960}, 960, 960, 640},  // just holds the row
        {1054, 970, {959, 960}, 959, 959, 639},  // one pixel too narrow
        {1055, 969, {960, 959}, 959, 960, 640},  // one too low: a wide picture still fits whole
        {1366, 749, {960, 739}, 739, 960, 640},
        {1280, 701, {960, 691}, 691, 960, 640},
        {1024, 577, {929, 567}, 567, 850, 567},
        {1280, 600, {960, 590}, 590, 885, 590},
        {60, 8, {1, 1}, 1, 1, 1},  // nothing left: one pixel, never none
    };
    for (const auto& r : rows) {
        const vantor::PictureBox box = vantor::pictureBox(r.panelW, r.panelH, label, 960);
        EXPECT_EQ(box, r.box) << r.panelW << "x" << r.panelH << ": " << box.width << "x"
                              << box.height;
        EXPECT_EQ(vantor::shownSize(500, 500, box), std::make_pair(r.squareSide, r.squareSide))
            << r.panelW << "x" << r.panelH;
        EXPECT_EQ(vantor::shownSize(1200, 800, box), std::make_pair(r.wideW, r.wideH))
            << r.panelW << "x" << r.panelH;
    }
}

}  // namespace
