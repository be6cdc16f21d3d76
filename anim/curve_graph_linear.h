// CCurveGraphLinear<T>: straight-line interpolation between neighbouring keys, for float (speed
// curves) and vec (bone position tracks). Used by graph controllers and skeletal clips.
#pragma once

#include "anim/curve_graph.h"
#include "math/scalar.h"

template <typename T> class CCurveGraphLinear : public CCurveGraph<T>
{
public:
    using CCurveGraph<T>::AddKeys;
    // value_p + (value_n - value_p) * u between the keys around t; the end keys' values outside.
    T Evaluate(float time) const override
    {
        int cursor = -1;
        return EvaluateFrom(time, cursor);
    }
    // The same value with the caller's search hint (see CCurveGraph::EvaluateFrom).
    T EvaluateFrom(float time, int& cursor) const override
    {
        if (this->nodes.empty())
            return T{};
        int p = 0;
        float u = 0.0f;
        if (const auto* key = this->FindSegmentFrom(time, cursor, p, u))
            return key->value;
        return Lerp(u, this->nodes[p].value, this->nodes[p + 1].value);
    }
};
