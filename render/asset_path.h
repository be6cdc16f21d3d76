// Checks on file names that come from data files (model materials, shader includes) before they are
// joined to a data folder ("textury\", "shaders\"). Used by CImage and the shader source reader.
#pragma once

// True for a relative name that stays inside the folder it is joined to: not empty, not starting
// with '/' or '\' or a drive letter ("C:"), and no component (between '/' or '\') equal to "..".
bool IsContainedName(const char* name);
