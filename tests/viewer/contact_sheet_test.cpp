// The contact sheet's tiles: a column per sampled time and a row per view, the first row at the top,
// side by side without overlap inside the sheet, the pixels left over at the right and the bottom.
#include "viewer/contact_sheet.h"

#include <gtest/gtest.h>

TEST(ContactSheet, TilesSplitTheSheetEvenlyFromTheTopLeft)
{
    using namespace contact_sheet;
    struct CASE
    {
        int width, height, tileWidth, tileHeight;
    };
    for (const CASE& c : {CASE{800, 600, 266, 300}, CASE{1280, 1024, 426, 512}, CASE{2, 1, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        for (int row = 0; row < kViews; ++row)
            for (int column = 0; column < kTimes; ++column)
            {
                const TILE t = Tile(c.width, c.height, column, row);
                EXPECT_EQ(t.width, c.tileWidth);
                EXPECT_EQ(t.height, c.tileHeight);
                EXPECT_EQ(t.x, column * c.tileWidth) << "left to right by time";
                // Row 0 at the top: OpenGL's y counts from the bottom.
                EXPECT_EQ(t.y + t.height, c.height - row * c.tileHeight) << "top to bottom by view";
            }
    }
    EXPECT_EQ(Tile(800, 600, kTimes - 1, kViews - 1).y, 0) << "an even split leaves no row below the last";
}
