// Clips from the source's animations: per bone the rotation relative to its bind pose, keyed at 30
// frames per second (the source's own key times where they fall on frames, else every frame), with
// the last key equal to the first where the source loops. Translations are not kept.
#pragma once

#include "tools/import/built_model.h"
#include "tools/writers/animation_writer.h"

#include <string>
#include <vector>

struct BUILT_CLIP
{
    std::string name;              // the animation's name made safe for a file name, unique
    ANIM_CLIP clip;                // keys in frames
    double seconds = 0.0;          // the source's length
    bool lost_translation = false; // the source moves a bone's position, which the clip drops
};

// One clip per animation that moves a bone; warnings get a line for each animation left out.
std::vector<BUILT_CLIP> BuildClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                   const BUILT_MODEL& model, std::vector<std::string>& warnings);

// Length of an animation in seconds (its ticks per second, 25 when the file names none).
double AnimationSeconds(const aiAnimation* animation);

// A name made of letters, digits and '_' only (others become '_'); fallback when empty.
std::string SafeName(const std::string& name, const std::string& fallback);

// The file of a model's clip (NAME_CLIP.xqa), and the text file that lists a model's clip files,
// one a line, in the source's order (NAME.clips): the viewer numbers the clips by it.
std::string ClipFileName(const std::string& baseName, const std::string& clipName);
std::string ClipListName(const std::string& baseName);
