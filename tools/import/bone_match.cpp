// Bone pairing: the map file's reader and the three passes of the match.
#include "tools/import/bone_match.h"

#include "tools/import/bone_names.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
// Gives the first position of the name, or -1 when it is absent. If a skeleton repeats a name, a
// map pair can only reach the first bone that bears it.
int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

// Pairs each unmatched target bone with the first unused source bone for which same() holds.
template <typename SAME>
void MatchBy(const std::vector<std::string>& source, const std::vector<std::string>& target, SAME same,
             std::vector<int>& match, std::vector<bool>& used)
{
    // Targets choose in index order, so an earlier one gets the first claim on a source bone. The
    // test of match[t] in the inner loop both skips targets paired by an earlier pass and ends the
    // search at the first hit.
    for (size_t t = 0; t < target.size(); ++t)
        for (size_t s = 0; s < source.size() && match[t] < 0; ++s)
            if (!used[s] && same(source[s], target[t]))
            {
                match[t] = static_cast<int>(s);
                used[s] = true;
            }
}
} // namespace

bool ReadBoneMap(const std::string& path, std::vector<std::pair<std::string, std::string>>& pairs,
                 std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = path + ": cannot read the bone map";
        return false;
    }
    std::string line;
    // Blank and comment lines count too, so the number in an error is the line's place in the
    // file.
    for (int number = 1; std::getline(in, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Words read with >> are never empty, so w[0][0] exists. A '#' after the names is no
        // comment: "Hips pelvis # root" has four words and fails below.
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w.size() != 2)
        {
            error = path + ":" + std::to_string(number) +
                    ": a line of the bone map holds a source bone's name and a target bone's";
            return false;
        }
        // Pairs are appended to what the caller passed in, and those read before a bad line stay
        // there.
        pairs.emplace_back(w[0], w[1]);
    }
    return true;
}

bool MatchBones(const std::vector<std::string>& source, const std::vector<std::string>& target,
                const std::vector<std::pair<std::string, std::string>>& mapped, std::vector<int>& match,
                std::string& error)
{
    match.assign(target.size(), -1);
    std::vector<bool> used(source.size(), false);
    for (const auto& pair : mapped)
    {
        const int s = IndexOf(source, pair.first);
        const int t = IndexOf(target, pair.second);
        if (s < 0 || t < 0)
        {
            error = "the bone map names " +
                    (s < 0 ? "a source bone " + pair.first + " the source"
                           : "a target bone " + pair.second + " the target") +
                    " does not have";
            return false;
        }
        // Even an exact repeat of an earlier pair is refused.
        if (used[static_cast<size_t>(s)] || match[static_cast<size_t>(t)] >= 0)
        {
            error =
                "the bone map pairs " + (used[static_cast<size_t>(s)] ? pair.first : pair.second) + " twice";
            return false;
        }
        match[static_cast<size_t>(t)] = s;
        used[static_cast<size_t>(s)] = true;
    }
    // Equal names go first: for the target "Spine1", a source "Chest" listed before "Spine1" would
    // otherwise take it, as both read as spine1.
    MatchBy(
        source, target, [](const std::string& a, const std::string& b) { return a == b; }, match, used);
    MatchBy(
        source, target,
        [](const std::string& a, const std::string& b)
        {
            // An empty part means an unrecognised name; without the check, two such bones would
            // pair. "LeftArm" and "upperarm_l" both give left_arm.
            const std::string part = BodyPartOfBone(a);
            return !part.empty() && part == BodyPartOfBone(b);
        },
        match, used);
    return true;
}
