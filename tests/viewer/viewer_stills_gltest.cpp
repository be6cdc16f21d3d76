// The viewer's stills mode in the test program's window, its pixels read back before the swap: the
// bind pose's still, then a contact sheet per clip with the figure in every tile, moving from one
// sampled time to the next, about 60 % of a tile tall (also when the pose is much lower than the
// bind pose), and no text where the interactive frame prints its frame rate.
#include "anim/animated_skeleton.h"
#include "core/input.h"
#include "demo/scene_fixture.h"
#include "tools/writers/animation_writer.h"
#include "tools/writers/model_writer.h"
#include "viewer/contact_sheet.h"
#include "viewer/viewer_scene.h"
#include "support/tolerances.h"
#include "viewer_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace scene_test;
using namespace viewer_test;

namespace
{
constexpr int kTextCorner[2] = {160, 40}; // width, height (pixels): the bottom-left corner of the text
constexpr int kColumnHeight = 200;        // model units
constexpr float kShareTolerance = 0.03f;  // of a tile's height: a few rows of pixels

// A two-bone column kColumnHeight tall in a red texture (the grid is grey, the sky blue): the lower
// half follows bone 0, the upper half bone 1, which starts at half the height.
MODEL_RECORD RedColumn()
{
    MODEL_RECORD model;
    MESH_RECORD mesh;
    mesh.name = "column";
    mesh.kind = MESH_KIND::GEOM_SKINNED;
    const float half = 0.5f * kColumnHeight;
    for (int row = 0; row < 3; ++row)
        for (int corner = 0; corner < 4; ++corner)
        {
            SKINNED_VERTEX_RECORD v;
            v.x = (corner & 1) ? 20.0f : -20.0f;
            v.z = (corner & 2) ? 20.0f : -20.0f;
            v.y = half * static_cast<float>(row);
            v.u = static_cast<float>(corner & 1);
            v.v = static_cast<float>(row) * 0.5f;
            v.influences = {SKIN_INFLUENCE{row < 2 ? 0 : 1, 1.0f}};
            mesh.skinned_vertices.push_back(v);
        }
    // Four sides per storey: corners 0-1, 1-3, 3-2, 2-0 of each ring of four.
    const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (int row = 0; row < 2; ++row)
        for (const auto& side : sides)
        {
            const auto at = [row](int ring, int corner)
            { return static_cast<uint16_t>((row + ring) * 4 + corner); };
            mesh.triangles.push_back(TRIANGLE{{at(0, side[0]), at(0, side[1]), at(1, side[1])}});
            mesh.triangles.push_back(TRIANGLE{{at(0, side[0]), at(1, side[1]), at(1, side[0])}});
        }
    // Caps on both ends, in both windings, so every vertex lies on a face seen from any side.
    for (const uint16_t ring : {uint16_t(0), uint16_t(8)})
        for (const auto& cap : {std::array<int, 3>{0, 1, 3}, std::array<int, 3>{0, 3, 2}})
        {
            const auto at = [ring](int corner) { return static_cast<uint16_t>(ring + corner); };
            mesh.triangles.push_back(TRIANGLE{{at(cap[0]), at(cap[1]), at(cap[2])}});
            mesh.triangles.push_back(TRIANGLE{{at(cap[0]), at(cap[2]), at(cap[1])}});
        }
    model.meshes.push_back(mesh);
    MATERIAL_RECORD material;
    material.name = "tiles";
    material.texture = "roof_tiles.tga";
    model.materials.push_back(material);
    model.bones = RootAndTop(half);
    return model;
}

// Bone 1 turned about x from one angle to another (radians) over a second.
ANIM_CLIP Swing(float from, float to)
{
    return TurnOfTop(false, from, to);
}

// The back buffer, RGBA, bottom row first, with the tests' pixel classes.
struct FRAME
{
    std::vector<uint8_t> rgba;
    int width = kWidth;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // The red-brown column, also where its faces are dark (the sky is blue, the grid grey).
    bool Figure(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] > p[2] + 10 && p[0] > p[1];
    }
    // The font's white letters (nothing else in the scene is that light on every channel).
    bool Text(int x, int y) const
    {
        const uint8_t* p = At(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    int CountInCorner() const
    {
        int count = 0;
        for (int y = 0; y < kTextCorner[1]; ++y)
            for (int x = 0; x < kTextCorner[0]; ++x)
                count += Text(x, y);
        return count;
    }
};

FRAME ReadFrame()
{
    return FRAME{Context().ReadPixels(0, 0, kWidth, kHeight), kWidth};
}

int FigurePixels(const FRAME& frame, const contact_sheet::TILE& tile)
{
    int count = 0;
    for (int y = tile.y; y < tile.y + tile.height; ++y)
        for (int x = tile.x; x < tile.x + tile.width; ++x)
            count += frame.Figure(x, y);
    return count;
}

// Rows of the tile from the lowest to the highest that holds figure pixels (0 without any).
int FigureRows(const FRAME& frame, const contact_sheet::TILE& tile)
{
    int low = tile.height, high = -1;
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x)
            if (frame.Figure(tile.x + x, tile.y + y))
            {
                low = std::min(low, y);
                high = std::max(high, y);
            }
    return high < low ? 0 : high - low + 1;
}

// Pixels where one tile shows the figure and the other does not, tile against tile.
int FigureChange(const FRAME& frame, const contact_sheet::TILE& a, const contact_sheet::TILE& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += frame.Figure(a.x + x, a.y + y) != frame.Figure(b.x + x, b.y + y);
    return count;
}

class ViewerStillsGL : public SceneGL
{
protected:
    void TearDown() override
    {
        viewer.reset();
        SceneGL::TearDown();
    }

    // The red column with its clips, in stills mode or not.
    bool Start(const std::vector<std::pair<std::string, ANIM_CLIP>>& clips, bool stills)
    {
        std::string problem;
        if (!SaveModel("column.xq2", RedColumn(), &problem))
        {
            ADD_FAILURE() << problem;
            return false;
        }
        VIEWER_CONTENT content;
        content.model = "column.xq2";
        content.stills = stills;
        for (const auto& [name, clip] : clips)
        {
            if (!SaveAnimation(name.c_str(), clip))
                return false;
            content.clips.push_back(name);
        }
        timer = std::make_unique<CTimer>();
        viewer = std::make_unique<CViewerScene>(*timer, content);
        return viewer->Init();
    }

    // One frame as the window runs it; returns the still it asks for (empty: none).
    std::string Frame()
    {
        RunViewerFrame(*viewer, *timer);
        const std::string still = viewer->PendingStill();
        viewer->StillTaken();
        return still;
    }

    std::unique_ptr<CViewerScene> viewer;
};
} // namespace

TEST_F(ViewerStillsGL, EachClipGetsASheetOfItsTimesAndViewsWithTheFigureFillingItsTiles)
{
    // The swing moves the column's top half; the bow holds it bent over (far below the bind pose's
    // height), so a sheet framed on the bind pose would show it small.
    ASSERT_TRUE(Start({{"swing.xqa", Swing(0.0f, 1.2f)}, {"bow.xqa", Swing(1.6f, 1.6f)}}, true));
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(Frame(), "00_bind.png");
    EXPECT_EQ(ReadFrame().CountInCorner(), 0) << "no frame rate in the bind pose's still";

    for (const char* name : {"01_swing.png", "02_bow.png"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(viewer->Finished());
        ASSERT_EQ(Frame(), name) << "a sheet a frame";
        const FRAME sheet = ReadFrame();
        EXPECT_EQ(sheet.CountInCorner(), 0) << "no frame rate or label on a sheet";
        for (int view = 0; view < contact_sheet::kViews; ++view)
        {
            float tallest = 0.0f;
            for (int time = 0; time < contact_sheet::kTimes; ++time)
            {
                SCOPED_TRACE("view " + std::to_string(view) + ", time " + std::to_string(time));
                const contact_sheet::TILE tile = contact_sheet::Tile(kWidth, kHeight, time, view);
                EXPECT_GT(FigurePixels(sheet, tile), 500) << "the figure in every tile";
                const float share =
                    static_cast<float>(FigureRows(sheet, tile)) / static_cast<float>(tile.height);
                EXPECT_NEAR(share, contact_sheet::kFigureHeightShare, 0.1f)
                    << "the figure's height in its tile";
                tallest = std::max(tallest, share);
            }
            // A view's tiles share one camera: the figure at its tallest fills the share.
            EXPECT_NEAR(tallest, contact_sheet::kFigureHeightShare, kShareTolerance) << "view " << view;
        }
    }
    EXPECT_TRUE(viewer->Finished());
    EXPECT_EQ(GLErrors(), 0);
    EXPECT_EQ(Log().find("<!>"), std::string::npos) << Log();
}

// The last tiles drawn show the clip at three quarters of its length, at full weight: the swing's
// top at 0.75 of its way, the bow's exactly bent (nothing left of the swing's cross-fade).
TEST_F(ViewerStillsGL, TheTilesOfAMovingClipDifferFromTimeToTimeAndThoseOfAHeldPoseDoNot)
{
    ASSERT_TRUE(Start({{"swing.xqa", Swing(0.0f, 1.2f)}, {"bow.xqa", Swing(1.6f, 1.6f)}}, true));
    Frame();
    Frame();
    struct CASE
    {
        const char* still;
        bool moves;
        float lastAngle; // radians about x of the top bone in the last tiles
    };
    for (const CASE& c : {CASE{"01_swing.png", true, 0.9f}, CASE{"02_bow.png", false, 1.6f}})
    {
        SCOPED_TRACE(c.still);
        ASSERT_EQ(Frame(), c.still);
        const FRAME sheet = ReadFrame();
        for (int view = 0; view < contact_sheet::kViews; ++view)
        {
            const int change = FigureChange(sheet, contact_sheet::Tile(kWidth, kHeight, 0, view),
                                            contact_sheet::Tile(kWidth, kHeight, 2, view));
            if (c.moves)
                EXPECT_GT(change, 300) << "view " << view << ": the pose at a quarter and three quarters";
            else
                EXPECT_LT(change, 20) << "view " << view << ": the same pose at both times";
        }
        const vec4 r = viewer->GetSkeleton()->GetSkeleton().GetBone(1)->Rotation();
        const float sign = r.w < 0.0f ? -1.0f : 1.0f; // either sign: the same rotation
        EXPECT_NEAR(sign * r.x, std::sin(c.lastAngle / 2), kLooseTolerance);
        EXPECT_NEAR(sign * r.w, std::cos(c.lastAngle / 2), kLooseTolerance);
    }
}

// The corner test sees the text where it is: the interactive frame prints its frame rate there.
TEST_F(ViewerStillsGL, TheInteractiveFramePrintsItsFrameRateInTheCornerTheStillsKeepClear)
{
    ASSERT_TRUE(Start({{"swing.xqa", Swing(0.0f, 1.2f)}}, false));
    Frame();
    EXPECT_GT(ReadFrame().CountInCorner(), 20);
}
