// Pairs the bones of a source skeleton with those of a target skeleton for retargeting: pairs read
// from a map file first, then bones of the same name, then bones the naming table gives the same
// body part. Used by the retargeting job; knows nothing of files other than the map.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The pairs of a map file: one "source target" pair of bone names a line; blank lines and lines
// that start with '#' are skipped. False with error set (naming the line) for a line of one word or
// more than two, or a file that cannot be read.
bool ReadBoneMap(const std::string& path, std::vector<std::pair<std::string, std::string>>& pairs,
                 std::string& error);

// Per target bone the index of its source bone, -1 for none; no source bone serves two target bones.
// False with error set when a pair names a bone neither skeleton has, or pairs a bone twice.
bool MatchBones(const std::vector<std::string>& source, const std::vector<std::string>& target,
                const std::vector<std::pair<std::string, std::string>>& mapped, std::vector<int>& match,
                std::string& error);
