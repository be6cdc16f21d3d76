// Name checks for data-folder paths.
#include "render/asset_path.h"

#include <cctype>

// Walks the name once and tests each component as it ends, so "a/.." is refused at the terminator
// while "a/..b" passes.
bool IsContainedName(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\')
        return false;
    // name[1] is readable: the empty name has already returned.
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    const char* start = name;
    for (const char* p = name;; ++p)
    {
        if (*p == '/' || *p == '\\' || *p == '\0')
        {
            if (p - start == 2 && start[0] == '.' && start[1] == '.')
                return false;
            if (*p == '\0')
                return true;
            start = p + 1;
        }
    }
}
