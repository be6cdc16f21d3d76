// Clips from the source's animations: per bone the rotation relative to its bind pose and, for bones
// whose translation moves, the translation in the bind-local frame, keyed at the source's own key
// times (more keys only where the source is not linear between them: a held value keyed again just
// before the next key, a cubic spline followed closely), every track from the clip's
// start to its end, the last key equal to the first where the source loops.
#pragma once

#include "tools/import/built_model.h"
#include "tools/writers/animation_writer.h"

#include <functional>
#include <string>
#include <vector>

struct BUILT_CLIP
{
    std::string name;                          // the animation's name made safe for a file name, unique
    ANIM_CLIP clip;                            // keys in frames
    double seconds = 0.0;                      // the source's length
    std::vector<std::string> translated_bones; // the bones with position keys, in the skeleton's order
};

// One clip per animation that moves a bone; warnings get a line for each animation left out.
// Frames per second of the clip files' key times.
constexpr double kClipFramesPerSecond = 30.0;

std::vector<BUILT_CLIP> BuildClips(const SOURCE_SCENE& source, const SKELETON_PLAN& plan,
                                   const BUILT_MODEL& model, std::vector<std::string>& warnings);

// A bone's rotation keys from its bind-relative rotation at any time: keyed at the clip's start, its
// end and sourceTimes between them, more keys only where slerping strays from at (down to 1/240 s
// apart, or 1/3840 s where spline: the track follows a cubic spline); with no times, the value at 0
// held when it differs from the bind pose, else none. The last key equals the first where the track
// comes back to its first value.
std::vector<ANIM_ROT_KEY> FitRotationKeys(const std::vector<double>& sourceTimes, double end, bool spline,
                                          const std::function<DQUAT(double)>& at);
// A bone's position keys from its bind-local translation at any time, alike; none when the
// translation stays within a thousandth of height of the bind translation all along.
std::vector<ANIM_POS_KEY> FitPositionKeys(const std::vector<double>& sourceTimes, double end, double height,
                                          bool spline, const std::function<DVEC(double)>& at);

// What the clip's summary line says of its translations: how many bones carry them, naming the first
// few ("2 bones move by translation (hips, hand_ik)"), or that none does.
std::string TranslationNote(const BUILT_CLIP& clip);

// Length of an animation in seconds (its ticks per second, 25 when the file names none).
double AnimationSeconds(const aiAnimation* animation);

// A name made of letters, digits and '_' only (others become '_'); fallback when empty.
std::string SafeName(const std::string& name, const std::string& fallback);

// The file of a model's clip (NAME_CLIP.xqa), and the text file that lists a model's clip files,
// one a line, in the source's order (NAME.clips): the viewer numbers the clips by it.
std::string ClipFileName(const std::string& baseName, const std::string& clipName);
std::string ClipListName(const std::string& baseName);
