#pragma once

// The number every allocation names. 0..86 are built-in; 87 ends the table and names no allocator;
// larger numbers are custom labels.
typedef int MemoryLabel;

enum : MemoryLabel
{
    kMemDefault = 0, kMemPermanent, kMemNewDelete, kMemMallocFree, kMemThread, kMemPVS, kMemManager,
    kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry,
    kMemParticles, kMemTexture, kMemShader, kMemTextureCache, kMemGfxDevice, kMemGfxThread, kMemAnimation,
    kMemAudio, kMemAudioData, kMemAudioProcessing, kMemAudioKit, kMemAudioKitStream, kMemAudioKitSample,
    kMemAudioKitExtraDSP, kMemFont, kMemPhysics, kMemSerialization, kMemInput, kMemIO, kMemIO2,
    kMemThreadStack, kMemTextAsset, kMemGarbageCollector, kMemGLib, kMemGLibImage, kMemScriptRuntime,
    kMemScriptRuntimeCode, kMemScriptingNativeRuntime, kMemBaseObject, kMemResource, kMemRenderer,
    kMemTransform, kMemFile, kMemTempOverflow, kMemNetwork, kMemWebCam, kMemProfiler, kMemMemoryProfiler,
    kMemMemoryProfilerString, kMemCulling, kMemSkinning, kMemTerrain, kMemShadow, kMemSTL, kMemString,
    kMemStaticString, kMemDynamicArray, kMemUTF16String, kMemUtility, kMemCurl, kMemPoolAlloc,
    kMemNavigation, kMemAssetServerCache, kMemTypeTree, kMemScriptManager, kMemSubstance, kMemSprites,
    kMemClusterRenderer, kMemEditorGui, kMemEditorUtility, kMemVersionControl, kMemUndoBuffer, kMemUndo,
    kMemAssetDatabase, kMemPreviewImage, kMemAssetImporter, kMemFBXImporter, kMemTempAlloc,
    kMemPS3VideoMemory, kMemPS3RingBuffers, kMemPS3RSXBuffers, kMemPS3DelayedRelease, kMemPSP2GXMBuffers,
    kMemPSP2GXMVertexData, kMemWinRTTLS,
    kMemLabelCount // 87: end of the table
};

// The printed name of a label; "Custom" for every label above 86.
const char* GetMemoryLabelName(MemoryLabel label);
