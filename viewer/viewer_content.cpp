// Finding the model, its clips and its morph targets.
#include "viewer/viewer_content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// Compares ext, dot included, exactly as spelled, so a file ending in .XQA is not found by ".xqa".
// A folder that cannot be opened sets ec and gives an empty list instead of throwing.
std::vector<std::string> FilesEndingIn(const fs::path& folder, const std::string& ext)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ext)
            names.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting makes the choice of the first model and the order of
    // unlisted clips repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// STEM_X.xqa is a clip of model STEM unless the folder holds a model STEM_Y whose name the clip
// continues (STEM_Y_X.xqa is that model's).
bool IsClipOf(const std::string& clip, const std::string& stem, const std::vector<std::string>& models)
{
    // The underscore keeps Manual_run.xqa from counting as a clip of Man.
    if (!StartsWith(clip, stem + "_"))
        return false;
    for (const std::string& model : models)
    {
        const std::string other = fs::path(model).stem().string();
        // For stem Man and clip Man_Walk_run.xqa, a model Man_Walk.xq2 in the folder makes this
        // true, so the clip is not Man's. Man_Walk.xqa stays with Man, because it lacks the
        // underscore after Man_Walk.
        if (other.size() > stem.size() && StartsWith(other, stem + "_") && StartsWith(clip, other + "_"))
            return false;
    }
    return true;
}

// The clip files the importer listed in STEM.clips (the source's order) that are there, then the
// model's other clips by name.
std::vector<std::string> ClipsOf(const std::string& folder, const std::string& stem)
{
    std::vector<std::string> found;
    const std::vector<std::string> files = FilesEndingIn(folder, ".xqa");
    const std::vector<std::string> models = FilesEndingIn(folder, ".xq2");
    // Without a .clips file the stream fails, the loop below does not run, and the clips come out
    // in name order.
    std::ifstream list(fs::path(folder) / (stem + ".clips"));
    for (std::string line; std::getline(list, line);)
        if (std::find(files.begin(), files.end(), line) != files.end() && IsClipOf(line, stem, models) &&
            std::find(found.begin(), found.end(), line) == found.end())
            found.push_back(line);
    for (const std::string& clip : files)
        if (IsClipOf(clip, stem, models) && std::find(found.begin(), found.end(), clip) == found.end())
            found.push_back(clip);
    return found;
}

// Reads out.folder and out.model, so both must be set first. With clips false, the list the caller
// filled stays as it is.
void AddCompanions(VIEWER_CONTENT& out, bool clips)
{
    const std::string stem = fs::path(out.model).stem().string();
    if (clips)
        out.clips = ClipsOf(out.folder, stem);
    std::error_code ec;
    if (fs::is_regular_file(fs::path(out.folder) / (stem + ".xq2morph"), ec))
        out.morph = stem + ".xq2morph";
}
} // namespace

bool FindViewerContent(const std::vector<std::string>& args, VIEWER_CONTENT& out, std::string& error)
{
    std::vector<std::string> rest;
    for (const std::string& a : args)
    {
        // The switch may stand anywhere among the arguments; the others keep their order in rest.
        if (a == "--stills")
            out.stills = true;
        else
            rest.push_back(a);
    }
    if (rest.empty())
    {
        error = "usage: animview [--stills] FOLDER | MODEL.xq2 [CLIP.xqa ...]";
        return false;
    }
    std::error_code ec;
    const fs::path first(rest[0]);
    if (fs::is_directory(first, ec))
    {
        const std::vector<std::string> models = FilesEndingIn(first, ".xq2");
        if (models.empty())
        {
            error = rest[0] + ": no .xq2 model in this folder";
            return false;
        }
        // Made absolute so that it still names the same place once the viewer works in another
        // folder.
        out.folder = fs::absolute(first, ec).string();
        out.model = models.front();
        AddCompanions(out, true);
        return true;
    }
    if (!fs::is_regular_file(first, ec) || first.extension() != ".xq2")
    {
        error = rest[0] + ": not a folder or an .xq2 model";
        return false;
    }
    out.folder = fs::absolute(first, ec).parent_path().string();
    out.model = first.filename().string();
    for (size_t i = 1; i < rest.size(); ++i)
    {
        // Resolved against the current directory, so this has to run before the viewer changes to
        // the model's folder.
        const fs::path clip = fs::absolute(rest[i], ec);
        if (!fs::is_regular_file(clip, ec))
        {
            error = rest[i] + ": clip file not found";
            return false;
        }
        // Clips elsewhere are reached from the model's folder by their relative path.
        out.clips.push_back(fs::relative(clip, out.folder, ec).string());
    }
    // Clips named on the command line replace the search by name; the morph file is looked for
    // either way.
    AddCompanions(out, out.clips.empty());
    return true;
}

std::string ClipName(const std::string& model, const std::string& clip)
{
    const std::string stem = fs::path(clip).stem().string();
    const std::string prefix = fs::path(model).stem().string() + "_";
    // Man_run.xqa with Man.xq2 gives "run". The strict comparison keeps a stem that equals the
    // prefix whole, so the name cannot become empty.
    return stem.size() > prefix.size() && stem.compare(0, prefix.size(), prefix) == 0
               ? stem.substr(prefix.size())
               : stem;
}
