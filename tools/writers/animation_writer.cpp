// Clip header and bone blocks; rotations stored as x, y, z with w restorable as the negative root.
#include "tools/writers/animation_writer.h"

#include "tools/writers/skeleton_writer.h"

#include <limits>

// The limits are checked before the first byte is appended, so a refused clip leaves the buffer as
// it was. Counts go ahead of their keys, which lets a reader size its arrays. SaveAnimation builds
// the clip in memory and opens the file only once that has succeeded.
bool WriteAnimation(CBinaryWriter& out, const ANIM_CLIP& clip)
{
    // Without this the 16-bit cast below would wrap, storing 65536 blocks as 0.
    if (clip.bones.size() > std::numeric_limits<uint16_t>::max())
        return false;
    const size_t maxKeys = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    for (const ANIM_BONE_BLOCK& b : clip.bones)
        if (b.position_keys.size() > maxKeys || b.rotation_keys.size() > maxKeys)
            return false;

    out.PutI32(clip.total_time);
    out.PutU16(static_cast<uint16_t>(clip.bones.size()));
    for (const ANIM_BONE_BLOCK& b : clip.bones)
    {
        // A block takes 12 bytes plus 16 for each key of either sort: two positions and one
        // rotation make 60.
        out.PutI32(b.bone_id);
        out.PutI32(static_cast<int32_t>(b.position_keys.size()));
        for (const ANIM_POS_KEY& k : b.position_keys)
        {
            out.PutFloat(k.frame);
            out.PutVec(k.position);
        }
        out.PutI32(static_cast<int32_t>(b.rotation_keys.size()));
        for (const ANIM_ROT_KEY& k : b.rotation_keys)
        {
            out.PutFloat(k.frame);
            out.PutVec(StoredRotation(k.rotation));
        }
    }
    return true;
}

bool SaveAnimation(const char* path, const ANIM_CLIP& clip)
{
    CBinaryWriter out;
    return WriteAnimation(out, clip) && out.SaveTo(path);
}
