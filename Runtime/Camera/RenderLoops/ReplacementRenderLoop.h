#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/RenderLoop.h"

class Camera;
class Material;
class RenderTexture;
class Shader;
struct VisibleNode;

// One material slot drawn with a replacement shader.
struct ReplacementRenderItem
{
    float sortDistance;
    int32_t subShaderIndex; // of the replacement shader
    Material* material;
    const VisibleNode* node;
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingKey; // sorting layer value low, sorting order high
    uint16_t renderQueueTag;
};

typedef DynamicArray<ReplacementRenderItem> ReplacementRenderItems;

// Appends a slot unless a tag is given and the slot's shader lacks it or the replacement shader has no
// subshader with its value; without a tag the replacement's first subshader draws every slot.
void AddReplacementRenderItem(ReplacementRenderItems& items, Material* material, Shader* replacement, bool noTag,
                              int tagID, const VisibleNode& node, int materialIndex, uint32_t sortingKey,
                              uint16_t renderQueueTag, float sortDistance);

// Sorting layer, sorting order and subshader ascending, nearest first, queue tag descending. An unordered
// distance sorts after every number, so the order stays strict.
struct ReplacementItemSorter
{
    bool operator()(const ReplacementRenderItem& a, const ReplacementRenderItem& b) const;
};

// Every material slot of the visible nodes, drawn with the replacement shader chosen by the tag (empty
// for none), unbatched, with the render manager's current camera's view.
void RenderSceneShaderReplacement(const VisibleNode* nodes, size_t count, Shader* shader, const char* tag);
// The same over the render objects of a list.
void RenderRenderObjectsShaderReplacement(const RenderObjectDataList& objects, Shader* shader, const char* tag);

// Adds the objects a deferred camera drew forward to the depth textures its deferred loop made: after
// the deferred pass (afterDeferred) only the depth-normals texture, after the transparent list also the
// depth texture, each by "RenderType" replacement as far as the camera asks for it. Nothing without a
// depth texture or objects.
void RenderForwardObjectsIntoDepthTextures(Camera& camera, RenderTexture* depth, RenderTexture* depthNormals,
                                           const RenderObjectDataList& objects, bool depthIsSeparate,
                                           bool afterDeferred, bool opaque);
