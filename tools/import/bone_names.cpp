// The naming table: aliases of each body part, and the reading of a name's side and base.
#include "tools/import/bone_names.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace
{
struct PART_ALIASES
{
    const char* part;
    bool paired;            // comes in a left and a right one
    const char* aliases[6]; // the unused ones null
};

// Bases (lower case, no separators, no leading zeros in numbers) by the part they name.
const PART_ALIASES kParts[] = {
    {"hips", false, {"hips", "hip", "pelvis"}},
    {"lowerback", false, {"lowerback"}},
    // Unreal numbers its spine from spine_01, Mixamo and CMU from Spine, Spine1.
    {"spine", false, {"spine", "abdomen", "spine01"}},
    {"spine1", false, {"spine1", "chest", "upperback", "spine02"}},
    {"spine2", false, {"spine2", "upperchest", "thorax", "spine03"}},
    {"neck", false, {"neck", "lowerneck", "neck01"}},
    {"neck1", false, {"neck1", "upperneck"}},
    {"head", false, {"head"}},
    {"shoulder", true, {"shoulder", "clavicle", "collar"}},
    {"arm", true, {"arm", "upperarm", "uparm", "humerus"}},
    {"forearm", true, {"forearm", "lowerarm", "elbow", "radius"}},
    {"hand", true, {"hand", "wrist"}},
    {"hipjoint", true, {"hipjoint"}},
    {"upleg", true, {"upleg", "upperleg", "thigh", "femur"}},
    {"leg", true, {"leg", "lowerleg", "shin", "calf", "knee", "tibia"}},
    {"foot", true, {"foot", "ankle"}},
    {"toe", true, {"toebase", "toe", "toes", "ball"}},
};

struct ALIAS
{
    std::string part;
    bool paired = false;
};

const std::map<std::string, ALIAS>& Aliases()
{
    static const std::map<std::string, ALIAS> table = []
    {
        std::map<std::string, ALIAS> out;
        for (const PART_ALIASES& p : kParts)
            for (const char* a : p.aliases)
                if (a)
                    out[a] = ALIAS{p.part, p.paired};
        return out;
    }();
    return table;
}

std::string Lower(const std::string& s)
{
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsSeparator(char c)
{
    return c == '_' || c == '.' || c == '-' || c == ' ';
}

bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The name without namespaces ("mixamorig:", "Armature|") and rig prefixes ("Bip01 "), lower case.
std::string Unprefixed(const std::string& name)
{
    std::string s = Lower(name);
    const size_t colon = s.find_last_of(":|");
    if (colon != std::string::npos)
        s = s.substr(colon + 1);
    for (const char* prefix : {"mixamorig", "bip001", "bip01", "def-", "def_"})
        if (StartsWith(s, prefix) && s.size() > std::char_traits<char>::length(prefix))
            s = s.substr(std::char_traits<char>::length(prefix));
    while (!s.empty() && IsSeparator(s.front()))
        s.erase(s.begin());
    while (!s.empty() && IsSeparator(s.back()))
        s.pop_back();
    return s;
}

// Letters and digits only ("spine_01" -> "spine01").
std::string Base(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!IsSeparator(c))
            out += c;
    return out;
}

// Splits off the side a name spells out with words or separated letters; side empty when none.
void SplitSide(const std::string& s, std::string& side, std::string& rest)
{
    side.clear();
    rest = s;
    for (const char* word : {"left", "right"})
    {
        if (StartsWith(s, word) && s.size() > std::char_traits<char>::length(word))
            rest = s.substr(std::char_traits<char>::length(word));
        else if (EndsWith(s, word) && s.size() > std::char_traits<char>::length(word))
            rest = s.substr(0, s.size() - std::char_traits<char>::length(word));
        else
            continue;
        side = word;
        return;
    }
    if (s.size() > 2 && (s[0] == 'l' || s[0] == 'r') && IsSeparator(s[1]))
    {
        side = s[0] == 'l' ? "left" : "right";
        rest = s.substr(2);
    }
    else if (s.size() > 2 && (s.back() == 'l' || s.back() == 'r') && IsSeparator(s[s.size() - 2]))
    {
        side = s.back() == 'l' ? "left" : "right";
        rest = s.substr(0, s.size() - 2);
    }
}
} // namespace

std::string BodyPartOfBone(const std::string& name)
{
    const std::string s = Unprefixed(name);
    std::string side, rest;
    SplitSide(s, side, rest);
    std::string base = Base(rest);
    const auto& aliases = Aliases();
    auto found = aliases.find(base);
    // CMU's single-letter side: "lfemur", "rhumerus", "LHipJoint" (the whole name first: "leg").
    if (side.empty() && found == aliases.end() && base.size() > 1 && (base[0] == 'l' || base[0] == 'r'))
    {
        const auto sided = aliases.find(base.substr(1));
        if (sided != aliases.end() && sided->second.paired)
        {
            side = base[0] == 'l' ? "left" : "right";
            found = sided;
        }
    }
    if (found == aliases.end() || found->second.paired != !side.empty())
        return "";
    return found->second.paired ? side + "_" + found->second.part : found->second.part;
}

std::string ThighPart(const std::string& side)
{
    return side + "_upleg";
}

std::string ShinPart(const std::string& side)
{
    return side + "_leg";
}

std::string FootPart(const std::string& side)
{
    return side + "_foot";
}
