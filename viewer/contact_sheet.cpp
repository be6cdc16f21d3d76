// Contact sheet tiles.
#include "viewer/contact_sheet.h"

#include <algorithm>

namespace contact_sheet
{
TILE Tile(int width, int height, int column, int row)
{
    TILE tile;
    tile.width = std::max(width / kTimes, 1);
    tile.height = std::max(height / kViews, 1);
    tile.x = column * tile.width;
    // Rows count from the top; OpenGL's y from the bottom of the window.
    tile.y = height - (row + 1) * tile.height;
    return tile;
}
} // namespace contact_sheet
