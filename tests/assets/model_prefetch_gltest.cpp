// Models read ahead on worker threads (CModelManager::Prefetch): the model AddModel then hands out
// and the log it leaves are those of a plain AddModel, for good files, files cut short inside
// their materials or bones, missing files and files that are no model; GPU geometry and textures
// are made on the GL thread. A read ahead never asked for is dropped without a line.
#include "assets/material.h"
#include "assets/mesh_geom.h"
#include "assets/mesh_geom_skinned.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "model_fixtures.h"
#include "render/texture_manager.h"
#include "support/gl_test_context.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace fixtures;

namespace
{
// The context is a function-local static, built on the first call and shared by both tests. Each
// test must see Ok() before it goes near a manager that makes GPU objects.
GLTestContext& Context()
{
    static GLTestContext context(32, 32);
    return context;
}

// Builds an uncompressed 24-bit TGA in memory: an 18-byte header, then three bytes per pixel, so 4
// by 4 gives 18 + 48 = 66 bytes. Only the low byte of each size is written, so w and h must stay
// below 256.
std::string SolidTGA(int w, int h)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 24;
    for (int i = 0; i < w * h; ++i)
        t += std::string{'\x10', '\x20', '\x30'};
    return t;
}

struct CASE
{
    const char* label;
    std::string bytes; // empty: the file is missing
};

std::vector<CASE> Cases()
{
    MODEL_RECORD two = TriangleModel();
    two.meshes.push_back(StaticMesh("second"));
    two.materials.push_back(Material("stone", "missing.jpg"));
    const std::string skinned = Bytes(SkinnedModel());
    const std::string good = Bytes(two);
    // Bones are read after the materials, so cutting a few bytes off the end lands in the
    // materials of the boneless file and in the bones of the skinned one.
    return {
        {"two textures, one missing", good},
        {"skinned with bones", skinned},
        {"cut inside the materials", good.substr(0, good.size() - 6)},
        {"cut inside the bones", skinned.substr(0, skinned.size() - 10)},
        {"missing", ""},
        {"no model", "XQ3 not a model at all"},
    };
}

// Loads m.xq2 in a fresh folder, read ahead first or not; returns the log without its banners.
std::string LoadOnce(const CASE& c, bool ahead, bool& loaded, unsigned& meshes, bool& geometry,
                     bool& textured)
{
    TempDir dir;
    // The relative path counts on dir being the working directory, as do the bare "m.xq2" names
    // below.
    mkdir("textury", 0755);
    dir.WriteFile("textury/wood.tga", SolidTGA(4, 4));
    // This texture exists but cannot be decoded, which is a different failure from a file that is
    // absent.
    dir.WriteFile("textury/skin.bmp", "not really a bitmap");
    if (!c.bytes.empty())
        dir.WriteFile("m.xq2", c.bytes);
    CModelManager& models = CModelManager::Instance();
    // AddModel runs in both modes, so the read-ahead is the only difference between two runs of a
    // case.
    if (ahead)
        models.Prefetch({"m.xq2"});
    CMODEL* model = nullptr;
    loaded = models.AddModel("m.xq2", model);
    meshes = loaded ? model->GetGeometryCount() : 0;
    // Both flags start from the load result and are only ever narrowed below, so a failed load
    // reports false for both and model is never dereferenced.
    geometry = textured = loaded;
    for (unsigned i = 0; loaded && i < meshes; ++i)
    {
        const CMeshBase* mesh = model->GetMeshes()[i];
        // Two kinds are enough here because drawable meshes come first in the list and i stays
        // below their count.
        if (mesh->Kind() == MESH_KIND::GEOM)
            geometry = geometry && static_cast<const CMeshGeom*>(mesh)->GetGeometry();
        else
            geometry = geometry && static_cast<const CMeshGeomSkinned*>(mesh)->GetGeometry();
    }
    for (unsigned i = 0; loaded && i < model->GetMaterialCount(); ++i)
        textured = textured && model->GetMaterial(i)->texture;
    // Both managers are shared singletons, so they are emptied to give the next run the same
    // start. This happens before the log is read, so whatever the releases write is compared too.
    CTextureManager::Instance().Release();
    models.Release();
    return std::regex_replace(Log(dir), std::regex("\n?=+(Start|End)[^\n]*=+\n"), "");
}
} // namespace

TEST(ModelPrefetchGL, ReadAheadGivesTheSameModelAndTheSameLog)
{
    ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
    {
        // Every load below starts from empty managers, as each one leaves them; one that found the
        // fallback texture still held by an earlier test would log one line fewer.
        TempDir scratch;
        CTextureManager::Instance().Release();
        CModelManager::Instance().Release();
    }
    for (const CASE& c : Cases())
    {
        bool loadedPlain = false, loadedAhead = false, geometryPlain = false, geometryAhead = false;
        bool texturedPlain = false, texturedAhead = false;
        unsigned meshesPlain = 0, meshesAhead = 0;
        const std::string plain = LoadOnce(c, false, loadedPlain, meshesPlain, geometryPlain, texturedPlain);
        const std::string ahead = LoadOnce(c, true, loadedAhead, meshesAhead, geometryAhead, texturedAhead);
        EXPECT_EQ(ahead, plain) << c.label;
        EXPECT_EQ(loadedAhead, loadedPlain) << c.label;
        EXPECT_EQ(meshesAhead, meshesPlain) << c.label;
        EXPECT_EQ(geometryAhead, geometryPlain) << c.label;
        EXPECT_EQ(texturedAhead, texturedPlain) << c.label;
        EXPECT_NE(plain.find("Adding model m.xq2 ..."), std::string::npos) << c.label << "\n" << plain;
    }
}

TEST(ModelPrefetchGL, ModelsNeverAskedForAreDroppedOnRelease)
{
    ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
    TempDir dir;
    dir.WriteFile("m.xq2", Bytes(TriangleModel()));
    CModelManager& models = CModelManager::Instance();
    // The name is given twice and Release follows with no AddModel between, so the manager has to
    // discard read-ahead work that nobody collected.
    models.Prefetch({"m.xq2", "m.xq2"});
    models.Release();
    EXPECT_EQ(models.GetModelCount(), 0u);
    EXPECT_EQ(Log(dir).find("Adding model"), std::string::npos) << "its lines go with it";
}

// A model read ahead and dropped without being asked for leaves no line: neither its load lines
// (held back) nor those of its destruction (a skinned model's "Skeleton release"), which would
// stand without the load line they close. Dropped alone, or by the cache's Release, which then
// writes only its own line.
TEST(ModelPrefetchGL, DroppedReadAheadWritesNoLineNotEvenTheSkeletonRelease)
{
    ASSERT_TRUE(Context().Ok()) << Context().FailureReason();
    for (const CASE& c : Cases())
        for (const bool byRelease : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.label << (byRelease ? ", by Release" : ", dropped"));
            TempDir dir;
            mkdir("textury", 0755);
            dir.WriteFile("textury/wood.tga", SolidTGA(4, 4));
            if (!c.bytes.empty())
                dir.WriteFile("m.xq2", c.bytes);
            CModelManager& models = CModelManager::Instance();
            models.Prefetch({"m.xq2"});
            if (byRelease)
                models.Release();
            else
                models.DropReadAhead();
            EXPECT_EQ(models.GetModelCount(), 0u);
            const std::vector<std::string> expected =
                byRelease ? std::vector<std::string>{"<#> MODEL_MANAGER - modely smazany <>"}
                          : std::vector<std::string>{};
            EXPECT_EQ(ReadLogLines(dir), expected);
        }
}
