// VIEWER_CONTENT: what the viewer shows - one model, its clips and its morph targets - found from
// the command line (a folder, or a model and clips). Paths are relative to the model's folder,
// which the viewer works in.
#pragma once

#include <string>
#include <vector>

struct VIEWER_CONTENT
{
    std::string folder;             // the model's folder: the viewer's working folder
    std::string model;              // file name of the .xq2 in folder
    std::vector<std::string> clips; // .xqa files, played with the keys 1-8 in this order
    std::string morph;              // the .xq2morph file, empty when there is none
    bool stills = false;            // play each clip for a while, write stills, end by itself
};

// From the arguments after the program name: "[--stills] FOLDER" takes the folder's first model
// (by name) with every clip and morph file named after it (NAME_*.xqa, NAME.xq2morph): first the
// clips NAME.clips lists (the importer's record of the source's order), then the others by name,
// leaving out those of a model whose name extends this one's (Man_Walk_run.xqa of Man_Walk.xq2); "MODEL.xq2
// [CLIP.xqa ...]" takes the model with the given clips (or, when none are given, those named after
// it) and its morph file. False with error set when no model is found.
bool FindViewerContent(const std::vector<std::string>& args, VIEWER_CONTENT& out, std::string& error);

// The clip's name in the file of a clip (a path as VIEWER_CONTENT::clips holds it) of model (a
// file name): CLIP of NAME_CLIP.xqa beside NAME.xq2, as the importer names its clips; the file's
// stem otherwise.
std::string ClipName(const std::string& model, const std::string& clip);
