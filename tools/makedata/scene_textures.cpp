// Procedural painting of the environment's textures. All are tileable where the geometry repeats
// them (ground, roads, walls, roofs); walls and roofs are painted one bay or one tile group at a time.
#include "tools/makedata/scene_textures.h"

#include "tools/makedata/noise.h"
#include "tools/makedata/quat_util.h"
#include "tools/makedata/texture_painter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Paints the environment's textures pixel by pixel. PaintSceneTexture creates an image of the size
// listed in kDefs and has PaintPixels call PaintAt, which picks one painter by texture number. A
// painter works out its colour from u, v and fixed seeds, keeping no state between pixels, by
// layering noise, cells and drawn shapes. The wall painters share Window, which draws over the
// wall colour they pass in.
struct TEXTURE_DEF
{
    const char* file;
    int width, height;
};

// Indexed directly by texture number, so the rows must stay in the order of the kTex constants and
// the number must lie in 0 to kSceneTextureCount - 1.
const TEXTURE_DEF kDefs[kSceneTextureCount] = {
    {"grass.jpg", 512, 512},         {"meadow.jpg", 512, 512},     {"field.jpg", 512, 512},
    {"road.bmp", 256, 512},          {"paving.bmp", 512, 512},     {"plaster.bmp", 256, 256},
    {"plaster_ochre.bmp", 256, 256}, {"shopfront.bmp", 512, 256},  {"brick.jpg", 256, 256},
    {"gable_wood.tga", 256, 256},    {"roof_tiles.tga", 256, 256}, {"roof_slate.tga", 256, 256},
    {"church_stone.jpg", 256, 512},  {"bark.tga", 128, 256},       {"spruce.tga", 256, 256},
    {"leaves.tga", 256, 256},        {"rock.tga", 256, 256},       {"hills.jpg", 512, 256},
};

// floor keeps the result from going negative: -0.25 gives 0.75, so patterns go on evenly below
// zero.
float Fract(float x)
{
    return x - std::floor(x);
}

// Grass and meadow differ only in base colour and seed. One call uses seed to seed + 3, so the
// seeds of two textures should be at least 4 apart, as 11 and 21 are, or they would share
// patterns.
vec Grass(float u, float v, const vec& base, uint32_t seed)
{
    const float large = TileNoise(u, v, 3, 3, seed);
    const float mid = TileNoise(u, v, 16, 3, seed + 1);
    const float fine = TileNoise(u, v, 128, 2, seed + 2);
    vec c = base * (0.72f + 0.35f * large + 0.2f * (mid - 0.5f));
    c = c * (0.82f + 0.3f * fine);
    // Sparse flowers and bare spots.
    const float speck = LatticeValue(static_cast<int>(u * 512), static_cast<int>(v * 512), seed + 3);
    if (speck > 0.9975f)
        c = speck > 0.9988f ? Rgb(235, 230, 120) : Rgb(240, 240, 240);
    // The earth share grows from 0 at mid = 0.28 to 0.56 at mid = 0, so bare spots have soft
    // edges. It comes after the flowers and tints those as well.
    if (mid < 0.28f)
        c = MixColor(c, Rgb(120, 100, 70), (0.28f - mid) * 2.0f);
    return c;
}

vec Field(float u, float v)
{
    // 24 whole waves fit the tile, so its top and bottom join. Laid out at 600 units per repeat, a
    // furrow is 25 units wide. The noise shifts the phase and makes the lines waver.
    const float furrow = 0.5f + 0.5f * std::sin(v * 2.0f * kPi * 24.0f + 1.5f * TileNoise(u, v, 4, 2, 41));
    const float clods = TileNoise(u, v, 64, 3, 42);
    vec c = MixColor(Rgb(96, 70, 48), Rgb(138, 104, 72), furrow);
    c = c * (0.8f + 0.35f * clods);
    // A thin line of young crop on each ridge.
    if (furrow > 0.9f && TileNoise(u, v, 128, 1, 43) > 0.45f)
        c = MixColor(c, Rgb(90, 130, 50), 0.7f);
    return c;
}

vec Road(float u, float v)
{
    // Curb stones along both edges, cobbles in between; u across, v along (two widths per tile).
    const float edge = std::min(u, 1.0f - u);
    // edge is the distance to the nearer side. The curb limit of 0.07 is about 18 units on a road
    // 260 units wide.
    const float grain = TileNoise(u, v, 64, 2, 51);
    if (edge < 0.07f)
    {
        // Ten stones per repeat of 520 units make each curb stone 52 units long.
        const float joint = Fract(v * 10.0f);
        vec c = Rgb(170, 165, 155) * (0.85f + 0.25f * grain);
        if (joint < 0.03f || edge < 0.006f)
            c = c * 0.55f;
        return c;
    }
    // The tile is twice as long as the road is wide, so 9 cells across and 18 along give cobbles
    // about 29 units in both directions.
    const CELL_SAMPLE cell = CellNoise(u * 9.0f, v * 18.0f, 18, 52);
    // The two nearest cell points are equally far away on the border between stones, so a small
    // difference means mortar. Up to 0.02 it is pure mortar, from 0.12 pure stone.
    const float mortar = SmoothStep(0.02f, 0.12f, cell.second - cell.nearest);
    vec stone = MixColor(Rgb(118, 112, 104), Rgb(150, 140, 126), cell.value);
    stone = stone * (0.85f + 0.25f * grain) * (1.05f - 0.25f * cell.nearest);
    // Wear along the middle, where people walk.
    stone = stone * (1.0f + 0.08f * std::exp(-((u - 0.5f) * (u - 0.5f)) / 0.02f));
    return MixColor(Rgb(70, 64, 56), stone, mortar);
}

vec Paving(float u, float v)
{
    // The row count has to be even, because odd rows are shifted by half a slab and the pattern
    // must alternate across the tile's edge too. The same holds for the brick, church and roof
    // rows.
    const float rows = 6.0f;
    const float row = std::floor(v * rows);
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    const float x = Fract(u * 4.0f + shift), y = Fract(v * rows);
    // Gives a slab one number for all its pixels and so one tone. 17 is larger than the number of
    // columns, which keeps the numbers of different rows apart.
    const int slab = static_cast<int>(std::floor(u * 4.0f + shift)) + static_cast<int>(row) * 17;
    const float tone = LatticeValue(slab, 5, 61);
    const float grain = TileNoise(u, v, 64, 3, 62);
    vec c = MixColor(Rgb(176, 168, 152), Rgb(205, 196, 178), tone) * (0.86f + 0.22f * grain);
    const float joint = std::min(std::min(x, 1.0f - x) * 4.0f, std::min(y, 1.0f - y) * rows);
    if (joint < 0.03f)
        c = c * 0.6f;
    return c;
}

// One window with frame, glazing bars, sill and shutters, drawn over base into the rectangle.
vec Window(float u, float v, const vec& base, float u0, float v0, float u1, float v1, const vec& shutter)
{
    const float fw = 0.022f; // frame width
    // Points outside the rectangle are settled first: shutters, then sill and lintel, then drips,
    // else the wall as passed in. Inside, the frame wins over the glazing bars and those over the
    // glass.
    const bool inFrame = u > u0 && u < u1 && v > v0 && v < v1;
    const float sw = 0.16f; // shutter width
    if (!inFrame)
    {
        // Shutters on both sides with horizontal slats.
        if (v > v0 && v < v1 && ((u > u0 - sw && u < u0) || (u > u1 && u < u1 + sw)))
        {
            // 14 slats share the window's height whatever its size; the lowest quarter of each is
            // darkened as its shadow.
            const float slat = Fract((v - v0) / (v1 - v0) * 14.0f);
            return shutter * (slat < 0.25f ? 0.7f : 1.0f);
        }
        // Sill and lintel.
        if (u > u0 - 0.03f && u < u1 + 0.03f && ((v > v0 - 0.035f && v <= v0) || (v >= v1 && v < v1 + 0.02f)))
            return Rgb(215, 210, 200);
        // Weathering drips below the sill.
        if (u > u0 && u < u1 && v < v0 && v > v0 - 0.2f)
            return base * (0.9f + 0.1f * (v0 - v) / 0.2f);
        return base;
    }
    if (u < u0 + fw || u > u1 - fw || v < v0 + fw || v > v1 - fw)
        return Rgb(236, 234, 226);
    // The cross bar sits at 62 percent of the height, which leaves taller panes below: for v0 =
    // 0.3 and v1 = 0.82 it lies at about 0.62.
    const float mu = 0.5f * (u0 + u1), mv = v0 + 0.62f * (v1 - v0);
    if (std::fabs(u - mu) < fw * 0.45f || std::fabs(v - mv) < fw * 0.45f)
        return Rgb(230, 228, 220);
    // Glass: dark with a sky reflection growing towards the top.
    const float t = (v - v0) / (v1 - v0);
    const vec glass = MixColor(Rgb(34, 44, 58), Rgb(120, 150, 175), 0.2f + 0.5f * t * t);
    // Adding t to the phase slants the bright streaks across the glass.
    const float streak = std::fabs(Fract((u - u0) * 3.0f + t * 0.8f) - 0.5f) < 0.05f ? 1.15f : 1.0f;
    return glass * streak;
}

vec Plaster(float u, float v, const vec& wall, const vec& shutter, uint32_t seed)
{
    const float n = TileNoise(u, v, 8, 4, seed);
    // Taking only a quarter of v stretches the noise upwards, which turns spots into vertical
    // streaks.
    const float streaks = TileNoise(u * 1.0f, v * 0.25f, 16, 2, seed + 1);
    vec base = wall * (0.88f + 0.16f * n) * (0.95f + 0.08f * streaks);
    if (v < 0.035f)
        base = base * 0.82f; // the string course between floors
    // With shutters of 0.16 on either side the window spans 0.16 to 0.84, so nothing is cut off at
    // the edge of the bay.
    return Window(u, v, base, 0.32f, 0.3f, 0.68f, 0.82f, shutter);
}

vec Shopfront(float u, float v)
{
    // Two bays: a wide window on the left, a door on the right, a stone plinth below both.
    const float n = TileNoise(u, v, 16, 4, 71);
    vec base = Rgb(200, 190, 168) * (0.88f + 0.16f * n);
    if (v < 0.1f)
        return Rgb(130, 126, 118) * (0.85f + 0.25f * TileNoise(u, v, 64, 2, 72));
    // Doubling u gives the left bay its own range of 0 to 1. The shutters reach from 0.06 to 0.94,
    // so they stay in this half.
    if (u < 0.5f)
        return Window(u * 2.0f, v, base, 0.22f, 0.28f, 0.78f, 0.78f, Rgb(70, 90, 60));
    // The right bay also gets a range of 0 to 1; u = 0.75 becomes 0.5, the middle of the door.
    const float du = u * 2.0f - 1.0f;
    const float d0 = 0.3f, d1 = 0.7f, top = 0.8f;
    // Takes the opening grown by 0.04 and leaves out the opening itself, so only the border around
    // it remains.
    if (du > d0 - 0.04f && du < d1 + 0.04f && v < top + 0.04f && !(du > d0 && du < d1 && v < top))
        return Rgb(220, 214, 200); // door surround
    if (du > d0 && du < d1 && v < top)
    {
        // The plinth has already returned below 0.1, so t runs from 0 at the visible foot of the
        // door to 1 at its top.
        const float t = (v - 0.1f) / (top - 0.1f);
        if (t > 0.72f && du > d0 + 0.05f && du < d1 - 0.05f && v < top - 0.04f)
            return MixColor(Rgb(40, 50, 60), Rgb(110, 130, 150), t - 0.6f); // fanlight
        const float grain = TileNoise(du * 0.3f, v * 2.0f, 32, 3, 73);
        vec wood = Rgb(110, 62, 36) * (0.8f + 0.3f * grain);
        const float px = std::fabs(du - 0.5f * (d0 + d1));
        // px is the distance from the door's middle, so one comparison draws a groove on both
        // sides, 0.09 away; the second draws the cross groove.
        if (std::fabs(px - 0.09f) < 0.012f || std::fabs(t - 0.35f) < 0.012f)
            wood = wood * 0.7f; // panels
        if (std::fabs(du - (d1 - 0.05f)) < 0.012f && std::fabs(t - 0.45f) < 0.02f)
            wood = Rgb(210, 190, 110); // handle
        return wood;
    }
    return base;
}

vec Brick(float u, float v)
{
    const float rows = 36.0f;
    const float row = std::floor(v * rows);
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    // Bricks are a ninth of the tile long and a thirty-sixth high, four to one. by needs the
    // larger mortar share because it is a fraction of the short side.
    const float bx = Fract(u * 9.0f + shift), by = Fract(v * rows);
    const int id = static_cast<int>(std::floor(u * 9.0f + shift)) * 31 + static_cast<int>(row) * 7;
    vec brick = MixColor(Rgb(150, 66, 46), Rgb(182, 96, 66), LatticeValue(id, 1, 81));
    brick = brick * (0.86f + 0.2f * TileNoise(u, v, 64, 2, 82));
    vec c = (bx < 0.06f || by < 0.14f) ? Rgb(190, 180, 165) : brick;
    // Stone lintel and sill around a window.
    if (u > 0.3f && u < 0.7f && ((v > 0.82f && v < 0.88f) || (v > 0.25f && v < 0.3f)))
        return Rgb(200, 195, 180);
    // The stone bands returned above are wider and taller than Window's own sill and lintel and
    // take their place; only the window, its shutters and the drips are left to draw here.
    return Window(u, v, c, 0.34f, 0.3f, 0.66f, 0.82f, Rgb(80, 60, 40)) * 1.0f;
}

vec Gable(float u, float v)
{
    const float board = Fract(u * 12.0f);
    // Stretched along v so that the grain follows the upright boards.
    const float grain = TileNoise(u * 12.0f / 12.0f, v * 0.3f, 64, 3, 91);
    // One number per board gives all its pixels the same tone and sets neighbours apart.
    const int id = static_cast<int>(u * 12.0f);
    vec c = MixColor(Rgb(92, 58, 34), Rgb(120, 80, 48), LatticeValue(id, 3, 92)) * (0.8f + 0.35f * grain);
    if (board < 0.06f)
        c = c * 0.45f;
    return c;
}

// Serves both roof coverings, which differ in colours, seeds and rows. rowsPerTile should be an
// even whole number; otherwise the half-tile shift breaks at the tile's edge.
vec RoofTiles(float u, float v, const vec& a, const vec& b, float rowsPerTile, uint32_t seed)
{
    const float row = std::floor(v * rowsPerTile);
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    const float tx = Fract(u * 8.0f + shift), ty = Fract(v * rowsPerTile);
    const int id = static_cast<int>(std::floor(u * 8.0f + shift)) * 13 + static_cast<int>(row) * 5;
    vec c = MixColor(a, b, LatticeValue(id, 7, seed));
    c = c * (0.85f + 0.2f * TileNoise(u, v, 32, 3, seed + 1));
    // Rounded across each tile, shadowed where the next row overlaps it.
    c = c * (0.78f + 0.3f * std::sin(tx * kPi));
    // The shadow fades over the lowest 35 percent of a row: ty = 0 gives a factor of 0.65, ty =
    // 0.175 gives 0.825, and from 0.35 on it is 1.
    c = c * (0.65f + 0.35f * SmoothStep(0.0f, 0.35f, ty));
    return c;
}

vec Church(float u, float v)
{
    const float rows = 20.0f;
    const float row = std::floor(v * rows);
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    const float bx = Fract(u * 3.0f + shift), by = Fract(v * rows);
    const int id = static_cast<int>(std::floor(u * 3.0f + shift)) * 19 + static_cast<int>(row) * 3;
    vec c = MixColor(Rgb(178, 170, 150), Rgb(204, 196, 176), LatticeValue(id, 9, 101));
    c = c * (0.85f + 0.2f * TileNoise(u, v, 32, 4, 102));
    if (bx < 0.03f || by < 0.06f)
        c = c * 0.7f;
    // A tall round-headed window with leaded panes.
    const float cu = 0.5f, hw = 0.11f, v0 = 0.25f, v1 = 0.72f;
    const float du = std::fabs(u - cu);
    // The arch rises from 0.72 at the jambs to 0.775 in the middle. The factor 0.5 makes up for
    // the image being twice as high as wide, so the head is round in pixels. max keeps the root
    // valid in the surround, where du exceeds hw.
    const float archTop = v1 + std::sqrt(std::max(0.0f, hw * hw - du * du)) * 0.5f;
    if (du < hw + 0.025f && v > v0 - 0.015f && v < archTop + 0.02f)
    {
        if (du < hw && v > v0 && v < archTop)
        {
            // 18 panes per unit of u and 36 per unit of v are both about 14 pixels in a 256 by 512
            // image, so the panes come out square.
            const float lead = std::min(Fract((u - cu + hw) * 18.0f), Fract(v * 36.0f));
            return lead < 0.12f ? Rgb(40, 40, 40)
                                : MixColor(Rgb(60, 70, 110), Rgb(120, 90, 130), Fract(v * 5.0f));
        }
        return Rgb(220, 214, 198);
    }
    return c;
}

vec Bark(float u, float v)
{
    // v is squeezed to 0.15, which draws the noise out into long ridges up the trunk.
    const float ridges = TileNoise(u * 1.0f, v * 0.15f, 16, 3, 111);
    const float fine = TileNoise(u, v, 64, 2, 112);
    vec c = MixColor(Rgb(60, 45, 34), Rgb(112, 94, 76), ridges);
    return c * (0.8f + 0.35f * fine);
}

vec Needles(float u, float v)
{
    const float n = TileNoise(u, v, 32, 4, 121);
    const float fine = TileNoise(u, v, 128, 2, 122);
    // Four layers per tile, each brightening from 0.75 to nearly 1 upwards and then dropping back,
    // which reads as one row of branches shading the next.
    const float layer = 0.75f + 0.25f * Fract(v * 4.0f);
    vec c = MixColor(Rgb(24, 56, 34), Rgb(58, 100, 52), n) * layer;
    return c * (0.8f + 0.35f * fine);
}

vec Leaves(float u, float v)
{
    const CELL_SAMPLE cell = CellNoise(u * 12.0f, v * 12.0f, 12, 131);
    const float fine = TileNoise(u, v, 64, 3, 132);
    vec c = MixColor(Rgb(44, 86, 34), Rgb(102, 150, 58), cell.value);
    // Brightest at the middle of a cell and darker away from it, so a cell looks like a curved
    // leaf; the thin line between cells is darkened further below.
    c = c * (1.1f - 0.6f * cell.nearest) * (0.8f + 0.35f * fine);
    if (cell.second - cell.nearest < 0.05f)
        c = c * 0.6f;
    return c;
}

vec Rock(float u, float v)
{
    const float n = TileNoise(u, v, 4, 5, 141);
    const CELL_SAMPLE crack = CellNoise(u * 6.0f, v * 6.0f, 6, 142);
    vec c = MixColor(Rgb(92, 90, 86), Rgb(158, 154, 146), n);
    if (crack.second - crack.nearest < 0.04f)
        c = c * 0.55f;
    const float lichen = TileNoise(u, v, 16, 3, 143);
    // The lichen starts at a share of 0 at 0.66 and reaches 0.85 at full noise, so its patches
    // have no hard rim.
    if (lichen > 0.66f)
        c = MixColor(c, Rgb(150, 150, 80), (lichen - 0.66f) * 2.5f);
    return c;
}

vec Hills(float u, float v)
{
    // Forested slopes fading into haze towards the top of the strip.
    const float forest = TileNoise(u, v * 0.5f, 16, 4, 151);
    const float trees = TileNoise(u, v, 128, 2, 152);
    vec c = MixColor(Rgb(40, 70, 50), Rgb(80, 110, 66), forest) * (0.8f + 0.35f * trees);
    const float fields = TileNoise(u, v, 8, 2, 153);
    // Fields appear only low on the strip. AddHills puts its middle ring at v = 0.35, so they lie
    // on the gentle foot and a little above it.
    if (v < 0.45f && fields > 0.62f)
        c = MixColor(c, Rgb(140, 140, 80), 0.6f);
    const vec haze = Rgb(110, 150, 170);
    // The haze share is 0.25 up to v = 0.2 and rises to 0.8 at the crest, so the hills fade into
    // the distance.
    return MixColor(c, haze, 0.25f + 0.55f * SmoothStep(0.2f, 1.0f, v));
}

// Hills have no case of their own and come from the default. A texture added without a case here
// would be painted as hills too.
vec PaintAt(int texture, float u, float v)
{
    switch (texture)
    {
    case kTexGrass:
        return Grass(u, v, Rgb(104, 156, 60), 11);
    case kTexMeadow:
        return Grass(u, v, Rgb(150, 148, 76), 21);
    case kTexField:
        return Field(u, v);
    case kTexRoad:
        return Road(u, v);
    case kTexPaving:
        return Paving(u, v);
    case kTexPlaster:
        return Plaster(u, v, Rgb(232, 220, 188), Rgb(64, 104, 70), 31);
    case kTexPlasterOchre:
        return Plaster(u, v, Rgb(214, 168, 100), Rgb(110, 70, 44), 33);
    case kTexShopfront:
        return Shopfront(u, v);
    case kTexBrick:
        return Brick(u, v);
    case kTexGable:
        return Gable(u, v);
    case kTexRoofTiles:
        return RoofTiles(u, v, Rgb(150, 60, 40), Rgb(186, 88, 56), 8.0f, 161);
    case kTexRoofSlate:
        return RoofTiles(u, v, Rgb(64, 70, 80), Rgb(92, 98, 110), 10.0f, 171);
    case kTexChurch:
        return Church(u, v);
    case kTexBark:
        return Bark(u, v);
    case kTexSpruce:
        return Needles(u, v);
    case kTexLeaves:
        return Leaves(u, v);
    case kTexRock:
        return Rock(u, v);
    default:
        return Hills(u, v);
    }
}
} // namespace

const char* SceneTextureFile(int texture)
{
    return kDefs[texture].file;
}

GEN_IMAGE PaintSceneTexture(int texture)
{
    GEN_IMAGE image(kDefs[texture].width, kDefs[texture].height, 3);
    // texture is captured by value, so the painter needs nothing but its own copy and the pixel's
    // coordinates.
    PaintPixels(image, [texture](float u, float v) { return PaintAt(texture, u, v); });
    return image;
}
