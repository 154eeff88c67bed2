/*
 * Plays recorded command bytes again with up-to-date property values. The constructor copies the
 * bytes and their patches, each patch pairing a byte offset with the property whose value belongs
 * there. Call then takes one of two paths: when the client serializes, it writes the list's
 * address and fresh values into the stream, and ReadPatchValues puts such values into the bytes;
 * otherwise Refresh updates the bytes directly and the worker is given the list. On both paths
 * UpdateClient then brings the client's fog and active types in line with what the list set.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

// Display lists: the recorded bytes, the values refreshed at each play, and the client's copy of what a
// play leaves behind.

void GfxStreamContext::Reset()
{
    notRecordable = false;
    shadersSet = false;
    std::memset(activeTypes, 0, sizeof(activeTypes));
    // In a list, -1 leaves the client's fog alone, -2 hands it null, and zero or above is the
    // place of a recorded fog block.
    fogOffset = -1;
    if (stream.GetMode() == CommandStreamBuffer::kModeGrowable)
        stream.ResetGrowable();
    patches.Clear();
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size)
{
    m_Recorded.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size, const GfxStreamContext& context)
    : ThreadedDisplayList(data, size)
{
    // The patches are copied because Reset clears the context's own, while the list needs them at
    // every play.
    const GfxPatchInfo& patches = context.patches;
    m_Recorded.patches.floatPatches.assign(patches.floatPatches.begin(), patches.floatPatches.end());
    m_Recorded.patches.vectorPatches.assign(patches.vectorPatches.begin(), patches.vectorPatches.end());
    m_Recorded.patches.arrayPatches.assign(patches.arrayPatches.begin(), patches.arrayPatches.end());
    m_Recorded.patches.bufferPatches.assign(patches.bufferPatches.begin(), patches.bufferPatches.end());
    m_Recorded.patches.texturePatches.assign(patches.texturePatches.begin(), patches.texturePatches.end());
    m_ShadersSet = context.shadersSet;
    std::memcpy(m_ActiveTypes, context.activeTypes, sizeof(m_ActiveTypes));
    m_FogOffset = context.fogOffset;
    // A block that would run past the recorded bytes leaves m_Extra empty, and the size test in
    // UpdateClient then skips the fog. If the block took 32 bytes and size were 200, offset 168
    // would still fit and 169 would not.
    if (m_FogOffset < 0 || uint32_t(m_FogOffset) + sizeof(GfxFogParams) > size)
        return;
    // The fog block is read back by the client after each play: it keeps a copy with its own patches.
    const uint32_t begin = uint32_t(m_FogOffset);
    const uint32_t end = begin + uint32_t(sizeof(GfxFogParams));
    m_Extra.bytes.assign(GetData() + begin, GetData() + end);
    // Keeps the patches that start inside the fog block and makes them count from its start: with
    // begin at 100, a patch at 116 lands at 16. The loop changes a copy of each patch, so the
    // list's own offsets stay.
    auto rebase = [&](const DynamicArray<GfxPatch>& from, DynamicArray<GfxPatch>& to) {
        for (GfxPatch patch : from)
            if (patch.patchOffset >= begin && patch.patchOffset < end)
            {
                patch.patchOffset -= begin;
                to.push_back(patch);
            }
    };
    rebase(patches.floatPatches, m_Extra.patches.floatPatches);
    rebase(patches.vectorPatches, m_Extra.patches.vectorPatches);
    rebase(patches.arrayPatches, m_Extra.patches.arrayPatches);
    rebase(patches.bufferPatches, m_Extra.patches.bufferPatches);
    // From here on the value only says that m_Extra holds a block, which starts at its byte 0.
    m_FogOffset = 0;
}

namespace
{
// The current values of patched properties are looked up by id: a stored address into a sheet would not
// survive the sheet growing between plays.
const float* PatchFloat(const GfxPatch& patch)
{
    return Prismol::PropertySheet::FindFloat(nullptr, patch.nameIndex, nullptr);
}
const float* PatchVector(const GfxPatch& patch)
{
    return &Prismol::PropertySheet::FindVector(nullptr, patch.nameIndex, nullptr)->x;
}
// A matrix missing or shorter than 16 values is the identity.
const float* PatchMatrix(const GfxPatch& patch)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int count = 0;
    PropertySource source = kPropertySourceDefault;
    const float* values = Prismol::PropertySheet::FindMatrix(nullptr, patch.nameIndex, 16, &count, &source);
    // A matrix whose source is the default counts as missing too, whatever its length.
    return values && count >= 16 && source != kPropertySourceDefault ? values : kIdentity;
}
const uint32_t* PatchBuffer(const GfxPatch& patch)
{
    return Prismol::PropertySheet::FindBuffer(nullptr, patch.nameIndex, nullptr);
}
void PatchTexture(const GfxTexturePatch& patch, TexEnvData& data)
{
    TexEnv* env = Prismol::PropertySheet::FindTexEnv(nullptr, patch.nameIndex, patch.dim, nullptr);
    // Cleared first, so a property without a TexEnv yields zeros and not leftover stack bytes.
    std::memset(&data, 0, sizeof(data));
    if (env)
        env->PrepareData(patch.nameIndex, patch.matrixName, nullptr, data);
}
// Matrices sit behind their value count in the packed values.
constexpr uint32_t kMatrixValuesOffset = 4;

bool Fits(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size)
{
    // The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFF8 plus 16 would wrap to 8 and pass
    // the test.
    return uint64_t(offset) + size <= bytes.size();
}
} // namespace

// Overwrites just the patched spans and skips one that would pass the end of the bytes. It takes
// the data as an argument because it runs on the list's own bytes as well as on a copy of the fog
// block.
void ThreadedDisplayList::Refresh(GfxPatchedData& data)
{
    std::vector<uint8_t>& bytes = data.bytes;
    const GfxPatchInfo& p = data.patches;
    // A float from PackValues fills 16 bytes, but only the first 4 hold the value; the zeros
    // behind it need no refresh.
    for (const GfxPatch& patch : p.floatPatches)
        if (Fits(bytes, patch.patchOffset, 4))
            std::memcpy(&bytes[patch.patchOffset], PatchFloat(patch), 4);
    for (const GfxPatch& patch : p.vectorPatches)
        if (Fits(bytes, patch.patchOffset, 16))
            std::memcpy(&bytes[patch.patchOffset], PatchVector(patch), 16);
    for (const GfxPatch& patch : p.arrayPatches)
        if (Fits(bytes, patch.patchOffset + kMatrixValuesOffset, 64))
            std::memcpy(&bytes[patch.patchOffset + kMatrixValuesOffset], PatchMatrix(patch), 64);
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        TexEnvData env;
        PatchTexture(patch, env);
        // Flag value 1 covers the first 16 bytes of the texture data, 2 the 64-byte matrix behind
        // them. Each is refreshed on its own, so a texture can keep its recorded part while its
        // matrix follows a changing property.
        if ((patch.patchFlags & 1) && Fits(bytes, patch.patchOffset, 16))
            std::memcpy(&bytes[patch.patchOffset], &env, 16);
        if ((patch.patchFlags & 2) && Fits(bytes, patch.patchOffset + 16, 64))
            std::memcpy(&bytes[patch.patchOffset + 16], env.matrix, 64);
    }
    for (const GfxPatch& patch : p.bufferPatches)
        if (Fits(bytes, patch.patchOffset, 4))
            std::memcpy(&bytes[patch.patchOffset], PatchBuffer(patch), 4);
}

// Looks the values up at the time of the call, so later property changes do not reach this play.
// The order of the loops and the flag tests must match ReadPatchValues, because no offsets or tags
// are written between the values.
void ThreadedDisplayList::WritePatchValues(CommandStreamBuffer& stream) const
{
    const GfxPatchInfo& p = m_Recorded.patches;
    for (const GfxPatch& patch : p.floatPatches)
        WriteGfxValue(stream, *PatchFloat(patch));
    for (const GfxPatch& patch : p.vectorPatches)
        WriteGfxValue(stream, *reinterpret_cast<const GfxVectorBlock*>(PatchVector(patch)));
    for (const GfxPatch& patch : p.arrayPatches)
        WriteGfxValue(stream, *reinterpret_cast<const GfxMatrixBlock*>(PatchMatrix(patch)));
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        TexEnvData env;
        PatchTexture(patch, env);
        if (patch.patchFlags & 1)
            WriteGfxValue(stream, *reinterpret_cast<const GfxWords<4>*>(&env));
        if (patch.patchFlags & 2)
            WriteGfxValue(stream, *reinterpret_cast<const GfxMatrixBlock*>(env.matrix));
    }
    for (const GfxPatch& patch : p.bufferPatches)
        WriteGfxValue(stream, *PatchBuffer(patch));
}

// Stores the values of one play into the recorded bytes. It has to run before those bytes are
// played, or the list would show the values of the play before.
void ThreadedDisplayList::ReadPatchValues(CommandStreamBuffer& stream)
{
    std::vector<uint8_t>& bytes = m_Recorded.bytes;
    const GfxPatchInfo& p = m_Recorded.patches;
    auto read = [&](uint32_t offset, uint32_t size) {
        // The stream is read before the bounds test, so a value that does not fit is still
        // consumed and the ones after it stay in step.
        const void* value = stream.GetReadDataPointer(size, kGfxStreamAlignment);
        if (value && Fits(bytes, offset, size))
            std::memcpy(&bytes[offset], value, size);
    };
    for (const GfxPatch& patch : p.floatPatches)
        read(patch.patchOffset, 4);
    for (const GfxPatch& patch : p.vectorPatches)
        read(patch.patchOffset, 16);
    for (const GfxPatch& patch : p.arrayPatches)
        read(patch.patchOffset + kMatrixValuesOffset, 64);
    for (const GfxTexturePatch& patch : p.texturePatches)
    {
        if (patch.patchFlags & 1)
            read(patch.patchOffset, 16);
        if (patch.patchFlags & 2)
            read(patch.patchOffset + 16, 64);
    }
    for (const GfxPatch& patch : p.bufferPatches)
        read(patch.patchOffset, 4);
}

// On a device that is not a GfxDeviceClient nothing is played and no state changes. UpdateClient
// comes last, so what the client does after the list builds on the state the list leaves.
void ThreadedDisplayList::Call()
{
    auto* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    if (client == nullptr)
    {
        LogErrorAt(0, "A display list plays only on the device that recorded it");
        return;
    }
    if (client->IsSerializing())
    {
        CommandStreamBuffer& stream = client->GetCurrentStream();
        // The reader's reference: it drops it at the list's end. A call recorded into another list is
        // played as often as that list, and each of those plays takes its own.
        if (client->GetRecordingDepth() == 0)
            AddRef();
        WriteGfxCommand(stream, kGfxCmd_CallDisplayList);
        // The address travels as a plain integer and keeps nothing alive by itself, hence the
        // reference taken above.
        WriteGfxValue<uintptr_t>(stream, reinterpret_cast<uintptr_t>(this));
        WritePatchValues(stream);
    }
    else
    {
        Refresh(m_Recorded);
        client->GetWorker()->PlayDisplayList(*this);
    }
    UpdateClient();
}

// The cast is unchecked and relies on the test Call has made before.
void ThreadedDisplayList::UpdateClient() const
{
    auto* client = static_cast<GfxDeviceClient*>(&GetGfxDevice());
    if (m_FogOffset == -2)
        client->SetFogFromList(nullptr);
    else if (m_FogOffset >= 0 && m_Extra.bytes.size() >= sizeof(GfxFogParams))
    {
        // Refreshed on a copy, as the method is const and m_Extra stays as recorded.
        GfxPatchedData extra = m_Extra;
        Refresh(extra);
        GfxFogParams fog;
        std::memcpy(&fog, extra.bytes.data(), sizeof(fog));
        client->SetFogFromList(&fog);
    }
    if (m_ShadersSet)
        client->SetActiveTypesFromList(m_ActiveTypes);
}
