// The --onto job: read the source as a plain import would, read the target's skeleton, pair the bones,
// carry the clips over and write them all at once beside the target.
#include "tools/import/bone_match.h"
#include "tools/import/import_job.h"
#include "tools/import/output_files.h"
#include "tools/import/retarget.h"
#include "tools/import/source_checks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Runs one retargeting job from options to written clips, passing each stage's result to the next
// and turning any failure into a line on stderr and exit code 1. The pivot is the match list: one
// entry per target bone, holding the index of a source bone or a negative number for none. The
// name lists keep the bones' order, so the same indices serve for the printout and for
// RetargetClips. Each clip is encoded and queued first, and Commit is called once after the last,
// so a clip that can't be encoded ends the job before Commit.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "xq2import: %s\n", message.c_str());
    return 1;
}

// Keeps the order of plan.bones, since the values in match index this list as well as the plan.
std::vector<std::string> SourceNames(const SKELETON_PLAN& plan)
{
    std::vector<std::string> names;
    for (const PLAN_BONE& b : plan.bones)
        names.push_back(b.node->mName.C_Str());
    return names;
}

// Keeps the order of target.bones, so position t here, in match and in the target is the same
// bone.
std::vector<std::string> TargetNames(const TARGET_SKELETON& target)
{
    std::vector<std::string> names;
    for (const TARGET_BONE& b : target.bones)
        names.push_back(b.name);
    return names;
}

// "12 of 17 bones of T matched: a <- b, ...", then the target's bones left in their bind pose.
void PrintMatches(const std::string& targetPath, const std::vector<std::string>& source,
                  const std::vector<std::string>& target, const std::vector<int>& match)
{
    std::string pairs, unmatched;
    int matched = 0;
    for (size_t t = 0; t < target.size(); ++t)
    {
        // Must be tested before the cast below, which would turn -1 into a huge index.
        if (match[t] < 0)
        {
            unmatched += (unmatched.empty() ? "" : ", ") + target[t];
            continue;
        }
        pairs += (pairs.empty() ? "" : ", ") + target[t] + " <- " + source[static_cast<size_t>(match[t])];
        ++matched;
    }
    std::printf("%s: %d of %zu bones matched: %s\n", targetPath.c_str(), matched, target.size(),
                pairs.c_str());
    if (!unmatched.empty())
        std::printf("%s: unmatched, kept in their bind pose: %s\n", targetPath.c_str(), unmatched.c_str());
}
} // namespace

int RunRetarget(const IMPORT_OPTIONS& options)
{
    TARGET_SKELETON target;
    std::string error;
    if (!ReadTargetSkeleton(options.onto, target, error))
        return Fail(error);
    // Stays empty when no map file is given; MatchBones then gets no explicit pairs.
    std::vector<std::pair<std::string, std::string>> mapped;
    if (!options.map.empty() && !ReadBoneMap(options.map, mapped, error))
        return Fail(error);

    SOURCE_SCENE source;
    if (!ReadSource(options.input, source, error))
        return Fail(error);
    SKELETON_PLAN plan;
    if (!PlanSkeleton(source, plan, error))
        return Fail(error);
    if (!CheckSourceNumbers(source, error))
        return Fail(options.input + ": " + error);
    // Both are needed: the bones give something to pair, the animations something to carry.
    if (plan.bones.empty() || source.scene->mNumAnimations == 0)
        return Fail(options.input + ": no skeleton with a clip to carry over");
    const std::string sourceBase = SafeName(fs::path(options.input).stem().string(), "clip");
    BUILT_MODEL model;
    if (!BuildModel(source, plan, sourceBase, options.height, model, error))
        return Fail(options.input + ": " + error);

    std::vector<int> match;
    const std::vector<std::string> sourceNames = SourceNames(plan), targetNames = TargetNames(target);
    if (!MatchBones(sourceNames, targetNames, mapped, match, error))
        return Fail(error);
    // One pair is enough to go on. all_of is also true for an empty list, so that case stops here
    // too.
    if (std::all_of(match.begin(), match.end(), [](int m) { return m < 0; }))
        return Fail("no bone of " + options.onto + " matches one of " + options.input +
                    " by name; pair them with --map FILE");
    if (!options.quiet)
        PrintMatches(options.onto, sourceNames, targetNames, match);

    // Worked out once, so that every clip of the job moves its roots by the same ratio.
    const TRAVEL_SCALE travel = TravelScale(plan, model, target, match);
    const std::vector<BUILT_CLIP> clips =
        RetargetClips(source, plan, model, target, match, travel, sourceBase);
    // Empty when the target is given as a bare file name; the joined path is then relative to the
    // working directory.
    const fs::path folder = fs::path(options.onto).parent_path();
    const std::string targetBase = fs::path(options.onto).stem().string();
    OUTPUT_FILES files;
    std::vector<std::string> summary;
    for (const BUILT_CLIP& c : clips)
    {
        // A fresh writer per clip, so each file holds that clip's bytes alone.
        CBinaryWriter bytes;
        if (!WriteAnimation(bytes, c.clip))
            return Fail("clip " + c.name + " does not fit the clip format");
        const std::string path = (folder / ClipFileName(targetBase, c.name)).string();
        files.Add(path, bytes.Bytes());
        // snprintf cuts the text at 159 characters, so a long travel.how shortens the summary and
        // can't overrun the buffer.
        char line[160];
        std::snprintf(line, sizeof line, "%.3f s, %d frames, %zu bones; root travel x%.4g (%s)", c.seconds,
                      c.clip.total_time, c.clip.bones.size(), travel.ratio, travel.how.c_str());
        summary.push_back(path + ": " + line);
    }
    if (!files.Commit(error))
        return Fail(error);
    // Printed only after Commit succeeded, so no file is reported that failed to be written.
    if (!options.quiet)
        for (const std::string& line : summary)
            std::printf("%s\n", line.c_str());
    return 0;
}
