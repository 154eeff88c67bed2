#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

class ProceduralTexture;
class SubstanceArchive;
class SubstanceSystem;

// The engine started once with the procedural materials and a recording device installed.
RecordingGfxDevice& StartProceduralTests();
SubstanceSystem& TestSystem();

// The sample package's material: an archive, its two textures (diffuse and height, RGBA32) and the
// material with the graph's inputs, woken as a material made in code is. Destroy() takes them all.
struct SampleMaterial
{
    SubstanceArchive* archive = nullptr;
    ProceduralMaterial* material = nullptr;
    ProceduralTexture* diffuse = nullptr;
    ProceduralTexture* height = nullptr;

    void Destroy();
};
struct SampleOptions
{
    int32_t behavior = ProceduralMaterial::kLoadLinkEarly;
    uint32_t flags = 0;
    int mipmaps = 0;
    SubstanceArchive* archive = nullptr; // shared with another sample when set
    uint8_t hash = 1;
    bool wake = true;
};
SampleMaterial MakeSampleMaterial(const SampleOptions& options = {});

// Wakes the worker and waits (never on a clock) until every queue is empty, integrating as it goes.
void FinishAllWork();
// Wakes the worker without integrating until the finished list holds count requests.
void WaitForFinished(size_t count);
// The pixels the device last received for a texture (level 0).
std::vector<uint8_t> UploadedPixels(RecordingGfxDevice& device, const ProceduralTexture& texture);
// Uploads the device received for a texture so far.
size_t UploadCount(RecordingGfxDevice& device, const ProceduralTexture& texture);
// The kit's own pixels of a sample output with the given input values, generated directly and shuffled
// as the sample's textures are (alpha from the first channel).
std::vector<uint8_t> KitPixels(uint32_t outputUID, int32_t seed = 7, const float tint[4] = nullptr);
