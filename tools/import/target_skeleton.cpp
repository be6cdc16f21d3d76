// The target's skeleton from CMODEL's reader, its bind matrices turned into rotations and translations.
#include "tools/import/target_skeleton.h"

#include "anim/animated_skeleton.h"
#include "assets/model.h"
#include "core/log.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The log writes its opening banner to log.txt in the working folder when it starts. Starting it
// inside a fresh folder that is removed afterwards keeps the user's folder as it was.
void StartLogAside()
{
    std::error_code ec;
    const fs::path home = fs::current_path(ec);
    // The process id keeps imports running at the same time out of each other's folder.
    const fs::path aside = fs::temp_directory_path(ec) / ("xq2import-log-" + std::to_string(::getpid()));
    // create_directories also returns false when the folder already exists, so a folder this call
    // did not create is neither used nor removed.
    if (ec || !fs::create_directories(aside, ec))
    {
        CLog::Instance();
        return;
    }
    fs::current_path(aside, ec);
    CLog::Instance();
    // The working folder is restored before the removal, so the process is not left standing in a
    // deleted folder.
    fs::current_path(home, ec);
    fs::remove_all(aside, ec);
}

// The text of a held-back error line without the log's marks.
std::string Reason(const std::vector<CLogCapture::LINE>& lines)
{
    // The first echoed line gives the reason; lines without echo are passed over, and with none
    // echoed the general text below is returned.
    for (const CLogCapture::LINE& line : lines)
        if (line.echo)
        {
            std::string text = line.text;
            // The second mark includes the newline, which keeps the error to one line. "<!> - bad
            // header <>\n" loses both marks, then the leading dash and space, and becomes "bad
            // header".
            for (const char* mark : {"<!> ", " <>\n"})
            {
                const size_t at = text.find(mark);
                if (at != std::string::npos)
                    text.erase(at, std::char_traits<char>::length(mark));
            }
            while (!text.empty() && (text.front() == ' ' || text.front() == '-'))
                text.erase(text.begin());
            return text;
        }
    return "not a model the system reads";
}

// Unlike RotationOf, this takes no scale out: the upper 3x3 of m has to be a pure rotation.
// Normalising only removes rounding left from single precision.
DQUAT RotationOfMatrix(const mat4& m)
{
    const aiMatrix3x3t<double> r(m.At(0, 0), m.At(0, 1), m.At(0, 2), m.At(1, 0), m.At(1, 1), m.At(1, 2),
                                 m.At(2, 0), m.At(2, 1), m.At(2, 2));
    DQUAT q(r);
    return q.Normalize();
}
} // namespace

bool ReadTargetSkeleton(const std::string& path, TARGET_SKELETON& out, std::string& error)
{
    // Comes before the model is loaded, since whatever logs first would otherwise start the log in
    // the user's folder.
    StartLogAside();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        error = path + ": no such model file";
        return false;
    }
    // Declared before Load so that the reader's lines are captured and Reason can pick from them.
    CLogCapture held;
    CMODEL model;
    if (!model.Load(path.c_str(), MODEL_LOAD::CPU_ONLY))
    {
        error = path + ": " + Reason(held.first);
        return false;
    }
    const CAnimatedSkeleton* animated = model.GetAnimatedSkeleton();
    const CSkeleton* skeleton = animated ? &animated->GetSkeleton() : nullptr;
    if (!skeleton || skeleton->GetBoneCount() == 0)
    {
        error = path + ": the model has no skeleton to play clips on";
        return false;
    }
    // Bones are appended, so out has to arrive empty for the parent indices to match positions in
    // out.bones. A failure midway leaves the bones read so far in it.
    for (unsigned i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        const CBone* bone = skeleton->GetBone(static_cast<int>(i));
        TARGET_BONE b;
        b.name = bone->Name();
        b.parent = bone->GetParent() ? skeleton->GetBoneIndex(bone->GetParent()) : -1;
        // Parents have to come first so that one forward pass can build global transforms. Bone 2
        // with parent 5 is refused, and so is a bone that is its own parent; a root's -1 passes.
        if (b.parent >= static_cast<int>(i))
        {
            error = path + ": bone " + b.name + " comes before its parent";
            return false;
        }
        b.bind_local = RotationOfMatrix(bone->BindLocal());
        const vec p = bone->BindLocal().GetTranslation();
        b.bind_position = DVEC(p.x, p.y, p.z);
        out.bones.push_back(b);
    }
    return true;
}
