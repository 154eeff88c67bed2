#pragma once

// Controller and avatar constants built in code: the records' builder and a whole humanoid, which the
// shipped tour's figure and the animator's tests share.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel::figures
{
// Records and arrays from one allocator.
struct Builder
{
    memory::Allocator& allocator;

    template<class T>
    T* New()
    {
        return memory::New<T>(allocator);
    }
    template<class T>
    void Array(BlobArray<T>& array, std::initializer_list<T> values)
    {
        memory::AllocateArray(array, uint32_t(values.size()), allocator);
        uint32_t i = 0;
        for (const T& v : values)
            array[i++] = v;
    }
    template<class T>
    void Array(BlobArray<T>& array, const std::vector<T>& values)
    {
        memory::AllocateArray(array, uint32_t(values.size()), allocator);
        for (uint32_t i = 0; i < values.size(); ++i)
            array[i] = values[i];
    }
    template<class T>
    void Records(BlobArray<OffsetPtr<T>>& array, std::initializer_list<T*> records)
    {
        memory::AllocateArray(array, uint32_t(records.size()), allocator);
        uint32_t i = 0;
        for (T* r : records)
            array[i++].Set(r);
    }

    TransitionConstant* Transition(uint32_t destination, float duration, std::initializer_list<ConditionConstant> conditions,
                                   bool atomic = true);
    BlendTreeNodeConstant* Leaf(uint32_t clipID, uint32_t clipIndex, float duration = 1);
    BlendTreeNodeConstant* Blend1D(uint32_t parameter, std::initializer_list<uint32_t> children, std::initializer_list<float> thresholds);
    BlendTreeNodeConstant* Blend2D(uint32_t type, uint32_t x, uint32_t y, std::initializer_list<uint32_t> children,
                                   std::vector<Vector2f> positions);
    BlendTreeConstant* Tree(std::initializer_list<BlendTreeNodeConstant*> nodes);
    // A state with one tree (or none) in each of motionSets motion sets; leaf ids from the tree.
    StateConstant* State(uint32_t nameID, BlendTreeConstant* tree, uint32_t leafOffset, uint32_t motionSets = 1);
    ValueArrayConstant* Parameters(std::initializer_list<ValueConstant> values);
    ValueArray* Defaults(const ValueArrayConstant& parameters);
    StateMachineConstant* StateMachine(std::initializer_list<StateConstant*> states, std::initializer_list<TransitionConstant*> any,
                                       uint32_t motionSets = 1);
};

// A 24-bone humanoid built in code: node 0 the root, node b + 1 human bone b, every bone with identity
// joint frames, limits of one radian a muscle and the axes type given; the hips 1 above the root, the
// feet 0.1 long. The avatar skeleton is the same skeleton (an identity index array). Bones listed as
// missing keep their nodes but are not mapped.
AvatarConstant* BuildHumanoid(memory::Allocator& allocator, std::initializer_list<int32_t> missingBones = {},
                                  uint32_t axesType = 1);
} // namespace kinovel::figures
