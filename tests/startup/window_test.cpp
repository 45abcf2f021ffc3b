// Mywin as built, in-process: what is in it, how it is laid out, and who has the keyboard.
#include <gtest/gtest.h>

#include "inproc/fixtures.h"
#include "media/picture.h"

namespace {

using MainWindow = inproc::WindowTest;

TEST_F(MainWindow, PanelHoldsTheLabelAndTheBlackPicture) {
    vantor::Mywin& w = *win();
    ASSERT_EQ(w.GetChildren().size(), 1u);
    EXPECT_EQ(w.GetChildren().front(), w.panel);
    // Without wxWANTS_CHARS, wxWidgets may use keys such as Tab and Enter for moving between
    // controls, and the panel would not get them as characters.
    EXPECT_TRUE(w.panel->GetWindowStyleFlag() & wxWANTS_CHARS);
    EXPECT_EQ(w.panel->GetBackgroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(w.PhotoMaxSize, 960);

    // The counts are asserted before front() and back() are used, since either is undefined on an
    // empty list. Children are listed in the order they were created, so the label comes before
    // the picture.
    ASSERT_EQ(w.panel->GetChildren().size(), 2u);
    auto* label = dynamic_cast<wxStaticText*>(w.panel->GetChildren().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Press a key.");
    EXPECT_EQ(w.panel->GetChildren().back(), w.imageCtrl);

    const wxBitmap b = w.imageCtrl->GetBitmap();
    ASSERT_EQ(b.GetSize(), wxSize(960, 960));
    // Three points stand for the whole square: the first pixel, one in the middle and the last,
    // 959 being the highest index in 960.
    for (auto [x, y] : {std::pair{0, 0}, {480, 480}, {959, 959}})
        EXPECT_TRUE(inproc::colourNear(inproc::pixel(b, x, y), *wxBLACK)) << x << "," << y;
}

TEST_F(MainWindow, SizersAsBuilt) {
    vantor::Mywin& w = *win();
    auto* vbox = dynamic_cast<wxBoxSizer*>(w.panel->GetSizer());
    ASSERT_NE(vbox, nullptr);
    EXPECT_EQ(vbox->GetOrientation(), wxVERTICAL);
    ASSERT_EQ(vbox->GetItemCount(), 1u);
    // The index is spelled size_t{0} because a bare 0 could also convert to a null window or sizer
    // pointer, which GetItem accepts in other overloads.
    const wxSizerItem* row = vbox->GetItem(size_t{0});
    auto* hbox1 = dynamic_cast<wxBoxSizer*>(row->GetSizer());
    ASSERT_NE(hbox1, nullptr);
    EXPECT_EQ(row->GetProportion(), 0);
    EXPECT_EQ(row->GetFlag(), 0);
    EXPECT_EQ(row->GetBorder(), 0);

    EXPECT_EQ(hbox1->GetOrientation(), wxHORIZONTAL);
    ASSERT_EQ(hbox1->GetItemCount(), 2u);
    const wxSizerItem* label = hbox1->GetItem(size_t{0});
    EXPECT_EQ(label->GetWindow(), w.panel->GetChildren().front());
    EXPECT_EQ(label->GetProportion(), 0);
    EXPECT_EQ(label->GetFlag(), wxEXPAND | wxALIGN_LEFT | wxALL);
    EXPECT_EQ(label->GetBorder(), 5);
    const wxSizerItem* picture = hbox1->GetItem(size_t{1});
    EXPECT_EQ(picture->GetWindow(), w.imageCtrl);
    EXPECT_EQ(picture->GetProportion(), 0);
    EXPECT_EQ(picture->GetFlag(), wxALL);
    EXPECT_EQ(picture->GetBorder(), 5);
}

TEST_F(MainWindow, PanelHasTheKeyboardAndTheFrameIsMaximised) {
    // Focus and maximising are settled by the window system through events, so both are awaited
    // while events are pumped instead of being read once.
    EXPECT_TRUE(inproc::pumpUntil([this] { return wxWindow::FindFocus() == win()->panel; }))
        << "the panel never got the focus";
    EXPECT_TRUE(inproc::pumpUntil([this] { return win()->IsMaximized(); }))
        << "the frame was never maximised";
}

// Before the first letter the black square follows the panel: whole in a small window, 960 again
// in a large one. Once a picture has replaced it, a resize leaves that picture alone.
TEST_F(MainWindow, BlackSquareFitsThePanelUntilTheFirstPicture) {
    vantor::Mywin& w = *win();
    auto side = [&] { return w.imageCtrl->GetBitmap().GetWidth(); };
    // The frame has to leave the maximised state first, because the window manager decides the
    // size of a maximised one. The second wait makes sure the panel has really taken the new size
    // before a caller looks at the picture.
    auto resize = [&](int width, int height) {
        w.Maximize(false);
        ASSERT_TRUE(inproc::pumpUntil([&] { return !w.IsMaximized(); }));
        w.SetClientSize(width, height);
        ASSERT_TRUE(
            inproc::pumpUntil([&] { return w.panel->GetClientSize() == wxSize(width, height); }));
    };

    resize(800, 400);
    // Height is the tighter side here: 400 less the 5-pixel border above and below the picture
    // gives 390.
    ASSERT_TRUE(inproc::pumpUntil([&] { return side() == 390; })) << side();
    const wxBitmap b = w.imageCtrl->GetBitmap();
    EXPECT_EQ(b.GetHeight(), 390);
    EXPECT_TRUE(inproc::colourNear(inproc::pixel(b, 389, 389), *wxBLACK));
    w.panel->Layout();
    // Rows run from 0 to 399, and the bottom border takes the last five, so 394 is the last row
    // the picture may use. Starting at 5, a 390-pixel square ends exactly there.
    EXPECT_LE(w.imageCtrl->GetRect().GetBottom(), 400 - 1 - 5);

    w.Maximize();
    EXPECT_TRUE(inproc::pumpUntil([&] { return side() == 960; })) << side();

    // A width of 1200 scaled to 960 turns the height of 800 into 640. That is taller than the
    // 400-pixel panel, so an unchanged size proves the resize did not refit the picture.
    vantor::showPicture(w, "apple");  // 1200x800
    resize(800, 400);
    EXPECT_EQ(w.imageCtrl->GetBitmap().GetSize(), wxSize(960, 640));
}

}  // namespace
