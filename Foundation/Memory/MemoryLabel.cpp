#include "Foundation/Memory/MemoryLabel.h"

namespace
{
const char* const kLabelNames[kMemLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager", "DynamicGeometry",
    "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry", "Particles", "Texture", "Shader",
    "TextureCache", "GfxDevice", "GfxThread", "Animation", "Audio", "AudioData", "AudioProcessing", "AudioKit",
    "AudioKitStream", "AudioKitSample", "AudioKitExtraDSP", "Font", "Physics", "Serialization", "Input", "IO", "IO2",
    "ThreadStack", "TextAsset", "GarbageCollector", "GLib", "GLibImage", "ScriptRuntime", "ScriptRuntimeCode",
    "ScriptingNativeRuntime", "BaseObject", "Resource", "Renderer", "Transform", "File", "TempOverflow",
    "Network", "WebCam", "Profiler", "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning",
    "Terrain", "Shadow", "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility", "Curl",
    "PoolAlloc", "Navigation", "AssetServerCache", "TypeTree", "ScriptManager", "Substance", "Sprites",
    "ClusterRenderer", "EditorGui", "EditorUtility", "VersionControl", "UndoBuffer", "Undo", "AssetDatabase",
    "PreviewImage", "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers",
    "PS3RSXBuffers", "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "WinRTTLS",
};
}

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return kLabelNames[label];
    return "Custom";
}
