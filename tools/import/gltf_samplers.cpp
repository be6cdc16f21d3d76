// Reading the animations of a glTF: channels and samplers from the JSON, the accessors of the
// samplers that are not linear from the buffers.
#include "tools/import/gltf_samplers.h"

#include "tools/import/gltf_accessors.h"

#include <cmath>
#include <map>

namespace
{
using JSON = nlohmann::json;

// Squared length below which a rotation key is taken for damage: it has no direction.
constexpr double kShortestRotationKey = 1e-12;

// The file's seconds as Assimp's glTF reader turns them into ticks (milliseconds, in single
// precision), so that a curve's key times equal Assimp's key times of the same node exactly.
double AssimpTicks(double seconds)
{
    return static_cast<double>(static_cast<float>(seconds) * 1000.0f);
}

const JSON* ArrayMember(const JSON& object, const char* key)
{
    const JSON* member = JsonMember(object, key);
    return member && member->is_array() ? member : nullptr;
}

// Per node its name as Assimp gives it, empty for a name that two nodes share.
std::vector<std::string> NodeNames(const JSON& document)
{
    std::vector<std::string> names;
    std::map<std::string, int> uses;
    if (const JSON* nodes = ArrayMember(document, "nodes"))
        for (size_t i = 0; i < nodes->size(); ++i)
        {
            const JSON* name = JsonMember((*nodes)[i], "name");
            const bool named = name && name->is_string() && !name->get_ref<const std::string&>().empty();
            names.push_back(named ? name->get<std::string>() : "nodes[" + std::to_string(i) + "]");
            ++uses[names.back()];
        }
    for (std::string& name : names)
        if (uses[name] > 1)
            name.clear();
    return names;
}

struct SAMPLER_READER
{
    const JSON& sampler;
    GLTF_ACCESSORS& accessors;
    bool rotation;

    // Reads the sampler: linear set for a LINEAR one (its accessors' counts checked, nothing read),
    // else curve filled from its accessors.
    bool Read(SOURCE_CURVE& curve, bool& linear, std::string& error)
    {
        const JSON* interpolation = JsonMember(sampler, "interpolation");
        const std::string kind = !interpolation               ? "LINEAR"
                                 : interpolation->is_string() ? interpolation->get<std::string>()
                                                              : "";
        if (kind != "LINEAR" && kind != "STEP" && kind != "CUBICSPLINE")
        {
            error = "an interpolation that is not LINEAR, STEP or CUBICSPLINE";
            return false;
        }
        curve.interpolation = kind == "STEP" ? CURVE_INTERPOLATION::STEP : CURVE_INTERPOLATION::CUBIC_SPLINE;
        curve.width = rotation ? 4 : 3;
        const size_t perKey = kind == "CUBICSPLINE" ? 3 : 1;
        uint64_t input = 0, output = 0;
        if (!Accessors(perKey, input, output, error))
            return false;
        linear = kind == "LINEAR";
        return linear || ReadKeys(input, output, perKey, curve, error);
    }

    // The sampler's input and output accessors, with as many values as times (perKey a time).
    bool Accessors(size_t perKey, uint64_t& input, uint64_t& output, std::string& error) const
    {
        uint64_t times = 0, values = 0;
        if (!JsonIndex(sampler, "input", input) || !JsonIndex(sampler, "output", output))
        {
            error = "no valid input or output accessor";
            return false;
        }
        if (!accessors.Count(input, times, error) || !accessors.Count(output, values, error))
            return false;
        if (times == 0 || values != times * perKey)
        {
            error = std::to_string(times) + " times and " + std::to_string(values) + " values, not " +
                    (perKey == 3 ? "three values a time" : "a value a time");
            return false;
        }
        return true;
    }

    bool ReadKeys(uint64_t input, uint64_t output, size_t perKey, SOURCE_CURVE& curve, std::string& error)
    {
        std::vector<double> raw;
        if (!accessors.Read(input, ACCESSOR_SHAPE{"SCALAR", 1, false}, curve.seconds, error) ||
            !accessors.Read(output, ACCESSOR_SHAPE{rotation ? "VEC4" : "VEC3", curve.width, rotation}, raw,
                            error))
            return false;
        for (size_t k = 0; k < curve.seconds.size(); ++k)
        {
            // Ascending as Assimp holds them, too: times a float's step apart become one tick, and
            // times past 3.4e35 seconds no tick at all.
            const double ticks = AssimpTicks(curve.seconds[k]);
            if (!std::isfinite(ticks))
            {
                error = "a time out of range (key " + std::to_string(k) + ")";
                return false;
            }
            if (k > 0 && !(curve.seconds[k] > curve.seconds[k - 1] && ticks > curve.ticks.back()))
            {
                error = "times that do not ascend (key " + std::to_string(k) + ")";
                return false;
            }
            curve.ticks.push_back(ticks);
        }
        Split(raw, perKey, curve);
        return !rotation || Directed(curve, error);
    }

    // A cubic spline's output holds per key its in-tangent, value and out-tangent.
    static void Split(const std::vector<double>& raw, size_t perKey, SOURCE_CURVE& curve)
    {
        const size_t w = curve.width;
        for (size_t at = 0; at + w * perKey <= raw.size(); at += w * perKey)
        {
            const auto row = raw.begin() + static_cast<std::ptrdiff_t>(at);
            const auto width = static_cast<std::ptrdiff_t>(w);
            if (perKey == 1)
            {
                curve.values.insert(curve.values.end(), row, row + width);
                continue;
            }
            curve.in_tangents.insert(curve.in_tangents.end(), row, row + width);
            curve.values.insert(curve.values.end(), row + width, row + 2 * width);
            curve.out_tangents.insert(curve.out_tangents.end(), row + 2 * width, row + 3 * width);
        }
    }

    static bool Directed(const SOURCE_CURVE& curve, std::string& error)
    {
        for (size_t k = 0; k < curve.ticks.size(); ++k)
        {
            double length = 0.0;
            for (size_t c = 0; c < 4; ++c)
                length += curve.values[4 * k + c] * curve.values[4 * k + c];
            if (!(length > kShortestRotationKey))
            {
                error = "a rotation of no length (key " + std::to_string(k) + ")";
                return false;
            }
        }
        return true;
    }
};

bool ReadAnimation(const JSON& animation, const std::vector<std::string>& nodeNames,
                   GLTF_ACCESSORS& accessors, ANIMATION_CURVES& out, std::string& error)
{
    const JSON* channels = ArrayMember(animation, "channels");
    const JSON* samplers = ArrayMember(animation, "samplers");
    if (!channels || !samplers)
    {
        error = "no channels or samplers list";
        return false;
    }
    for (size_t c = 0; c < channels->size(); ++c)
    {
        const JSON& channel = (*channels)[c];
        const JSON* target = JsonMember(channel, "target");
        const JSON* path = target ? JsonMember(*target, "path") : nullptr;
        const bool hasNode = target && JsonMember(*target, "node");
        uint64_t sampler = 0, node = 0;
        if (!JsonIndex(channel, "sampler", sampler) || sampler >= samplers->size() || !path ||
            !path->is_string() ||
            (hasNode && (!JsonIndex(*target, "node", node) || node >= nodeNames.size())))
        {
            error = "channel " + std::to_string(c) + " names a sampler, node or path that does not exist";
            return false;
        }
        const std::string& pathName = path->get_ref<const std::string&>();
        const bool rotation = pathName == "rotation";
        if ((!rotation && pathName != "translation") || !hasNode)
            continue; // scale and morph weights are not kept
        SOURCE_CURVE curve;
        bool linear = false;
        SAMPLER_READER reader{(*samplers)[static_cast<size_t>(sampler)], accessors, rotation};
        if (!reader.Read(curve, linear, error))
        {
            error = "sampler " + std::to_string(sampler) + ": " + error;
            return false;
        }
        const std::string& name = nodeNames[static_cast<size_t>(node)];
        if (name.empty())
            continue;
        auto& curves = rotation ? out.rotations : out.translations;
        // Of several channels on one node's path, the last one counts, as with Assimp.
        curves.erase(name);
        if (!linear)
            curves.emplace(name, std::move(curve));
    }
    return true;
}
} // namespace

bool ReadGltfCurves(const GLTF_CONTAINER& container, const std::string& folder,
                    std::vector<ANIMATION_CURVES>& out, std::string& error)
{
    out.clear();
    const JSON* animations = JsonMember(container.document, "animations");
    if (!animations)
        return true;
    if (!animations->is_array())
    {
        error = "its animations are not a list";
        return false;
    }
    const std::vector<std::string> nodeNames = NodeNames(container.document);
    GLTF_ACCESSORS accessors(container, folder);
    for (size_t a = 0; a < animations->size(); ++a)
    {
        out.emplace_back();
        if (!ReadAnimation((*animations)[a], nodeNames, accessors, out.back(), error))
        {
            error = "animation " + std::to_string(a) + ", " + error;
            return false;
        }
    }
    return true;
}
