// CModelManager: the cache's log lines, shared pointers, retries of failed names and Release. The
// models here hold nodes only, which need no GPU resources.
#include "assets/mesh_base.h"
#include "assets/model.h"
#include "assets/model_manager.h"
#include "model_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace fixtures;

namespace
{
MODEL_RECORD NodeModel(const std::string& node)
{
    MODEL_RECORD record;
    record.meshes = {NodeMesh(node)};
    return record;
}

// Every test leaves the process-wide cache empty.
struct ModelManagerTest : ::testing::Test
{
    TempDir dir;
    CModelManager& manager = CModelManager::Instance();
    // The destructor body runs before dir is destroyed, so the log line of this Release still
    // finds its directory. Models handed out to a test are invalid afterwards.
    ~ModelManagerTest() override { manager.Release(); }
    void Write(const std::string& name, const MODEL_RECORD& record) { dir.WriteFile(name, Bytes(record)); }
};
} // namespace

TEST_F(ModelManagerTest, SecondRequestReturnsTheCachedModel)
{
    Write("scena.xq2", NodeModel("ZAMEK_1"));
    CMODEL* first = nullptr;
    CMODEL* second = nullptr;
    ASSERT_TRUE(manager.AddModel("scena.xq2", first));
    ASSERT_TRUE(manager.AddModel("scena.xq2", second));
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the cache owns the model and callers share it, so a test must
    // not delete it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager.GetModelCount(), 1u);
    EXPECT_STREQ(first->GetMeshes()[0]->GetName(), "ZAMEK_1");
    const std::string log = Log(dir);
    EXPECT_NE(log.find("<#> Adding model scena.xq2 ... <>\n<#> New model -> scena.xq2 <>\n"
                       "<#> Old model -> scena.xq2 <>\n"),
              std::string::npos)
        << log;
    // A hit logs its "Old model" line without announcing another load.
    EXPECT_EQ(Count(log, "Adding model"), 1);
}

TEST_F(ModelManagerTest, FailedNamesAreRetriedAndNeverCached)
{
    // A marker that is compared but never dereferenced; it shows that a failed call leaves the
    // output pointer as it was.
    CMODEL* model = reinterpret_cast<CMODEL*>(0x1234); // must stay untouched
    EXPECT_FALSE(manager.AddModel("missing.xq2", model));
    // Asked twice on purpose: a remembered failure would log the missing file once instead of
    // twice.
    EXPECT_FALSE(manager.AddModel("missing.xq2", model));
    EXPECT_EQ(model, reinterpret_cast<CMODEL*>(0x1234));
    EXPECT_EQ(manager.GetModelCount(), 0u);
    std::string log = Log(dir);
    EXPECT_EQ(Count(log, "<!>  - File not found! <>"), 2);
    EXPECT_EQ(Count(log, "New model"), 0);

    // Once the file exists, the same name loads.
    Write("missing.xq2", NodeModel("MOTOR"));
    ASSERT_TRUE(manager.AddModel("missing.xq2", model));
    EXPECT_NE(model, reinterpret_cast<CMODEL*>(0x1234));
    EXPECT_EQ(Count(Log(dir), "New model -> missing.xq2"), 1);
}

TEST_F(ModelManagerTest, BadFilesAreNotCached)
{
    dir.WriteFile("bad.xq2", "XQ3....");
    MODEL_RECORD old = NodeModel("MOTOR");
    // The reader refuses 0.4 because it supports 0.5, although the rest of the file is well
    // formed.
    old.version_minor = 4;
    Write("old.xq2", old);
    CMODEL* model = nullptr;
    EXPECT_FALSE(manager.AddModel("bad.xq2", model));
    EXPECT_FALSE(manager.AddModel("old.xq2", model));
    // One pointer served both failed calls, so null here shows that neither wrote to it.
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(manager.GetModelCount(), 0u);
    const std::string log = Log(dir);
    EXPECT_EQ(Count(log, " - Not a XQ2 model!"), 1);
    EXPECT_EQ(Count(log, " - bad version (this: 0.4 -> supported: 0.5)"), 1);
    EXPECT_EQ(Count(log, "New model"), 0);
}

TEST_F(ModelManagerTest, NamesAreComparedAsStrings)
{
    ASSERT_EQ(mkdir("models", 0755), 0);
    Write("models/a.xq2", NodeModel("ZAMEK"));
    CMODEL* slash = nullptr;
    CMODEL* backslash = nullptr;
    ASSERT_TRUE(manager.AddModel("models/a.xq2", slash));
    // The cache key is the name as given, while the file is found under either separator. One file
    // is therefore loaded twice, as two separate models.
    ASSERT_TRUE(manager.AddModel("models\\a.xq2", backslash)) << "the file layer maps the separator";
    EXPECT_NE(slash, backslash);
    EXPECT_EQ(manager.GetModelCount(), 2u);
    EXPECT_EQ(Count(Log(dir), "New model"), 2);
}

TEST_F(ModelManagerTest, ReleaseEmptiesTheCache)
{
    Write("a.xq2", NodeModel("ZAMEK"));
    Write("b.xq2", NodeModel("MOTOR"));
    CMODEL* a = nullptr;
    CMODEL* b = nullptr;
    // Added in the order b, a, yet the list printed below has a first, so it goes by name and not
    // by time of loading.
    ASSERT_TRUE(manager.AddModel("b.xq2", b));
    ASSERT_TRUE(manager.AddModel("a.xq2", a));
    manager.PrintModels();
    EXPECT_NE(Log(dir).find("<#> Počet modelů: 2 <>\n\ta.xq2\n\tb.xq2\n"), std::string::npos) << Log(dir);
    // From here on a and b point to released models and must not be used.
    manager.Release();
    EXPECT_EQ(manager.GetModelCount(), 0u);
    EXPECT_EQ(Count(Log(dir), "<#> MODEL_MANAGER - modely smazany <>"), 1);
    // A request after Release loads the file anew.
    CMODEL* again = nullptr;
    ASSERT_TRUE(manager.AddModel("a.xq2", again));
    // The log still holds the line of the first load, so the second load brings the count to two.
    EXPECT_EQ(Count(Log(dir), "New model -> a.xq2"), 2);
}

TEST_F(ModelManagerTest, ReleaseOnAnEmptyCacheLogsOnlyItsLine)
{
    manager.Release();
    const std::string log = Log(dir);
    // The log is read before the fixture's destructor calls Release again, so that later line is
    // not counted.
    EXPECT_EQ(Count(log, "<#> "), 1) << log;
    EXPECT_EQ(Count(log, "<#> MODEL_MANAGER - modely smazany <>"), 1);
}
