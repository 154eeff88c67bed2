/*
 * Finds a visible node's slice of the shared light index list and packs the node's data for the
 * light code.
 */
#include "Runtime/Camera/RenderLoops/LoopHelpers.h"

#include "Runtime/Camera/CullingTypes.h"

void GetNodeLights(const CameraCullRecord& record, size_t nodeIndex, const int*& indices, int& count)
{
    indices = nullptr;
    count = 0;
    const DynamicArray<int32_t>& offsets = record.perObjectLightOffsets;
    if (nodeIndex >= offsets.size())
        return;
    const size_t begin = size_t(offsets[nodeIndex]);
    // The last node has no following offset, so its slice runs to the list's end. Offsets {0, 2,
    // 2} over five indices give two, none and three lights.
    const size_t end = nodeIndex + 1 < offsets.size() ? size_t(offsets[nodeIndex + 1]) : record.perObjectLightIndices.size();
    if (begin >= end || end > record.perObjectLightIndices.size())
        return;
    indices = record.perObjectLightIndices.data() + begin;
    count = int(end - begin);
}

LightNodeInfo MakeLightNodeInfo(const VisibleNode& node)
{
    LightNodeInfo info;
    info.worldAABB = node.worldAABB;
    info.localAABB = node.localAABB;
    info.inverseScale = node.invScale;
    info.layer = GetVisibleNodeLayer(node);
    info.rendererKind = node.rendererType;
    return info;
}

