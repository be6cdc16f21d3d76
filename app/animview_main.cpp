// animview FOLDER | MODEL.xq2 [CLIP.xqa ...], animview --stills FOLDER: the viewer. It works in the
// model's folder (log.txt and config.ini go there, as the demo's go into its run folder) and takes
// the engine's shaders and its font and fallback textures from the run folder beside the program.
#include "app/viewer_window.h"
#include "platform/file_io.h"
#include "viewer/engine_files.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The run folder the build prepares next to the program's bin/ folder.
fs::path RunFolder(const char* argv0)
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(argv0, ec);
    return exe.parent_path().parent_path() / "run";
}
} // namespace

int main(int argc, char** argv)
{
    VIEWER_CONTENT content;
    std::string error;
    if (!FindViewerContent(std::vector<std::string>(argv + 1, argv + argc), content, error))
    {
        std::fprintf(stderr, "animview: %s\n", error.c_str());
        return 2;
    }
    if (!BringEngineFiles(RunFolder(argv[0]).string(), content.folder, error))
    {
        std::fprintf(stderr, "animview: %s\n", error.c_str());
        return 1;
    }
    if (!SetCurrentDirectory(content.folder.c_str()))
    {
        std::fprintf(stderr, "animview: cannot enter %s\n", content.folder.c_str());
        return 1;
    }
    // Built only now: its construction reads config.ini of the model's folder.
    CViewerWindow window(content);
    return window.Run();
}
