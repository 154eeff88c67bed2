#pragma once

// Builders of controller and avatar constants in code, and their stream round trips, for the tests and
// benchmarks of the runtime.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipMuscleConstant.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

namespace kinovel::fixtures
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

// The parameters of the test controller, by name hash.
extern const uint32_t kSpeedID, kDirectionID, kGoID, kJumpID, kCountID;

// Two layers (the second additive, with a one-state machine), three states in the first machine
// (Idle: 1D tree of 2 clips on Speed; Move: 2D directional tree of 5 clips on Speed and Direction;
// Jump: no tree), Idle -> Move when Speed > 0.5, Move -> Idle at exit time 0.9, any state -> Jump on the
// trigger Go; parameters Speed, Direction (floats), Go (trigger), Jump (bool), Count (int).
ControllerConstant* BuildTestController(memory::Allocator& allocator);

// A skeleton "root" -> "hips" -> ("spine", "leg") with path ids and a default pose.
AvatarConstant* BuildTestAvatar(memory::Allocator& allocator);

// A 24-bone humanoid built in code: node 0 the root, node b + 1 human bone b, every bone with identity
// joint frames, limits of one radian a muscle and the axes type given; the hips 1 above the root, the
// feet 0.1 long. The avatar skeleton is the same skeleton (an identity index array). Bones listed as
// missing keep their nodes but are not mapped.
AvatarConstant* BuildTestHumanoid(memory::Allocator& allocator, std::initializer_list<int32_t> missingBones = {},
                                  uint32_t axesType = 1);

std::vector<uint8_t> WriteControllerBytes(ControllerConstant& controller, memory::Allocator& allocator);
ControllerConstant* ReadControllerBytes(const uint8_t* data, size_t size, memory::Allocator& allocator);
std::vector<uint8_t> WriteAvatarBytes(AvatarConstant& avatar, memory::Allocator& allocator);
AvatarConstant* ReadAvatarBytes(const uint8_t* data, size_t size, memory::Allocator& allocator);

// A muscle clip whose curves are all dense: curveCount curves sampled frames times at 30 per second,
// value of curve c at frame f = c + f / 10.
ClipMuscleConstant* BuildDenseClip(memory::Allocator& allocator, uint32_t curveCount, int32_t frames);
// A muscle clip of dense curves, one a channel given with its value at each frame (every channel as many
// frames), sampled at the rate; start and stop values from the first and last frames.
ClipMuscleConstant* BuildMuscleClip(memory::Allocator& allocator, const std::vector<std::pair<int, std::vector<float>>>& channels,
                                    float sampleRate = 1);
} // namespace kinovel::fixtures
