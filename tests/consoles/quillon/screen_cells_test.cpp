// The flush between the wanted and the shown screen sends changed cells only
// (no terminal open here: the cells are counted, not drawn).
#include <gtest/gtest.h>

#include <memory>

#include "consoles/quillon/screen_cells.h"

namespace {

using quillon::State;

TEST(QuillonScreenCells, OnlyChangedCellsAreSent) {
    auto s = std::make_unique<State>();
    quillon::reset_screens(*s);
    EXPECT_EQ(quillon::flush_screen(*s), 25 * 80) << "the first flush writes every cell";
    EXPECT_EQ(quillon::flush_screen(*s), 0);
    quillon::put_cell(*s, 5, 3, ' ', quillon::kNormal);
    EXPECT_EQ(quillon::flush_screen(*s), 0) << "the same cell again";
    quillon::put_cell(*s, 5, 3, 'A', quillon::kNormal);
    quillon::put_cell(*s, 79, 24, ' ', quillon::kInverse);
    EXPECT_EQ(quillon::flush_screen(*s), 2);
    quillon::put_cell(*s, 5, 3, 'B', quillon::kNormal);
    quillon::put_cell(*s, 5, 3, 'A', quillon::kNormal);
    EXPECT_EQ(quillon::flush_screen(*s), 0) << "changed and changed back between flushes";
    s->repaint_all = true;
    EXPECT_EQ(quillon::flush_screen(*s), 25 * 80) << "after the terminal lost its picture";
    quillon::put_text(*s, 78, 24, "HGR");
    EXPECT_EQ(s->wanted[24][79], quillon::make_cell('G', quillon::kNormal))
        << "text stops at the edge";
    EXPECT_EQ(quillon::flush_screen(*s), 2);
}

}  // namespace
