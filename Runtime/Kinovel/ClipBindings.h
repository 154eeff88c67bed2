#pragma once

#include <cstdint>

#include "Runtime/Kinovel/BlendTree.h"

namespace kinovel
{
// What one curve of a clip animates, as the clip stores it.
struct CurveBinding
{
    static constexpr uint16_t kTransformClass = 4;
    static constexpr uint16_t kAnimatorClass = 95;
    enum TransformAttribute : uint32_t
    {
        kPosition = 1,
        kRotation = 2,
        kScale = 3,
    };

    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0; // instance id
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    // Curves the binding takes: 3 for a position or scale, 4 for a rotation, else 1.
    int ComponentCount() const;
    bool IsAnimatorInternal() const { return classID == kAnimatorClass && customType == 8; }
};

// One clip of a controller's clip list: its muscle data and its bindings (none for a missing clip).
struct ClipBindingSource
{
    const ClipMuscleConstant* clip = nullptr;
    const CurveBinding* bindings = nullptr;
    uint32_t bindingCount = 0;
    // The instance ids its object-reference curves choose by index.
    const int32_t* pptrMapping = nullptr;
    uint32_t pptrMappingCount = 0;
};

// The bindings of every clip of a controller merged into one ordered list of distinct targets, shared by
// the controller's animators: float, object-reference and transform targets (the animated transform
// targets first, then those every clip holds at one constant value), and the animation set whose
// clips know where their curves go.
struct ControllerClipBindings
{
    struct TransformBinding
    {
        uint32_t path;
        uint32_t attribute;
    };

    uint32_t m_FloatBindingCount = 0;
    CurveBinding* m_FloatBindings = nullptr;
    uint32_t m_PPtrBindingCount = 0;
    CurveBinding* m_PPtrBindings = nullptr;
    uint32_t m_AnimatedTransformCount = 0;
    uint32_t m_TransformBindingCount = 0;
    TransformBinding* m_TransformBindings = nullptr;
    uint32_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    AnimationSet* m_AnimationSet = nullptr;
};

// Null for a missing controller. A clip whose curve count passes 32767, or whose bindings reach past its
// curves, is left out with an error.
ControllerClipBindings* BuildControllerClipBindings(const ControllerConstant* controller, const ClipBindingSource* clips,
                                                    uint32_t clipCount, memory::Allocator& allocator);
void DestroyControllerClipBindings(ControllerClipBindings* bindings, memory::Allocator& allocator);
} // namespace kinovel
