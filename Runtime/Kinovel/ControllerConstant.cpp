/*
 * Carries a controller constant through a read, write or type-tree stream, checks the counts and
 * indices of a filled one, and derives leaf and node counts from it. One set of Walk templates
 * describes the layout for all three streams, nested the way the records are: controller, layers
 * and state machines, states, transitions and blend trees. ValidateControllerConstant descends the
 * same structure and stops at the first fault, leaving its text in the error string. The count
 * functions at the end follow pointers and child indices without testing them, so they need a
 * constant that has passed validation.
 */
#include "Runtime/Kinovel/ControllerConstant.h"

#include <algorithm>
#include <vector>

#include "Runtime/Kinovel/BlobTransfer.h"

namespace kinovel
{
namespace
{
// The number passed to Blob here and in the other walkers matches the smallest stream size of one
// element, in this case two 4-byte floats. Adding a field to an element means raising its number
// too.
template<class W>
void WalkVector2(W& w, BlobArray<Vector2f>& array, const char* name)
{
    w.Blob(array, name, 8, [&](Vector2f& v, const char* n) {
        w.Node(n, "Vector2f", &v, [&] {
            w.Value(v.x, "x");
            w.Value(v.y, "y");
        });
    });
}

template<class W>
void WalkFloats(W& w, BlobArray<float>& array, const char* name)
{
    w.Blob(array, name, 4, [&](float& v, const char* n) { w.Value(v, n); });
}

template<class W>
void WalkUInts(W& w, BlobArray<uint32_t>& array, const char* name)
{
    w.Blob(array, name, 4, [&](uint32_t& v, const char* n) { w.Value(v, n); });
}

// A blob array of record pointers: each element is the record itself in the stream.
template<class W, class T, class Body>
void WalkRecords(W& w, BlobArray<OffsetPtr<T>>& array, const char* name, const char* type, size_t leastBytes, Body&& body)
{
    // The array holds pointers, but the callback goes straight to Referenced with the element's
    // name, so the pointer leaves no trace of its own in the layout. The same body runs for each
    // record, whichever stream is in use.
    w.Blob(array, name, leastBytes,
           [&](OffsetPtr<T>& pointer, const char* n) { w.Referenced(pointer, n, type, body); });
}

// Shared by the transitions of a state and the any-state transitions of a machine, which keeps
// both in one layout. The 28 bytes given by the callers are a 4-byte count for an empty condition
// array, five 4-byte values, and two bools padded to 4.
template<class W>
void WalkTransition(W& w, TransitionConstant& t)
{
    WalkRecords(w, t.m_ConditionConstantArray, "m_ConditionConstantArray", "ConditionConstant", 16,
                [&](ConditionConstant& c) {
                    w.Value(c.m_ConditionMode, "m_ConditionMode");
                    w.Value(c.m_EventID, "m_EventID");
                    w.Value(c.m_EventThreshold, "m_EventThreshold");
                    w.Value(c.m_ExitTime, "m_ExitTime");
                });
    w.Value(t.m_DestinationState, "m_DestinationState");
    w.Value(t.m_ID, "m_ID");
    w.Value(t.m_UserID, "m_UserID");
    w.Value(t.m_TransitionDuration, "m_TransitionDuration");
    w.Value(t.m_TransitionOffset, "m_TransitionOffset");
    w.Value(t.m_Atomic, "m_Atomic");
    w.Value(t.m_CanTransitionToSelf, "m_CanTransitionToSelf");
    // The two bools end off a 4-byte boundary; without this padding the next record's first field
    // would be read from the wrong place.
    w.Align();
}

// The order of the calls is the stream order, so moving one changes the format. The smallest node
// takes 60 bytes: 12 for the first three values, 4 for the child count, 4 and 20 for the counts
// inside the two blend data records, 16 for the next four values, and 4 for the padded bool.
template<class W>
void WalkBlendNode(W& w, BlendTreeNodeConstant& node)
{
    // The node is the one record in this walk that declares a version; it has to come before the
    // node's fields.
    w.Version(2);
    w.Value(node.m_BlendType, "m_BlendType");
    w.Value(node.m_BlendEventID, "m_BlendEventID");
    w.Value(node.m_BlendEventYID, "m_BlendEventYID");
    WalkUInts(w, node.m_ChildIndices, "m_ChildIndices");
    w.Referenced(node.m_Blend1dData, "m_Blend1dData", "Blend2dDataConstant",
                 [&](Blend1dDataConstant& d) { WalkFloats(w, d.m_ChildThresholdArray, "m_ChildThresholdArray"); });
    w.Referenced(node.m_Blend2dData, "m_Blend2dData", "Blend2dDataConstant", [&](Blend2dDataConstant& d) {
        WalkVector2(w, d.m_ChildPositionArray, "m_ChildPositionArray");
        WalkFloats(w, d.m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        WalkVector2(w, d.m_ChildPairVectorArray, "m_ChildPairVectorArray");
        WalkFloats(w, d.m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        // A list of lists: each child has its own neighbour array, so the smallest element is just
        // the 4-byte count of an empty inner array.
        w.Blob(d.m_ChildNeighborListArray, "m_ChildNeighborListArray", 4, [&](MotionNeighborList& list, const char* n) {
            w.Node(n, "MotionNeighborList", &list, [&] { WalkUInts(w, list.m_NeighborArray, "m_NeighborArray"); });
        });
    });
    w.Value(node.m_ClipID, "m_ClipID");
    w.Value(node.m_ClipIndex, "m_ClipIndex");
    w.Value(node.m_Duration, "m_Duration");
    w.Value(node.m_CycleOffset, "m_CycleOffset");
    w.Value(node.m_Mirror, "m_Mirror");
    w.Align();
}

// The smallest state takes 40 bytes, the figure its caller passes: four array counts make 16, five
// 4-byte values bring it to 36, and three bools padded to 4 complete it.
template<class W>
void WalkState(W& w, StateConstant& s)
{
    WalkRecords(w, s.m_TransitionConstantArray, "m_TransitionConstantArray", "TransitionConstant", 28,
                [&](TransitionConstant& t) { WalkTransition(w, t); });
    w.Blob(s.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", 4, [&](int32_t& v, const char* n) { w.Value(v, n); });
    w.Blob(s.m_LeafInfoArray, "m_LeafInfoArray", 8, [&](LeafInfoConstant& leaf, const char* n) {
        w.Node(n, "LeafInfoConstant", &leaf, [&] {
            WalkUInts(w, leaf.m_IDArray, "m_IDArray");
            w.Value(leaf.m_IndexOffset, "m_IndexOffset");
        });
    });
    WalkRecords(w, s.m_BlendTreeConstantArray, "m_BlendTreeConstantArray", "BlendTreeConstant", 4, [&](BlendTreeConstant& tree) {
        WalkRecords(w, tree.m_NodeArray, "m_NodeArray", "BlendTreeNodeConstant", 60,
                    [&](BlendTreeNodeConstant& node) { WalkBlendNode(w, node); });
    });
    w.Value(s.m_NameID, "m_NameID");
    w.Value(s.m_PathID, "m_PathID");
    w.Value(s.m_TagID, "m_TagID");
    w.Value(s.m_Speed, "m_Speed");
    w.Value(s.m_CycleOffset, "m_CycleOffset");
    w.Value(s.m_IKOnFeet, "m_IKOnFeet");
    w.Value(s.m_Loop, "m_Loop");
    w.Value(s.m_Mirror, "m_Mirror");
    w.Align();
}

template<class W>
void WalkFloat4s(W& w, BlobArray<float4>& array, const char* name)
{
    w.Blob(array, name, 16, [&](float4& v, const char* n) { w.Float4(v, n); });
}

// The single description of the layout, instantiated once per stream class. Because reading and
// writing run the same calls in the same order, a field added here reaches the reader, the writer
// and the type tree together and they cannot drift apart.
template<class TransferFunction>
void WalkController(TransferFunction& transfer, ControllerConstant& controller, memory::Allocator& allocator)
{
    BlobWalker<TransferFunction> w(transfer, allocator);
    w.Node("m_Controller", "ControllerConstant", &controller, [&] {
        // The 36 bytes are two indices (8), the two mask words (8), the count inside the skeleton
        // mask (4), three 4-byte values (12) and two bools padded to 4.
        WalkRecords(w, controller.m_LayerArray, "m_LayerArray", "LayerConstant", 36, [&](LayerConstant& layer) {
            w.Value(layer.m_StateMachineIndex, "m_StateMachineIndex");
            w.Value(layer.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
            w.Node("m_BodyMask", "HumanPoseMask", &layer.m_BodyMask, [&] {
                w.Value(layer.m_BodyMask.word0, "word0");
                w.Value(layer.m_BodyMask.word1, "word1");
            });
            w.Referenced(layer.m_SkeletonMask, "m_SkeletonMask", "SkeletonMask", [&](SkeletonMask& mask) {
                w.Blob(mask.m_Data, "m_Data", 8, [&](SkeletonMaskElement& e, const char* n) {
                    w.Node(n, "SkeletonMaskElement", &e, [&] {
                        w.Value(e.m_PathHash, "m_PathHash");
                        w.Value(e.m_Weight, "m_Weight");
                    });
                });
            });
            w.Value(layer.m_Binding, "m_Binding");
            // The cast text is part of the field name handed to the stream, not an expression. It
            // differs from the C++ member name and has to stay as it is for the type tree to keep
            // that name.
            w.Value(layer.m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
            w.Value(layer.m_DefaultWeight, "m_DefaultWeight");
            w.Value(layer.m_IKPass, "m_IKPass");
            w.Value(layer.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
            w.Align();
        });
        WalkRecords(w, controller.m_StateMachineArray, "m_StateMachineArray", "StateMachineConstant", 16,
                    [&](StateMachineConstant& sm) {
                        WalkRecords(w, sm.m_StateConstantArray, "m_StateConstantArray", "StateConstant", 40,
                                    [&](StateConstant& s) { WalkState(w, s); });
                        WalkRecords(w, sm.m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray",
                                    "TransitionConstant", 28, [&](TransitionConstant& t) { WalkTransition(w, t); });
                        w.Value(sm.m_DefaultState, "m_DefaultState");
                        w.Value(sm.m_MotionSetCount, "m_MotionSetCount");
                    });
        w.Referenced(controller.m_Values, "m_Values", "ValueArrayConstant", [&](ValueArrayConstant& values) {
            w.Blob(values.m_ValueArray, "m_ValueArray", 16, [&](ValueConstant& v, const char* n) {
                w.Node(n, "ValueConstant", &v, [&] {
                    w.Value(v.m_ID, "m_ID");
                    w.Value(v.m_TypeID, "m_TypeID");
                    w.Value(v.m_Type, "m_Type");
                    w.Value(v.m_Index, "m_Index");
                });
            });
        });
        w.Referenced(controller.m_DefaultValues, "m_DefaultValues", "ValueArray", [&](ValueArray& values) {
            w.Blob(values.m_BoolValues, "m_BoolValues", 1, [&](bool& v, const char* n) { w.Value(v, n); });
            // Bools take one byte each, so 5 of them leave the stream 3 bytes short of a boundary;
            // the padding lets the int array's count start aligned.
            w.Align();
            w.Blob(values.m_IntValues, "m_IntValues", 4, [&](int32_t& v, const char* n) { w.Value(v, n); });
            WalkFloats(w, values.m_FloatValues, "m_FloatValues");
            WalkFloat4s(w, values.m_PositionValues, "m_PositionValues");
            WalkFloat4s(w, values.m_QuaternionValues, "m_QuaternionValues");
            WalkFloat4s(w, values.m_ScaleValues, "m_ScaleValues");
        });
    });
}

// Returns false so that a check can report and leave in one statement. It replaces whatever text
// the string held.
bool Fail(std::string& error, const char* what)
{
    error = what;
    return false;
}

// Counts the leaves that can play at once below a node, by recursion over its children. It ends
// because ValidateBlendNode demands that each child's index be greater than its parent's. A node
// with a clip counts itself as one, in addition to its children.
uint32_t LeafCount(const BlendTreeConstant& tree, uint32_t nodeIndex)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[nodeIndex];
    uint32_t count = node.IsLeaf() ? 1 : 0;
    if (node.m_BlendType != kSimple1D)
    {
        // Outside the 1D type all children can contribute together, so their counts add up.
        for (uint32_t child : node.m_ChildIndices)
            count += LeafCount(tree, child);
        return count;
    }
    // A 1D blend mixes at most two neighbouring children, so the result is the largest sum of two
    // adjacent counts. With child counts 1, 3 and 2 the sums are 1, 4 and 5, giving 5. A single
    // child is covered because previous starts at 0.
    uint32_t best = 0, previous = 0;
    for (uint32_t c = 0; c < node.m_ChildIndices.count; ++c)
    {
        const uint32_t here = LeafCount(tree, node.m_ChildIndices[c]);
        best = std::max(best, here + previous);
        previous = here;
    }
    return count + best;
}

// Counts and indices of one parameter-reading node: its children follow it and fit its blend data.
bool ValidateBlendNode(const BlendTreeConstant& tree, uint32_t index, std::string& error)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[index];
    const uint32_t nodes = tree.m_NodeArray.count;
    const uint32_t n = node.m_ChildIndices.count;
    // Demanding a strictly greater index rules out cycles and self references, which is what lets
    // LeafCount recurse without a depth check. In a tree of 5 nodes, node 2 may have only 3 and 4
    // as children.
    for (uint32_t child : node.m_ChildIndices)
        if (child <= index || child >= nodes)
            return Fail(error, "a blend tree child does not follow its parent");
    // A childless node has nothing to blend, so it passes with its blend data null or empty,
    // whatever its type.
    if (n == 0)
        return true;
    if (node.m_BlendType == kSimple1D)
    {
        if (node.m_Blend1dData.IsNull() || node.m_Blend1dData->m_ChildThresholdArray.count != n)
            return Fail(error, "a 1D blend node's thresholds do not match its children");
        return true;
    }
    // Types beyond the four known ones are accepted with no demands on their blend data; their
    // child indices have already been checked above.
    if (node.m_BlendType > kFreeformCartesian2D)
        return true;
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    if (data == nullptr || data->m_ChildPositionArray.count != n)
        return Fail(error, "a 2D blend node's positions do not match its children");
    // This type needs only one position per child. The tables checked below belong to the two
    // freeform types.
    if (node.m_BlendType == kSimpleDirectional2D)
        return true;
    // The pair tables hold one entry for each ordered pair of children, n times n. The product is
    // taken in 64 bits because n = 65536 would wrap to 0 in 32 bits and match an empty table.
    if (data->m_ChildMagnitudeArray.count != n || data->m_ChildNeighborListArray.count != n ||
        uint64_t(data->m_ChildPairVectorArray.count) != uint64_t(n) * n ||
        uint64_t(data->m_ChildPairAvgMagInvArray.count) != uint64_t(n) * n)
        return Fail(error, "a freeform blend node's tables do not match its children");
    for (const MotionNeighborList& list : data->m_ChildNeighborListArray)
        for (uint32_t neighbour : list.m_NeighborArray)
            if (neighbour >= n)
                return Fail(error, "a freeform blend node's neighbour is out of range");
    return true;
}

// The destination is an index into the states of the transition's own machine. When that machine
// has no states, any transition is refused, since no index is below 0.
bool ValidateTransition(const TransitionConstant& t, uint32_t stateCount, std::string& error)
{
    if (t.m_DestinationState >= stateCount)
        return Fail(error, "a transition's destination state is out of range");
    return true;
}
} // namespace

// These three overloads are the public face of the WalkController template, which can stay private
// to this source because each stream class is instantiated here.
void TransferControllerConstant(BinaryReadTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator)
{
    WalkController(transfer, controller, allocator);
}
void TransferControllerConstant(BinaryWriteTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator)
{
    WalkController(transfer, controller, allocator);
}
void TransferControllerConstant(TypeTreeGenerateTransfer& transfer, ControllerConstant& controller, memory::Allocator& allocator)
{
    WalkController(transfer, controller, allocator);
}

namespace
{
// Every parameter's slot exists in the defaults, so a copy of them is a parameter array of its layout.
bool ValidateParameters(const ValueArrayConstant& values, const ValueArray& defaults, std::string& error)
{
    // The defaults may hold more slots than the parameters need, but not fewer. With that settled,
    // an index below its type's count is also inside the matching default array, so the loop below
    // compares against the counts alone.
    const ValueCounts counts = CountValues(values);
    if (defaults.m_BoolValues.count < counts.boolCount || defaults.m_IntValues.count < counts.intCount ||
        defaults.m_FloatValues.count < counts.floatCount || defaults.m_PositionValues.count < counts.positionCount ||
        defaults.m_QuaternionValues.count < counts.quaternionCount || defaults.m_ScaleValues.count < counts.scaleCount)
        return Fail(error, "the default values do not cover the parameters");
    for (const ValueConstant& value : values.m_ValueArray)
    {
        uint32_t bound = 0;
        switch (value.m_Type)
        {
        case kFloatType: bound = counts.floatCount; break;
        case kIntType: bound = counts.intCount; break;
        case kBoolType:
        // Triggers share the bool slots, so both types are held to the same bound.
        case kTriggerType: bound = counts.boolCount; break;
        case kPositionType: bound = counts.positionCount; break;
        case kQuaternionType: bound = counts.quaternionCount; break;
        case kScaleType: bound = counts.scaleCount; break;
        // A parameter of any other type has no value array here to compare its index with, so it
        // is passed over.
        default: continue;
        }
        if (value.m_Index >= bound)
            return Fail(error, "a parameter's value index is out of range");
    }
    return true;
}

// A tree of sound nodes: no node is the child of two parents (shared children would make the walks
// exponential).
bool ValidateBlendTree(const BlendTreeConstant& tree, std::string& error)
{
    for (const auto& node : tree.m_NodeArray)
        if (node.IsNull())
            return Fail(error, "a blend tree node is missing");
    // This pass must come before the one that marks children: it proves that each child index is
    // below the node count, and seen[child] does no range check.
    for (uint32_t i = 0; i < tree.m_NodeArray.count; ++i)
        if (!ValidateBlendNode(tree, i, error))
            return false;
    std::vector<bool> seen(tree.m_NodeArray.count, false);
    for (const auto& node : tree.m_NodeArray)
        for (uint32_t child : node->m_ChildIndices)
        {
            // Also catches a parent that lists the same child twice. Nodes that are nobody's child
            // are allowed.
            if (seen[child])
                return Fail(error, "a blend tree node has two parents");
            seen[child] = true;
        }
    return true;
}

// A state's transitions, its per-motion-set arrays and its leaf and blend tree indices.
bool ValidateState(const StateConstant& state, const StateMachineConstant& sm, uint64_t leafTotal, std::string& error)
{
    const uint32_t states = sm.m_StateConstantArray.count;
    if (state.m_TransitionConstantArray.count >= 20000)
        return Fail(error, "a state has too many transitions");
    // ValidateTransition leaves its own text on failure. An error string that is still empty
    // therefore means the pointer was null, provided the string came in empty.
    for (const auto& t : state.m_TransitionConstantArray)
        if (t.IsNull() || !ValidateTransition(*t, states, error))
            return error.empty() ? Fail(error, "a transition is missing") : false;
    // Both arrays are indexed by motion set, so tying their lengths to the machine's count makes
    // any motion set accepted for a layer valid for each state too.
    if (state.m_BlendTreeConstantIndexArray.count != sm.m_MotionSetCount ||
        state.m_LeafInfoArray.count != sm.m_MotionSetCount)
        return Fail(error, "a state's blend tree index and leaf info counts differ from its motion sets");
    // The end of the range is compared, not its start: with 5 leaves in total, offset 3 with 2 IDs
    // ends at 5 and passes, while offset 4 with 2 IDs fails. The 64-bit sum keeps a huge offset
    // from wrapping back into range.
    for (const LeafInfoConstant& leaf : state.m_LeafInfoArray)
        if (uint64_t(leaf.m_IndexOffset) + leaf.m_IDArray.count > leafTotal)
            return Fail(error, "a state's leaf index offset is out of range");
    // -1 marks a motion set without a tree, for which GetBlendTree returns null. The sign is
    // tested before the cast because -1 as unsigned would be 4294967295.
    for (int32_t index : state.m_BlendTreeConstantIndexArray)
        if (index < -1 || (index >= 0 && uint32_t(index) >= state.m_BlendTreeConstantArray.count))
            return Fail(error, "a state's blend tree index is out of range");
    // Trees that no motion set refers to are checked as well, since GetLargestBlendedLeafCount
    // walks the whole array.
    for (const auto& treePointer : state.m_BlendTreeConstantArray)
    {
        if (treePointer.IsNull())
            return Fail(error, "a blend tree is missing");
        if (!ValidateBlendTree(*treePointer, error))
            return false;
    }
    return true;
}
} // namespace

bool ValidateControllerConstant(const ControllerConstant& controller, std::string& error)
{
    // Null layers and machines are refused first, because the later loops dereference both without
    // testing them again.
    for (const auto& pointer : controller.m_LayerArray)
        if (pointer.IsNull())
            return Fail(error, "a layer is missing");
    for (const auto& pointer : controller.m_StateMachineArray)
        if (pointer.IsNull())
            return Fail(error, "a state machine is missing");
    const ValueArrayConstant* values = controller.m_Values.Get();
    const ValueArray* defaults = controller.m_DefaultValues.Get();
    if (values == nullptr || defaults == nullptr)
        return Fail(error, "the parameter table is missing");

    if (!ValidateParameters(*values, *defaults, error))
        return false;

    for (const auto& pointer : controller.m_LayerArray)
    {
        const LayerConstant& layer = *pointer;
        // kNoIndex means that the layer runs no state machine, so its motion set index is not
        // checked either.
        if (layer.m_StateMachineIndex == kNoIndex)
            continue;
        if (layer.m_StateMachineIndex >= controller.m_StateMachineArray.count)
            return Fail(error, "a layer's state machine index is out of range");
        if (layer.m_StateMachineMotionSetIndex >= controller.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount)
            return Fail(error, "a layer's motion set index is out of range");
    }

    // Leaf index offsets run over the flat numbering of every state's leaves.
    uint64_t leafTotal = 0;
    // The total has to be complete before any state is checked, since an offset may point into
    // leaves that belong to a later state or machine. Null states are skipped here and reported by
    // the loop below.
    for (const auto& smPointer : controller.m_StateMachineArray)
        for (const auto& statePointer : smPointer->m_StateConstantArray)
            if (!statePointer.IsNull())
                for (const LeafInfoConstant& leaf : statePointer->m_LeafInfoArray)
                    leafTotal += leaf.m_IDArray.count;

    for (const auto& smPointer : controller.m_StateMachineArray)
    {
        const StateMachineConstant& sm = *smPointer;
        const uint32_t states = sm.m_StateConstantArray.count;
        // A machine without states passes with any default state, as there is nothing to index.
        if (states > 0 && sm.m_DefaultState >= states)
            return Fail(error, "a state machine's default state is out of range");
        // Bounds the per-state work as well, because ValidateState requires the tree index and
        // leaf info arrays to have exactly this length.
        if (sm.m_MotionSetCount > 64)
            return Fail(error, "a state machine has too many motion sets");
        if (sm.m_AnyStateTransitionConstantArray.count >= 10000)
            return Fail(error, "a state machine has too many any-state transitions");
        for (const auto& t : sm.m_AnyStateTransitionConstantArray)
            if (t.IsNull() || !ValidateTransition(*t, states, error))
                return error.empty() ? Fail(error, "a transition is missing") : false;
        for (const auto& statePointer : sm.m_StateConstantArray)
        {
            if (statePointer.IsNull())
                return Fail(error, "a state is missing");
            if (!ValidateState(*statePointer, sm, leafTotal, error))
                return false;
        }
    }
    return true;
}

// Node 0 is the root, and only nodes reachable from it are counted. An empty tree has no root to
// dereference, so it yields 0.
uint32_t GetMaxLeafCount(const BlendTreeConstant& tree) { return tree.m_NodeArray.count == 0 ? 0 : LeafCount(tree, 0); }

// Looks trees up by motion set, so a tree that no motion set selects does not count, and a set
// without a tree is skipped. The result is 0 when there is no tree at all.
uint32_t GetMaxNodeCount(const StateMachineConstant& stateMachine)
{
    uint32_t best = 0;
    for (const auto& state : stateMachine.m_StateConstantArray)
        for (uint32_t set = 0; set < stateMachine.m_MotionSetCount; ++set)
            if (const BlendTreeConstant* tree = state->GetBlendTree(set))
                best = std::max(best, tree->m_NodeArray.count);
    return best;
}

// Takes the trees of all motion sets of a machine, not just the set its layer uses, and ignores
// machines that no layer refers to. A largest tree of 3 leaves gives 6; with no trees at all the
// result is 2.
uint32_t GetLargestBlendedLeafCount(const ControllerConstant& controller)
{
    uint32_t best = 0;
    for (const auto& layer : controller.m_LayerArray)
    {
        if (layer->m_StateMachineIndex == kNoIndex)
            continue;
        const StateMachineConstant& sm = *controller.m_StateMachineArray[layer->m_StateMachineIndex];
        for (const auto& state : sm.m_StateConstantArray)
            for (const auto& tree : state->m_BlendTreeConstantArray)
                best = std::max(best, GetMaxLeafCount(*tree));
    }
    return std::max<uint32_t>(2 * best, 2);
}

uint32_t GetLeafCount(const ControllerConstant& controller)
{
    uint64_t count = 0;
    // Takes the furthest end of any state's range, not a sum: ranges 0 to 3 and 3 to 5 give 5, and
    // two states sharing the range 0 to 3 give 3. Validation keeps each end within the summed leaf
    // total.
    for (const auto& sm : controller.m_StateMachineArray)
        for (const auto& state : sm->m_StateConstantArray)
            for (const LeafInfoConstant& leaf : state->m_LeafInfoArray)
                count = std::max(count, uint64_t(leaf.m_IndexOffset) + leaf.m_IDArray.count);
    // The ends are computed in 64 bits, so a value too large for the return type is held at its
    // maximum instead of wrapping to a small count.
    return uint32_t(std::min<uint64_t>(count, 0xFFFFFFFFu));
}
} // namespace kinovel
