// The layout of the viewer's contact sheets: one picture per clip, a column per sampled time of the
// clip and a row per view, tiled over the window's client area. CViewerScene draws the tiles; this
// says where they go and what they show (no GL).
#pragma once

namespace contact_sheet
{
constexpr int kTimes = 3; // columns: the clip at these shares of its length
constexpr float kTimeShares[kTimes] = {0.25f, 0.5f, 0.75f};
constexpr int kViews = 2;                  // rows: the views below, top row first
constexpr float kFigureHeightShare = 0.6f; // of a tile's height, the figure's

// A camera direction around the figure, radians (yaw 0 looks from the front, +Z; positive yaw
// turns the eye towards +X).
struct VIEW
{
    float yaw, pitch;
};
constexpr VIEW kViewOf[kViews] = {
    {0.785398f, 0.3f},  // three-quarter view: front right, a little from above
    {1.570796f, 0.05f}, // the side (the figure's left side, from +X), nearly level
};

// A tile in window pixels, OpenGL's way (x from the left, y from the bottom).
struct TILE
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Tile of time column (0 to kTimes - 1) and view row (0 to kViews - 1, 0 at the top) on a sheet of
// width x height pixels: the sheet split evenly, the pixels left over (fewer than a tile) staying
// empty at the right and the bottom. Tiles are at least one pixel wide and high.
TILE Tile(int width, int height, int column, int row);
} // namespace contact_sheet
