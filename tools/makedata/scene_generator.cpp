// Layout and geometry of the environment. Everything is placed from a fixed-seed random stream,
// so the scene is the same on every run.
#include "tools/makedata/scene_generator.h"

#include "tools/makedata/building_builder.h"
#include "tools/makedata/mesh_set.h"
#include "tools/makedata/noise.h"
#include "tools/makedata/quat_util.h"
#include "tools/makedata/random_stream.h"
#include "tools/makedata/scene_layout.h"
#include "tools/makedata/scene_paths.h"
#include "tools/makedata/scene_textures.h"
#include "tools/makedata/vegetation_builder.h"

#include <cmath>
#include <vector>

namespace
{
// Lays out the environment and turns it into meshes. BuildScene registers the materials in one
// CMeshSet and adds the fixed geometry; the placing functions then draw candidates from one shared
// CRandomStream, ask CSceneLayout whether the spot is free, take it and add the mesh. An accepted
// object narrows the room for later ones and a draw advances the stream, so the order of calls
// decides the scene. MoveInto hands the finished geometry to the model at the end.
constexpr float kGroundY = -2.0f; // the grass lies a little below the roads and the plaza
// Ground at -2, plaza at -0.4 and road at 0 are kept apart because they overlap in plan; at equal
// heights they would flicker through each other.
constexpr float kPlazaY = -0.4f;
constexpr float kRoadY = 0.0f;
constexpr float kRoadHalfWidth = 130.0f;
const vec kHillCentre(2000.0f, 0.0f, -250.0f);

// Plaza rectangle around the origin.
constexpr float kPlazaX0 = -520.0f, kPlazaX1 = 460.0f, kPlazaZ0 = -380.0f, kPlazaZ1 = 960.0f;
const vec kPedestal(300.0f, 0.0f, 250.0f); // under the morph sculpture

// The village: where houses may stand.
constexpr float kVillageX0 = -800.0f, kVillageX1 = 4800.0f, kVillageZ0 = -3800.0f, kVillageZ1 = 3300.0f;

// Material indices handed out by AddMaterials. The building and vegetation groups are passed on as
// they are to the functions that build houses, the church, trees and rocks.
struct MATERIALS
{
    int grass, meadow, field, road, paving;
    BUILDING_MATERIALS building;
    VEGETATION_MATERIALS vegetation;
    int hills;
};

MATERIALS AddMaterials(CMeshSet& set)
{
    auto add = [&](const char* name, int texture)
    { return set.AddMaterial(name, SceneTextureFile(texture)); };
    MATERIALS m;
    m.grass = add("grass", kTexGrass);
    m.meadow = add("meadow", kTexMeadow);
    m.field = add("field", kTexField);
    m.road = add("road", kTexRoad);
    m.paving = add("paving", kTexPaving);
    m.building.groundFloor = add("shopfront", kTexShopfront);
    m.building.upperWalls[0] = add("plaster", kTexPlaster);
    m.building.upperWalls[1] = add("plaster_ochre", kTexPlasterOchre);
    m.building.upperWalls[2] = add("brick", kTexBrick);
    // Reuses the brick index, so this has to come after upperWalls[2] is set.
    m.building.chimney = m.building.upperWalls[2];
    m.building.gable = add("gable", kTexGable);
    m.building.roofs[0] = add("roof_tiles", kTexRoofTiles);
    m.building.roofs[1] = add("roof_slate", kTexRoofSlate);
    m.building.churchStone = add("church_stone", kTexChurch);
    m.vegetation.bark = add("bark", kTexBark);
    m.vegetation.needles = add("spruce", kTexSpruce);
    m.vegetation.leaves = add("leaves", kTexLeaves);
    m.vegetation.rock = add("rock", kTexRock);
    m.hills = add("hills", kTexHills);
    return m;
}

// Ground: 500-unit tiles; grass in the village, a patchwork of meadows and fields around it.
void AddGround(CMeshSet& set, const MATERIALS& mat)
{
    // The loops cover x from -7000 to 11000 and z from -9500 to 9000, which just takes in the
    // hills' inner ring of radius 9000 around (2000, -250). Shrinking the area would open a gap
    // before the hills.
    const float tile = 500.0f;
    for (float z = -9500.0f; z < 9000.0f; z += tile)
        for (float x = -7000.0f; x < 11000.0f; x += tile)
        {
            // A tile is judged by its low corner. The extra tile on the low sides takes in tiles
            // that start outside but reach into the village: the one at x = -1000 ends at -500,
            // past the border at -800.
            const bool village =
                x >= kVillageX0 - tile && x < kVillageX1 && z >= kVillageZ0 - tile && z < kVillageZ1;
            // Blocks of up to three by three tiles share one cell and so one material. floor is
            // needed because a plain cast rounds towards zero and would merge the cells on both
            // sides of it.
            const int px = static_cast<int>(std::floor(x / 1500.0f)),
                      pz = static_cast<int>(std::floor(z / 1500.0f));
            const float patch = LatticeValue(px, pz, 7);
            int material = mat.grass;
            float scale = 400.0f;
            bool turned = false;
            if (village)
                material = mat.grass;
            else if (patch < 0.3f)
            {
                material = mat.field;
                scale = 600.0f;
                // Uses another seed than the choice of material, but the same cell, so all tiles
                // of one field turn their furrows the same way.
                turned = LatticeValue(px, pz, 8) > 0.5f;
            }
            else if (patch < 0.6f)
                material = mat.meadow;
            CMeshBuilder b = set.Builder(material, 4);
            auto uv = [&](float wx, float wz) {
                // Coordinates come from the world position, not from the tile, so the pattern runs
                // on across tile borders although 500 units is no whole number of repeats.
                // Swapping the two axes turns the furrows by 90 degrees.
                return turned ? UV{wz / scale, wx / scale} : UV{wx / scale, wz / scale};
            };
            // The corners are ordered so that (p1 - p0) x (p2 - p0) points up. The road and the
            // plaza use the same winding; reversing it would turn the surface to face down.
            const vec p0(x, kGroundY, z + tile), p1(x + tile, kGroundY, z + tile), p2(x + tile, kGroundY, z),
                p3(x, kGroundY, z);
            b.Quad(p0, p1, p2, p3, uv(p0.x, p0.z), uv(p1.x, p1.z), uv(p2.x, p2.z), uv(p3.x, p3.z));
        }
}

// A ring of wooded hills on the horizon, facing inwards.
void AddHills(CMeshSet& set, const MATERIALS& mat)
{
    const int steps = 144;
    const float radii[3] = {9000.0f, 10200.0f, 11800.0f};
    // One column more than there are steps: the last stands on the first but carries u = 36
    // instead of 0, so the texture does not run backwards in the closing segment. That makes 145 *
    // 3 = 435 vertices.
    CMeshBuilder b = set.Builder(mat.hills, static_cast<size_t>((steps + 1) * 3));
    std::vector<uint16_t> idx;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(steps);
        // i % steps gives the closing column the noise of column 0, so both ends of the ring meet
        // at one height.
        const float crest =
            600.0f + 1800.0f * TileNoise(static_cast<float>(i % steps) / steps, 0.5f, 6, 3, 201);
        // The middle ring reaches only 30 percent of the crest, which makes a gentle foot and a
        // steeper upper slope. A crest of 1000 climbs about 302 over the first 1200 units and 700
        // over the next 1600.
        const float heights[3] = {kGroundY, crest * 0.3f, crest};
        const float vs[3] = {0.0f, 0.35f, 1.0f};
        for (int r = 0; r < 3; ++r)
        {
            const vec p = kHillCentre + vec(std::sin(a) * radii[r], heights[r], std::cos(a) * radii[r]);
            idx.push_back(b.Vertex(p, UV{36.0f * static_cast<float>(i) / steps, vs[r]}));
        }
    }
    for (int i = 0; i < steps; ++i)
        for (int r = 0; r < 2; ++r)
        {
            // Seen from the centre the angle grows to the left, so the next column comes first.
            const uint16_t a = idx[static_cast<size_t>(i * 3 + r)],
                           c = idx[static_cast<size_t>((i + 1) * 3 + r)];
            // Index r + 1 is the next ring outwards in the same column, since the vertices were
            // stored three per column. r stops at 1 to stay inside the column.
            const uint16_t a1 = idx[static_cast<size_t>(i * 3 + r + 1)],
                           c1 = idx[static_cast<size_t>((i + 1) * 3 + r + 1)];
            b.Triangle(c, a, a1);
            b.Triangle(c, a1, c1);
        }
}

// The cobbled road along the character's route; u across, v along.
void AddRoad(CMeshSet& set, const MATERIALS& mat, const std::vector<vec>& route)
{
    float travelled = 0.0f;
    for (size_t i = 0; i + 1 < route.size(); ++i)
    {
        const vec& a = route[i];
        const vec& c = route[i + 1];
        // The direction at a point is the chord between its two neighbours. The end of one quad
        // and the start of the next thus compute the same normal and share their corners, which
        // keeps bends free of cracks. At the ends of the route the segment itself is used.
        const vec prevDir = (i > 0 ? c - route[i - 1] : c - a);
        const vec nextDir = (i + 2 < route.size() ? route[i + 2] - a : c - a);
        vec na(-prevDir.z, 0, prevDir.x), nc(-nextDir.z, 0, nextDir.x);
        na.Normalize();
        nc.Normalize();
        const float step = std::sqrt((c.x - a.x) * (c.x - a.x) + (c.z - a.z) * (c.z - a.z));
        // The texture repeats every 4 * 130 = 520 units, two road widths, so a step of 40 units
        // advances v by about 0.077.
        const float v0 = travelled / (4.0f * kRoadHalfWidth),
                    v1 = (travelled + step) / (4.0f * kRoadHalfWidth);
        // Added before the plaza test, so skipped segments still count and v keeps following the
        // distance along the route.
        travelled += step;
        const vec mid = (a + c) * 0.5f;
        // A segment is dropped only when its middle lies more than 30 units inside the plaza, so
        // the road runs a little over the paving's edge instead of stopping short of it.
        if (mid.x > kPlazaX0 + 30 && mid.x < kPlazaX1 - 30 && mid.z > kPlazaZ0 + 30 && mid.z < kPlazaZ1 - 30)
            continue; // the plaza's paving carries the route there
        CMeshBuilder b = set.Builder(mat.road, 4);
        const vec y(0, kRoadY, 0);
        b.Quad(a - na * kRoadHalfWidth + y, a + na * kRoadHalfWidth + y, c + nc * kRoadHalfWidth + y,
               c - nc * kRoadHalfWidth + y, UV{1, v0}, UV{0, v0}, UV{0, v1}, UV{1, v1});
    }
}

void AddPlaza(CMeshSet& set, const MATERIALS& mat)
{
    CMeshBuilder b = set.Builder(mat.paving, 64);
    const float s = 400.0f;
    const vec p0(kPlazaX0, kPlazaY, kPlazaZ1), p1(kPlazaX1, kPlazaY, kPlazaZ1),
        p2(kPlazaX1, kPlazaY, kPlazaZ0), p3(kPlazaX0, kPlazaY, kPlazaZ0);
    b.Quad(p0, p1, p2, p3, UV{p0.x / s, p0.z / s}, UV{p1.x / s, p1.z / s}, UV{p2.x / s, p2.z / s},
           UV{p3.x / s, p3.z / s});
    // The sculpture's pedestal: a low drum with a narrower top.
    b.Cylinder(kPedestal + vec(0, kGroundY, 0), 78.0f, 74.0f, 30.0f, 16, 4.0f, 100.0f, true, false);
    // 28 is the top of the lower drum, kGroundY plus its height of 30; the two calls have to
    // change together.
    b.Cylinder(kPedestal + vec(0, 28.0f, 0), 55.0f, 50.0f, 20.0f, 16, 3.0f, 100.0f, true, false);
}

// Draws the shape only; origin and yaw are left to the caller. It gives 2 or 3 bays each way and 1
// to 3 floors. Adding, removing or reordering a draw shifts the stream and with it all objects
// placed afterwards.
HOUSE RandomHouse(CRandomStream& rng)
{
    HOUSE h;
    h.bays = 2 + rng.Index(2);
    h.depthBays = 2 + rng.Index(2);
    h.floors = 1 + rng.Index(3);
    h.wall = rng.Index(3);
    h.roof = rng.Unit() < 0.7f ? 0 : 1;
    h.chimney = rng.Unit() < 0.7f;
    return h;
}

// Looks at one point and counts the borders as inside. TryHouse passes the house's origin, so
// walls may reach over the border.
bool InVillage(const vec& p)
{
    return p.x >= kVillageX0 && p.x <= kVillageX1 && p.z >= kVillageZ0 && p.z <= kVillageZ1;
}

// Tests, reserves and builds in one step. The footprint must be taken before the next candidate is
// tested, or two houses could stand on one spot. A refusal leaves both layout and meshes
// unchanged, and the caller moves on without a second try.
bool TryHouse(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, const HOUSE& h)
{
    const LAYOUT_SHAPE shape = LAYOUT_SHAPE::Rect(h.origin, HouseHalfWidth(h), HouseHalfDepth(h), h.yaw);
    LAYOUT_RULES rules;
    rules.roadClearance = 25.0f;
    rules.cameraClearance = 160.0f;
    rules.aheadRange = 2000.0f;
    // At a depth of 1000 units the wedge reaches 100 + 350 units plus the house's bounding radius
    // to either side.
    rules.aheadSpread = 0.35f;
    rules.gap = 60.0f;
    if (!InVillage(h.origin) || !layout.Free(shape, rules))
        return false;
    layout.Take(shape);
    AddHouse(set, mat.building, h);
    return true;
}

bool TryTree(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, const vec& p, float height,
             bool conifer, float gap, CRandomStream& rng)
{
    // The footprint follows the height: at 900 units a conifer takes a circle of radius 243 and a
    // broadleaf tree one of 306.
    const LAYOUT_SHAPE shape = LAYOUT_SHAPE::Circle(p, conifer ? height * 0.27f : height * 0.34f);
    LAYOUT_RULES rules;
    rules.roadClearance = 10.0f;
    rules.cameraClearance = 140.0f;
    // Trees block the view over a shorter depth than houses, but aheadSpread keeps its wider
    // default of 0.6.
    rules.aheadRange = 900.0f;
    rules.gap = gap;
    if (!layout.Free(shape, rules))
        return false;
    layout.Take(shape);
    // rng is handed on only for accepted trees, so whatever the builder draws also depends on
    // which spots were free.
    conifer ? AddSpruce(set, mat.vegetation, p, height, rng)
            : AddBroadleaf(set, mat.vegetation, p, height, rng);
    return true;
}

// Houses on both sides of the road, fronts to the road, wherever the layout allows.
int AddRoadHouses(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, CRandomStream& rng)
{
    const std::vector<vec>& route = layout.Road();
    int count = 0;
    // Starts at 1 and stops before the last point so that both neighbours exist for the direction.
    // Taking every second point tries sites about 80 units apart; the layout's gap rule then thins
    // them out.
    for (size_t i = 1; i + 1 < route.size(); i += 2)
    {
        vec dir = route[i + 1] - route[i - 1];
        dir.y = 0;
        dir.Normalize();
        const vec side(-dir.z, 0, dir.x);
        for (int s = -1; s <= 1; s += 2)
        {
            if (rng.Unit() < 0.3f)
                continue;
            HOUSE h = RandomHouse(rng);
            // Half the depth is added to the setback so that the front, not the centre, stands 200
            // to 260 units from the road's centre line.
            const float hd = 0.5f * h.depthBays * kBayWidth;
            const float setback = kRoadHalfWidth + 70.0f + rng.Range(0.0f, 60.0f) + hd;
            h.origin = route[i] + side * (setback * static_cast<float>(s));
            h.origin.y = 0.0f;
            const vec face = side * static_cast<float>(-s); // towards the road
            // Yaw turns local +Z towards +X, so atan2 takes x first: a face of (1, 0, 0) gives 90
            // degrees. The house's front is its local +Z side.
            h.yaw = std::atan2(face.x, face.z) / kDegToRad;
            count += TryHouse(set, mat, layout, h) ? 1 : 0;
        }
    }
    return count;
}

// Rows of houses north of the plaza with their fronts to the south, where the camera looks from.
int AddVillageHouses(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, CRandomStream& rng)
{
    int count = 0;
    for (float z = 1250.0f; z < kVillageZ1; z += 760.0f)
        for (float x = kVillageX0 + 150.0f; x < kVillageX1; x += 820.0f)
        {
            // About a quarter of the grid cells stay empty, and the shifts below break up the
            // straight rows.
            if (rng.Unit() < 0.25f)
                continue;
            HOUSE h = RandomHouse(rng);
            h.origin = vec(x + rng.Range(-80.0f, 80.0f), 0.0f, z + rng.Range(-90.0f, 90.0f));
            // 180 degrees turns the front from +Z to -Z, towards a camera that looks along +Z.
            h.yaw = 180.0f + rng.Range(-12.0f, 12.0f);
            count += TryHouse(set, mat, layout, h) ? 1 : 0;
        }
    // A few farmsteads in the south, turned towards the camera's side.
    for (int i = 0; i < 40; ++i)
    {
        HOUSE h = RandomHouse(rng);
        // z ends at 800, well short of the first village row at 1250, so these attempts fill the
        // area the grid leaves out.
        h.origin = vec(rng.Range(kVillageX0, kVillageX1), 0.0f, rng.Range(kVillageZ0, 800.0f));
        h.yaw = 180.0f + rng.Range(-40.0f, 40.0f);
        count += TryHouse(set, mat, layout, h) ? 1 : 0;
    }
    return count;
}

// Makes up to 26 * 15 + 220 = 610 attempts. A refused tree is not tried elsewhere, so groves thin
// out near roads, houses and the camera's route.
int AddTrees(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, CRandomStream& rng)
{
    int count = 0;
    // Groves: clusters of one kind; then single trees scattered over the whole area.
    for (int g = 0; g < 26; ++g)
    {
        const vec centre(rng.Range(-2500.0f, 6500.0f), 0, rng.Range(-5500.0f, 5500.0f));
        // Drawn once per grove, so its trees are of one kind; the single trees further down draw
        // their kind one by one.
        const bool conifer = rng.Unit() < 0.55f;
        const int n = 6 + rng.Index(10);
        for (int i = 0; i < n; ++i)
        {
            const vec p = centre + vec(rng.Range(-700.0f, 700.0f), 0, rng.Range(-700.0f, 700.0f));
            // A gap of 10 lets grove trees stand close together, while the scattered ones below
            // ask for 60.
            count += TryTree(set, mat, layout, p, rng.Range(480.0f, 900.0f), conifer, 10.0f, rng) ? 1 : 0;
        }
    }
    for (int i = 0; i < 220; ++i)
    {
        const vec p(rng.Range(-1500.0f, 5500.0f), 0, rng.Range(-4500.0f, 4200.0f));
        const float height = rng.Range(420.0f, 800.0f);
        count += TryTree(set, mat, layout, p, height, rng.Unit() < 0.4f, 60.0f, rng) ? 1 : 0;
    }
    return count;
}

int AddRocks(CMeshSet& set, const MATERIALS& mat, CSceneLayout& layout, CRandomStream& rng)
{
    int count = 0;
    for (int i = 0; i < 140; ++i)
    {
        const vec p(rng.Range(-2000.0f, 6000.0f), 0, rng.Range(-5000.0f, 4800.0f));
        // Four in five rocks are small, 40 to 120 units; the rest are boulders of 150 to 320.
        const float size = rng.Unit() < 0.8f ? rng.Range(40.0f, 120.0f) : rng.Range(150.0f, 320.0f);
        const LAYOUT_SHAPE shape = LAYOUT_SHAPE::Circle(p, size * 0.6f);
        LAYOUT_RULES rules;
        // The other rules keep their defaults. aheadRange stays 0, so rocks may lie in the
        // camera's view as long as they are 40 units off its route.
        rules.cameraClearance = 40.0f;
        if (!layout.Free(shape, rules))
            continue;
        layout.Take(shape);
        AddRock(set, mat.vegetation, p + vec(0, kGroundY, 0), size, rng);
        ++count;
    }
    return count;
}
} // namespace

SCENE_STATS BuildScene(GEN_MODEL& model)
{
    CMeshSet set;
    const MATERIALS mat = AddMaterials(set);
    CSceneLayout layout(kRoadHalfWidth, kPlazaX0, kPlazaZ0, kPlazaX1, kPlazaZ1);
    CRandomStream rng(0x5CE7A2026ull);
    SCENE_STATS stats;

    AddGround(set, mat);
    AddHills(set, mat);
    AddRoad(set, mat, layout.Road());
    AddPlaza(set, mat);

    // The church closes the view to the north of the plaza.
    const vec church(1000.0f, 0.0f, 3500.0f);
    // Taken without asking Free, because its place is fixed. It has to be reserved before the
    // first house is tried, so that later objects keep away from it.
    layout.Take(LAYOUT_SHAPE::Rect(church, 400.0f, 900.0f, 195.0f));
    AddChurch(set, mat.building, church, 195.0f);

    // Houses go first because they need the largest free areas; trees and then rocks fill what is
    // left.
    stats.houses = AddRoadHouses(set, mat, layout, rng);
    stats.houses += AddVillageHouses(set, mat, layout, rng);
    stats.trees = AddTrees(set, mat, layout, rng);
    stats.rocks = AddRocks(set, mat, layout, rng);
    set.MoveInto(model);
    return stats;
}
