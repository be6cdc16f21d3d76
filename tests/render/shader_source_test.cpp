// The shader include preprocessor, text in and text out on files in a temporary shaders folder.
#include "render/shader_source.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace
{
class ShaderSource : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(mkdir("shaders", 0755), 0); }
    void Write(const std::string& name, const std::string& text) { dir.WriteFile("shaders/" + name, text); }
    std::string Load(const char* name)
    {
        const std::optional<std::string> text = LoadShaderSource(name);
        EXPECT_TRUE(text.has_value()) << name;
        return text.value_or("<nothing>");
    }
    std::string Log() const { return ReadLog(dir); }
    bool Logged(const std::string& message) const
    {
        return Log().find("<!> " + message + " <>\n") != std::string::npos;
    }
    size_t Count(const std::string& part) const { return CountOccurrences(Log(), part); }
    // The log lines written since the log held `from` lines.
    std::vector<std::string> LinesSince(size_t from) const
    {
        const std::vector<std::string> lines = ReadLogLines(dir);
        return std::vector<std::string>(
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end());
    }

    TempDir dir;
};

// A log line of kind Error.
std::string ErrorLine(const std::string& message)
{
    return "<!> " + message + " <>";
}

std::string Spaces(size_t n)
{
    return std::string(n, ' ');
}
} // namespace

TEST_F(ShaderSource, TextWithoutDirectivesComesBackWithLineEndsTranslated)
{
    Write("plain.vert", "#version 330\r\nvoid main()\r\n{\r\n}\r\n\tlone\rcr\n");
    EXPECT_EQ(Load("plain.vert"), "#version 330\nvoid main()\n{\n}\n\tlone\rcr\n");
    Write("empty.vert", "");
    EXPECT_EQ(Load("empty.vert"), "");
}

TEST_F(ShaderSource, LaterIncludesGoInFrontOfEarlierOnes)
{
    Write("a.glsl", "A\n");
    Write("b.glsl", "B\n");
    Write("main.frag", "#include a.glsl\n#include b.glsl\nmain\n");
    EXPECT_EQ(Load("main.frag"), "B\nA\n" + Spaces(15) + "\n" + Spaces(15) + "\nmain\n");
}

TEST_F(ShaderSource, IncludedFilesArePreprocessedThemselves)
{
    Write("inner.glsl", "I\n");
    Write("outer.glsl", "#include inner.glsl\nO\n");
    Write("main.frag", "M1\n#include\nouter.glsl\nM2\n"); // the name may stand on the next line
    EXPECT_EQ(Load("main.frag"),
              "I\n" + Spaces(19) + "\nO\n" + "M1\n" + Spaces(8) + "\n" + Spaces(10) + "\nM2\n");
}

TEST_F(ShaderSource, SelfIncludeIsBlankedAndTheNextDirectiveStillWorks)
{
    Write("a.glsl", "A\n");
    Write("x.frag", "#include x.frag #include a.glsl\nX\n");
    EXPECT_EQ(Load("x.frag"), "A\n" + Spaces(31) + "\nX\n");
    EXPECT_TRUE(Logged("trying to include itself"));
}

TEST_F(ShaderSource, CyclesThroughSeveralFilesStop)
{
    Write("a.glsl", "#include b.glsl\nA\n");
    Write("b.glsl", "#include c.glsl\nB\n");
    Write("c.glsl", "#include a.glsl\nC\n");
    const std::string text = Load("a.glsl");
    // a -> b -> c, and c's directive back to a is refused: C, then B, then A, each once.
    EXPECT_EQ(text, Spaces(15) + "\nC\n" + Spaces(15) + "\nB\n" + Spaces(15) + "\nA\n");
    EXPECT_TRUE(Logged("include cycle: a.glsl is already being read"));
}

TEST_F(ShaderSource, DirectiveAtTheEndIsBlanked)
{
    Write("end1.frag", "X\n#include");
    Write("end2.frag", "X\n#include\n");
    Write("end3.frag", "X\n#include ");
    EXPECT_EQ(Load("end1.frag"), "X\n" + Spaces(8));
    EXPECT_EQ(Load("end2.frag"), "X\n" + Spaces(8) + "\n");
    EXPECT_EQ(Load("end3.frag"), "X\n" + Spaces(9));
}

TEST_F(ShaderSource, GluedDirectivesStayAndQuotesBecomePartOfTheName)
{
    Write("a.glsl", "A\n");
    Write("tab.frag", "#include\ta.glsl\n");
    Write("quote.frag", "#include\"a.glsl\"\n");
    Write("indent.frag", "\t#include a.glsl\n");
    EXPECT_EQ(Load("tab.frag"), "#include\ta.glsl\n");
    EXPECT_EQ(Load("quote.frag"), "#include\"a.glsl\"\n");
    EXPECT_EQ(Load("indent.frag"), "\t#include a.glsl\n");
    Write("quoted.frag", "#include \"a.glsl\"\nQ\n");
    EXPECT_EQ(Load("quoted.frag"), Spaces(17) + "\nQ\n");
    EXPECT_TRUE(Logged("include file (\"a.glsl\") not found"));
}

TEST_F(ShaderSource, TokensEndAfter255CharactersDroppingTheNextOne)
{
    Write("a.glsl", "A\n");
    // The character after 255 token characters is dropped, so "X" vanishes from the token stream
    // and "#include" that follows it starts a token of its own.
    const std::string run(255, 'q');
    Write("long.frag", run + "X#include a.glsl\n");
    EXPECT_EQ(Load("long.frag"), "A\n" + run + "X" + Spaces(15) + "\n");
    // With 254 characters the directive stays glued to the run.
    const std::string shorter(254, 'q');
    Write("long2.frag", shorter + "X#include a.glsl\n");
    EXPECT_EQ(Load("long2.frag"), shorter + "X#include a.glsl\n");
}

TEST_F(ShaderSource, MissingFilesAndIncludesAreReportedWithOneLineEach)
{
    EXPECT_FALSE(LoadShaderSource("nope.vert").has_value());
    EXPECT_EQ(LinesSince(0), (std::vector<std::string>{ErrorLine("Shader file nope.vert not found!")}));
    Write("main.frag", "#include gone.glsl\nM\n");
    EXPECT_EQ(Load("main.frag"), Spaces(18) + "\nM\n");
    // The include is read as any shader file is, so its read reports it too.
    EXPECT_EQ(LinesSince(1), (std::vector<std::string>{ErrorLine("Shader file gone.glsl not found!"),
                                                       ErrorLine("include file (gone.glsl) not found")}));
    EXPECT_FALSE(LoadShaderSource(nullptr).has_value());
}

// Every failing directive is reported where it stands in a file: twice in one file is two reports,
// one directive in a file that is included twice is one. A missing include's report is the read's
// line and the directive's.
TEST_F(ShaderSource, EachFailingDirectiveIsReportedOnce)
{
    const std::string read = ErrorLine("Shader file gone.glsl not found!");
    const std::string missing = ErrorLine("include file (gone.glsl) not found");
    const std::string self = ErrorLine("trying to include itself");
    struct Row
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // the first one is loaded
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"two missing and two self includes in one file",
         {{"x.frag", "#include gone.glsl\n#include x.frag\n#include gone.glsl\n#include ./x.frag\nX\n"}},
         {read, missing, self, read, missing, self}},
        {"a missing include in a file included twice",
         {{"m.frag", "#include lib.glsl\n#include lib.glsl\nM\n"}, {"lib.glsl", "#include gone.glsl\nL\n"}},
         {read, missing}},
        {"a self include in a file included twice",
         {{"s.frag", "#include s.glsl\n#include s.glsl\n"}, {"s.glsl", "#include s.glsl\nS\n"}},
         {self}},
        {"two files each naming the same missing file",
         {{"t.frag", "#include a.glsl\n#include b.glsl\n#include a.glsl\n"},
          {"a.glsl", "#include gone.glsl\nA\n"},
          {"b.glsl", "#include gone.glsl\nB\n"}},
         {read, missing, read, missing}},
    };
    for (const Row& row : rows)
    {
        for (const auto& file : row.files)
            Write(file.first, file.second);
        const size_t before = ReadLogLines(dir).size();
        const std::string text = Load(row.files[0].first.c_str());
        EXPECT_EQ(text.find("#include"), std::string::npos) << row.what;
        EXPECT_EQ(LinesSince(before), row.lines) << row.what;
    }
}

// An include bomb (every file includes itself, a missing file and the next file twice, so the
// text would double at each of 16 levels) is cut at the size cap, and its lines follow the files:
// each failing directive reported once, then the one line of the cut.
TEST_F(ShaderSource, IncludeBombReportsEachDirectiveOnce)
{
    const int kLevels = kMaxIncludeDepth;
    size_t directives = 0, bytes = 0;
    for (int i = 0; i <= kLevels; ++i)
    {
        const std::string name = "b" + std::to_string(i);
        const std::string next = "#include b" + std::to_string(i + 1) + "\n";
        const std::string text = "#include gone\n#include " + name + "\n" + (i < kLevels ? next + next : "");
        Write(name, text);
        directives += i < kLevels ? 4 : 2;
        bytes += text.size();
    }
    ASSERT_LE(bytes, 1024u) << "a file set of 1 KB";
    const std::string text = Load("b0");
    EXPECT_LE(text.size(), kMaxShaderSourceBytes);
    EXPECT_EQ(text.find("#include"), std::string::npos);
    const std::vector<std::string> lines = LinesSince(0);
    EXPECT_LE(lines.size(), directives);
    ASSERT_EQ(lines.size(), 3u * (kLevels + 1) + 1) << Log();
    for (int i = 0; i <= kLevels; ++i)
    {
        EXPECT_EQ(lines[3 * i], ErrorLine("Shader file gone not found!")) << i;
        EXPECT_EQ(lines[3 * i + 1], ErrorLine("include file (gone) not found")) << i;
        EXPECT_EQ(lines[3 * i + 2], ErrorLine("trying to include itself")) << i;
    }
    EXPECT_NE(lines.back().find(" too long <>"), std::string::npos) << lines.back();
}

TEST_F(ShaderSource, NamesLongerThan119CharactersAreRefused)
{
    const std::string ok = std::string(114, 'n') + ".glsl";      // 119
    const std::string tooLong = std::string(115, 'n') + ".glsl"; // 120
    Write(ok, "OK\n");
    Write(tooLong, "LONG\n");
    EXPECT_EQ(Load(ok.c_str()), "OK\n");
    EXPECT_FALSE(LoadShaderSource(tooLong.c_str()).has_value());
    EXPECT_TRUE(Logged("Shader file " + tooLong + " not found!"));
}

TEST_F(ShaderSource, NamesOutsideTheShaderFolderAreRefused)
{
    dir.WriteFile("secret.glsl", "SECRET\n");
    ASSERT_EQ(mkdir("shaders/lib", 0755), 0);
    Write("lib/common.glsl", "COMMON\n");
    const std::string absolute = dir.Path() + "/secret.glsl";
    Write("main.frag", "#include ../secret.glsl\n#include lib/../../secret.glsl\n#include " + absolute +
                           "\n#include lib/common.glsl\n");
    const std::string text = Load("main.frag");
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("COMMON\n", 0), 0u) << text;
    EXPECT_TRUE(Logged("include file (../secret.glsl) not found"));
    EXPECT_TRUE(Logged("include file (lib/../../secret.glsl) not found"));
    EXPECT_TRUE(Logged("include file (" + absolute + ") not found"));
    EXPECT_FALSE(LoadShaderSource("..\\secret.glsl").has_value());
    EXPECT_FALSE(LoadShaderSource(absolute.c_str()).has_value());
}

TEST_F(ShaderSource, DeepChainsAndOversizedResultsAreCut)
{
    // f0 includes f1 includes ... f30: only the first kMaxIncludeDepth levels below f0 are read.
    for (int i = 0; i < 30; ++i)
        Write("f" + std::to_string(i) + ".glsl", "#include f" + std::to_string(i + 1) + ".glsl\n");
    Write("f30.glsl", "END\n");
    const std::string chain = Load("f0.glsl");
    EXPECT_EQ(chain.find("END"), std::string::npos);
    EXPECT_TRUE(Logged("include file (f" + std::to_string(kMaxIncludeDepth + 1) + ".glsl) nested too deep"));

    Write("big.glsl", std::string(kMaxShaderSourceBytes / 2 + 10, 'b'));
    Write("twice.frag", "#include big.glsl\n#include big.glsl\n");
    const std::string twice = Load("twice.frag");
    EXPECT_LE(twice.size(), kMaxShaderSourceBytes);
    EXPECT_EQ(twice.size(), kMaxShaderSourceBytes / 2 + 10 + 36);
    EXPECT_TRUE(Logged("include file (big.glsl) makes twice.frag too long"));
    EXPECT_EQ(Count("include file (big.glsl)"), 1u);
}

// Regression: a diamond of 17 files, each including the next one twice, expanded 2^16 copies of the
// last file one by one (seconds of work, an error line per refused copy) before the size cap
// stopped it. The cap is now checked before copying and the first refusal ends all inclusions.
TEST_F(ShaderSource, RegressionIncludeDiamondStopsAtTheCapWithOneErrorLine)
{
    const int kLevels = kMaxIncludeDepth;
    const std::string payload(48, 'p');
    for (int i = 0; i < kLevels; ++i)
    {
        const std::string next = "d" + std::to_string(i + 1) + ".glsl";
        Write("d" + std::to_string(i) + ".glsl",
              "#include " + next + "\n#include " + next + "\n" + payload + "\n");
    }
    Write("d" + std::to_string(kLevels) + ".glsl", payload + "\n");
    const std::string text = Load("d0.glsl");
    EXPECT_LE(text.size(), kMaxShaderSourceBytes);
    EXPECT_GT(text.size(), kMaxShaderSourceBytes / 2) << "what fits is kept";
    EXPECT_EQ(Count("<!> "), 1u) << Log();
    EXPECT_EQ(Count("too long"), 1u);
    // Every file was read once: no other error, and the text holds whole copies of the files only.
    EXPECT_EQ(text.find("#include"), std::string::npos);
}

// Regression: "./x.frag", "x.frag\0..." and other spellings of the file being read slipped past the
// self-include test; each one read the file again, and nested copies wrote hundreds of thousands of
// error lines. All spellings are that file, refused without reading it, with one line per directive.
TEST_F(ShaderSource, RegressionSelfIncludeThroughOtherSpellingsWritesOneLinePerDirective)
{
    std::string self;
    size_t directives = 0;
    for (const std::string& spelling :
         std::vector<std::string>{"./x.frag", "x.frag", ".//x.frag", "sub/../x.frag", "./././x.frag",
                                  std::string("x.frag\0tail", 11), ".\\x.frag"})
        for (int copy = 0; copy < 8; ++copy, ++directives)
            self += "#include " + spelling + "\n";
    Write("a.glsl", "A\n");
    Write("x.frag", self + "#include a.glsl\nX\n");
    const std::string text = Load("x.frag");
    EXPECT_EQ(LinesSince(0), std::vector<std::string>(directives, ErrorLine("trying to include itself")));
    EXPECT_EQ(text.rfind("A\n", 0), 0u) << "the directive after them still works";
    EXPECT_EQ(text.size(), self.size() + 2 + 16 + 2);

    // One file further out named through another spelling is a cycle: one line, nothing more.
    Write("inner.glsl", "#include ./outer.frag\n#include ./outer.frag\n#include a.glsl\nI\n");
    Write("outer.frag", "#include inner.glsl\n#include inner.glsl\nO\n");
    const size_t before = Count("<!> ");
    const std::string cycle = Load("outer.frag");
    EXPECT_EQ(Count("<!> ") - before, 1u) << Log();
    EXPECT_TRUE(Logged("include cycle: ./outer.frag is already being read"));
    EXPECT_EQ(cycle.find('A'), std::string::npos) << "nothing is included after the failure";
    EXPECT_EQ(std::count(cycle.begin(), cycle.end(), 'I'), 1);
}

// Regression: a missing include inside a file that is included many times was tried and reported
// for every copy. It is tried once and, being one directive, reported once; the other directives
// still work.
TEST_F(ShaderSource, RegressionMissingIncludeInsideADiamondIsReportedOnce)
{
    const int kLevels = 10; // 1024 copies of the leaf, well below the size cap
    for (int i = 0; i < kLevels; ++i)
    {
        const std::string next = "m" + std::to_string(i + 1) + ".glsl";
        Write("m" + std::to_string(i) + ".glsl", "#include " + next + "\n#include " + next + "\n");
    }
    Write("m" + std::to_string(kLevels) + ".glsl", "#include gone.glsl\nL\n");
    const std::string text = Load("m0.glsl");
    EXPECT_EQ(std::count(text.begin(), text.end(), 'L'), 1 << kLevels);
    EXPECT_EQ(LinesSince(0), (std::vector<std::string>{ErrorLine("Shader file gone.glsl not found!"),
                                                       ErrorLine("include file (gone.glsl) not found")}));
}
