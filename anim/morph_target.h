// CMorphTargetData: the morph targets of one mesh as read from a ".xq2morph" file, kept until they
// are uploaded into a buffer texture. Used by the demo scene, which then frees the data.
#pragma once

#include <cstdint>
#include <memory>

class CMorphTargetData
{
public:
    // The weight uniform block of the morph program holds this many weights.
    static const int kMaxTargets = 20;

    CMorphTargetData() = default;
    ~CMorphTargetData() = default;

    CMorphTargetData(const CMorphTargetData&) = delete; // owns the data
    CMorphTargetData& operator=(const CMorphTargetData&) = delete;

    // Reads the file at path; expectedVertexCount is the vertex count of the mesh the targets belong
    // to. False, with an error line, when the file is missing, not a morph-target file of version
    // 0.1, announces a target count below 0 or above kMaxTargets, a different vertex count, or holds
    // fewer floats than announced. After a vertex-count mismatch or short data the target count read
    // stays; a refused target count leaves 0.
    bool Load(const char* path, uint16_t expectedVertexCount);

    // vertex count x target count x 4 floats as stored in the file (one four-float element per
    // vertex per target); null before loading, after a failed load and after Release.
    float* GetData() const { return data.get(); }
    int GetTargetCount() const { return target_count; }
    uint16_t GetVertexCount() const { return vertex_count; }
    // Number of floats in GetData().
    size_t GetFloatCount() const { return data ? float_count : 0; }

    // Frees the data; the target count stays. Called once they are uploaded.
    void Release();

private:
    std::unique_ptr<float[]> data; // owned: the target data, or null
    int target_count = 0;
    uint16_t vertex_count = 0;
    size_t float_count = 0;
};
