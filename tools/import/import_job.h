// The importer's two jobs: convert an input into the run-folder formats, or list what it holds.
// Messages go to stderr (one line per problem, "xq2import: " first); the summary, a line per file
// written or removed, to stdout.
#pragma once

#include <string>

struct IMPORT_OPTIONS
{
    std::string input;
    std::string out_dir;
    // The range --height takes: from a coin to a kilometre in the demo's centimetres.
    static constexpr double kMinHeight = 0.01, kMaxHeight = 1e5;
    double height = 180.0; // model units the result stands tall: the demo character's height
    bool list = false;     // print what the input holds, write nothing
    bool quiet = false;    // errors only: no warnings, no summary
    std::string onto;      // a model file: write the input's clips for its skeleton instead
    std::string map;       // with onto: a file of "source target" bone pairs, beside the naming table
};

// The process exit status: 0 when every file was written (or listed), 1 otherwise.
int RunImport(const IMPORT_OPTIONS& options);
// The same for options.onto: the input's clips for the target's skeleton, named after the target and
// written beside it; the pairs of bones matched, and the target's bones left unmatched, on stdout.
int RunRetarget(const IMPORT_OPTIONS& options);
