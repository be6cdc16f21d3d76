// Where each body part of the humanoid lies in its texture: one rectangle per part and the model-space
// range that the rectangle's v runs over. Shared by the humanoid mesh and its texture painter.
// Inside a rectangle u runs once around the part with the front (or the top of the feet) at the middle.
#pragma once

struct ATLAS_RECT
{
    float u0, v0, u1, v1;
    float from, to; // model coordinate at v0 and at v1 (y for vertical parts, z for the feet)

    float U(float s) const { return u0 + (u1 - u0) * s; }
    float V(float coord) const { return v0 + (v1 - v0) * (coord - from) / (to - from); }
};

constexpr ATLAS_RECT kTorsoAtlas{0.00f, 0.50f, 0.50f, 1.00f, 81.0f, 154.0f};
constexpr ATLAS_RECT kLegAtlas{0.50f, 0.50f, 0.75f, 1.00f, 4.0f, 98.0f};
constexpr ATLAS_RECT kArmAtlas{0.75f, 0.50f, 1.00f, 1.00f, 87.0f, 152.0f};
constexpr ATLAS_RECT kHeadAtlas{0.00f, 0.00f, 0.50f, 0.50f, 155.0f, 182.0f};
constexpr ATLAS_RECT kNeckAtlas{0.50f, 0.25f, 0.75f, 0.50f, 144.0f, 162.0f};
constexpr ATLAS_RECT kHandAtlas{0.75f, 0.25f, 1.00f, 0.50f, 70.0f, 91.0f};
constexpr ATLAS_RECT kFootAtlas{0.50f, 0.00f, 0.75f, 0.25f, -7.0f, 21.0f};
