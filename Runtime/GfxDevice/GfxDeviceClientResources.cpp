/*
 * Programs, lights, fog, buffers, render targets and textures are managed here through client-side
 * state that answers queries at once, while the device work runs directly on m_Real or is written
 * as commands. A render surface is handed out as a ClientRenderSurface record before its real
 * surface need exist, so streams carry records and direct calls translate them with Real(). Calls
 * that need an answer, or whose arguments the caller may free, use the main stream and wait. Fog,
 * lights and ambient must be set before the shaders that use them, because SetShadersMainThread
 * picks parameter sets and packs values when it is called.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClientCalls.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ThreadedVBO.h"
#include "Runtime/Shaders/PropertySheet.h"

// The client's programs, lights and fog, buffers, render targets and textures.

// --- Programs, lights and fog ---

GpuProgram* GfxDeviceClient::CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output)
{
    // The device is called directly when there is no render thread or when this thread has already
    // taken the device over. In the second case, waiting for the render thread would be waiting
    // for an answer to something this thread can do itself.
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->CreateGpuProgram(source, output);
    GpuProgram* result = nullptr;
    // Source, output and result are all passed by address, so they must stay alive until
    // SubmitAndWait returns.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_CreateGpuProgram, GfxCmdCreateGpuProgram{&source, &output, &result});
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // A program holds GL objects: it goes where the context is.
    OnRealDevice([&](GfxDevice& real) {
        real.DestroyGpuProgram(program);
        return 0;
    });
}

void GfxDeviceClient::DestroySubProgram(GpuProgramFogVariants* subprogram)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->DestroySubProgram(subprogram);
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_DestroySubProgram);
    WriteGfxPointer(m_Contexts[0].stream, subprogram);
    // The caller frees what the command names once it returns.
    SubmitAndWait();
}


void GfxDeviceClient::SetShadersMainThread(GpuProgramFogVariants* programs[kShaderTypeCount],
                                           const Prismol::PropertySheet* props)
{
    // Null means that the real device cannot split shader setup into packing values and applying
    // them. Both the filling of fog parameter sets and the direct path below depend on this.
    GfxThreadableDevice* threadable = m_Real->IsThreadable() ? static_cast<GfxThreadableDevice*>(m_Real) : nullptr;
    const bool recording = m_RecordingDepth > 0;
    GfxStreamContext& context = *m_CurrentContext;
    // Stages are cleared first, so one that the new set leaves out does not stay active from the
    // previous set.
    std::memset(context.activeTypes, 0, sizeof(context.activeTypes));
    // The fog mode is forced into 0 to 3 to index the parameter sets: -1 becomes 0, and 2 stays 2.
    // Set 0 is the plain one without fog.
    const int fogIndex = std::max(0, int(m_FogParams.mode)) & 3;
    GfxCmdSetShaders table{};
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        GpuProgramFogVariants* variant = programs[slot];
        // An empty stage keeps the zeros of `table`, so its value size is 0 and the packing loops
        // below skip it.
        if (variant == nullptr)
            continue;
        GpuProgramParameters* set = variant->GetParameters(fogIndex);
        GpuProgramParameters* plain = variant->GetParameters(0);
        // The same choice of parameter set as a direct draw makes.
        if (set != plain && !set->IsFilled() && threadable)
        {
            // A fog set is filled the first time it is needed. The request goes to the main stream
            // even during a recording, as it must happen now and not when the list is played, and
            // the wait is needed because IsFilled is asked again right after.
            if (m_Threaded && m_OwnershipCount == 0)
            {
                WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_CreateShaderParameters,
                             GfxCmdCreateShaderParameters{variant, int32_t(fogIndex)});
                SubmitAndWait();
            }
            else
                threadable->CreateShaderParameters(variant, FogMode(fogIndex));
        }
        // If the fog set could not be filled, for instance because the device is not threadable,
        // the plain set is used in place of an empty one.
        if (set != plain && !set->IsFilled())
            set = plain;
        // MakeReady comes before GetValuesSize, whose result fixes how many bytes are reserved for
        // this stage.
        set->MakeReady();
        table.programs[slot] = variant->GetGpuProgram();
        table.params[slot] = set;
        table.valueSizes[slot] = set->GetValuesSize();
        if (GpuProgram* program = table.programs[slot])
        {
            context.activeTypes[slot] = 1;
            // A GLSL program is vertex and fragment stage at once.
            if (program->GetImplType() == kGpuProgramGLSLES)
                context.activeTypes[kShaderVertex] = context.activeTypes[kShaderFragment] = 1;
        }
    }
    context.shadersSet = true;
    if (!m_Serialize)
    {
        // A device that is not threadable does the whole job from the original arguments. The loop
        // above still mattered, since it set the active stages that IsShaderActive reports.
        if (threadable == nullptr)
            return m_Real->SetShadersMainThread(programs, props);
        const uint8_t* buffers[kShaderTypeCount] = {};
        // The sizes are added up first so that the scratch memory grows once. Growing it between
        // stages could move it and leave earlier entries of `buffers` dangling. For two stages of
        // 64 and 32 bytes, 112 bytes are reserved, and the blocks start at 0 and 64.
        size_t total = 0;
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
            total += size_t(table.valueSizes[slot]);
        m_ParamScratch.resize(total + 16);
        uint8_t* out = m_ParamScratch.data();
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
            if (table.valueSizes[slot] > 0)
            {
                const_cast<GpuProgramParameters*>(table.params[slot])->PrepareValues(props, out);
                buffers[slot] = out;
                out += table.valueSizes[slot];
            }
        threadable->SetShadersThreadable(0, table.programs, table.params, buffers);
        return;
    }
    CommandStreamBuffer& stream = *m_CurrentStream;
    // The table goes first because its valueSizes tell the reader how many bytes follow for each
    // stage. The blocks come in slot order, and a stage of size 0 has none.
    WriteGfxCommand(stream, kGfxCmd_SetShadersMainThread, table);
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        const int size = table.valueSizes[slot];
        if (size <= 0)
            continue;
        // Values are packed straight into the stream; a recording notes which of them to refresh.
        auto* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(uint32_t(size), 1));
        // Set when a value cannot be noted for refreshing. A replay would then show a stale value,
        // so the whole recording is given up. The buffer's start is asked for only after the space
        // is reserved, as reserving may move the buffer.
        bool missing = false;
        const_cast<GpuProgramParameters*>(table.params[slot])
            ->PrepareValues(props, out, recording ? stream.GetBuffer() : nullptr,
                            recording ? &context.patches : nullptr, recording ? &missing : nullptr);
        if (missing)
            context.notRecordable = true;
    }
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    // The current context is asked, so during a recording the answer is about the shaders set in
    // the list.
    return type >= 0 && type < kShaderTypeCount && m_CurrentContext->activeTypes[type] != 0;
}

void GfxDeviceClient::DisableLights(int startLight)
{
    // Eight lights have a color among the built-in values, but only the first four have a
    // position. A startLight of 2 clears colors 2 to 7 and positions 2 and 3; a negative one
    // starts at 0.
    for (int light = std::max(0, startLight); light < 8; ++light)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
        if (light < 4)
            m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
    }
    Send<kGfxCmd_DisableLights>(startLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 7)
        return;
    // Lights 4 to 7 have no position slot among the client's built-in values, so they go only to
    // the device.
    if (light < 4)
        SetupVertexLightParams(light, data);
    if (!m_Serialize)
        return m_Real->SetLight(light, data);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetLight, light);
    WriteGfxValue(*m_CurrentStream, data);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    // Shader values are packed from the client's side, so the built-in copy is updated at once,
    // and the device learns of the change through the command.
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
    Send<kGfxCmd_SetAmbient>(ambient);
}

void GfxDeviceClient::RecordEnableFog(FogMode fogMode, const GfxRecordedValue& fogStart,
                                      const GfxRecordedValue& fogEnd, const GfxRecordedValue& fogDensity,
                                      const GfxRecordedValue* fogColor, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_EnableFog);
    // The fog block is reserved in the stream and resolved in place, so the patches can name these
    // very bytes and a later play can refresh them. The pointer is good only until the next write
    // to the stream.
    auto* block = static_cast<GfxFogParams*>(stream.GetWriteDataPointer(sizeof(GfxFogParams), 4));
    // Taken after the reservation, which may move the buffer. Patches and fogOffset count from
    // this start, so an older base would make them wrong.
    const uint8_t* base = stream.GetBuffer();
    GfxPatchInfo* patches = &m_CurrentContext->patches;
    block->mode = fogMode;
    ResolveVectorValue(patches, fogColor, -1, block->color, base, props);
    ResolveFloatValue(patches, fogStart, &block->start, base, props);
    ResolveFloatValue(patches, fogEnd, &block->end, base, props);
    ResolveFloatValue(patches, fogDensity, &block->density, base, props);
    // The client's copy gets the values as they resolve now, as it would from a plain EnableFog.
    m_FogParams = *block;
    // An offset is kept, not a pointer, since it still fits when the list holds its bytes at
    // another address.
    m_CurrentContext->fogOffset = int32_t(reinterpret_cast<const uint8_t*>(block) - base);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    // SetShadersMainThread reads the mode from this copy to choose the parameter set, so it has to
    // change now and not when the command runs.
    m_FogParams = fog;
    Send<kGfxCmd_EnableFog>(fog);
    // A recording notes where its fog block ends up (the last item written) for the client's copy after a play.
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = int32_t(m_CurrentStream->GetCurrentSize() - sizeof(GfxFogParams));
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    Send<kGfxCmd_DisableFog>();
    // A negative value cannot be mistaken for an offset: it says that the list turns fog off. The
    // last fog call in a recording decides what is kept here.
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = -2;
}

// --- Buffers and skinning ---

VBO* GfxDeviceClient::CreateVBO()
{
    auto* vbo = new ThreadedVBO(*this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // CreateVBO linked the object into the device's list, so it has to be taken out before it is
    // freed, or the list would keep a dangling pointer.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    // Without a dynamic VBO of its own, the client hands out the one of the real device.
    return m_DynamicVBO ? static_cast<DynamicVBO&>(*m_DynamicVBO) : m_Real->GetDynamicVBO();
}

// --- Render targets ---

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                              int depth, TextureDimension dim,
                                                              RenderTextureFormat format, uint32_t createFlags)
{
    // The record starts without a real surface and is the caller's handle from now on, whether or
    // not the surface exists yet.
    ClientRenderSurface* record = NewSurfaceRecord(width, height, nullptr, true);
    record->backBuffer = 0;
    record->textureID = textureID;
    record->samples = samples;
    record->flags = createFlags;
    if (!m_Serialize)
    {
        record->real = m_Real->CreateRenderColorSurface(textureID, width, height, samples, depth, dim, format,
                                                        createFlags);
        return record;
    }
    // With a render thread the creation goes to the main stream even during a recording. It then
    // runs once and ahead of the list, and not again on each play.
    CommandStreamBuffer& stream = m_Threaded ? m_Contexts[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_CreateRenderColorSurface);
    // The record's address goes first, so that whoever runs the command knows which record the new
    // surface belongs to. The record must therefore outlive the queued command.
    WriteGfxPointer(stream, record);
    WriteGfxValue(stream, GfxCmdCreateColorSurface{int32_t(textureID.m_ID), width, height, samples, int32_t(dim), 0,
                                                   int32_t(format), createFlags});
    stream.WriteSubmitData();
    return record;
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                              TextureDimension dim, DepthBufferFormat depthFormat,
                                                              uint32_t createFlags)
{
    // The false marks the record as a depth surface. The rest follows CreateRenderColorSurface,
    // including the choice of stream, so a color and depth pair is created in the order of the
    // calls.
    ClientRenderSurface* record = NewSurfaceRecord(width, height, nullptr, false);
    record->backBuffer = 0;
    record->textureID = textureID;
    record->samples = samples;
    record->flags = createFlags;
    if (!m_Serialize)
    {
        record->real =
            m_Real->CreateRenderDepthSurface(textureID, width, height, samples, dim, depthFormat, createFlags);
        return record;
    }
    CommandStreamBuffer& stream = m_Threaded ? m_Contexts[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_CreateRenderDepthSurface);
    WriteGfxPointer(stream, record);
    WriteGfxValue(stream, GfxCmdCreateDepthSurface{int32_t(textureID.m_ID), width, height, samples, int32_t(dim),
                                                   int32_t(depthFormat), createFlags});
    stream.WriteSubmitData();
    return record;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    auto* record = static_cast<ClientRenderSurface*>(rs);
    // The caller's handle is cleared before anything else, so it cannot be used again even when
    // the real destruction is still queued.
    rs = nullptr;
    if (record == nullptr)
        return;
    // Later draws and target changes write load states through the active slots, so no slot may
    // still hold a record that is about to go.
    for (RenderSurfaceHandle& active : m_ActiveColor)
        if (active == record)
            active = nullptr;
    if (m_ActiveDepth == record)
        m_ActiveDepth = nullptr;
    if (!m_Threaded || m_OwnershipCount > 0)
    {
        m_Real->DestroyRenderSurface(record->real);
        delete record;
        return;
    }
    // The record is not deleted here: commands queued earlier may still name it. It travels with
    // this command, and this thread must not touch it afterwards. The main stream is used so that
    // the destruction never becomes part of a display list.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_DestroyRenderSurface);
    WriteGfxPointer(m_Contexts[0].stream, record);
}

void GfxDeviceClient::MarkLoadState(RenderSurfaceHandle surface, int state, bool always)
{
    // A null surface is ignored, so callers can pass empty target slots. Without `always`, the
    // mark is made only inside a statistics frame.
    if (surface && (always || m_Stats.IsInsideFrame()))
        static_cast<ClientRenderSurface*>(surface)->loadState = state;
}

void GfxDeviceClient::SetActiveTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth)
{
    // Surfaces that stop being targets are marked as outgoing. This has to happen before the slots
    // are overwritten below, as they are the only note of what was bound.
    if (m_Stats.IsInsideFrame())
    {
        for (int i = 0; i < 4; ++i)
        {
            auto* active = static_cast<ClientRenderSurface*>(m_ActiveColor[i]);
            // Colors are compared by texture ID, slot by slot. If slot 0 held texture 7 and now
            // gets texture 9, the old surface is marked; slots at or past `count` never match.
            const bool same = i < count && colors[i] && active && colors[i]->textureID.m_ID == active->textureID.m_ID;
            if (active && active->loadState != 0 && !same)
                active->loadState = kSurfaceContentsOutgoing;
        }
        // Depth is compared by handle and not by texture ID, and like a color it is marked only if
        // it already has a load state other than 0.
        auto* activeDepth = static_cast<ClientRenderSurface*>(m_ActiveDepth);
        if (activeDepth && activeDepth != depth && activeDepth->loadState != 0)
            activeDepth->loadState = kSurfaceContentsOutgoing;
    }
    for (int i = 0; i < 4; ++i)
        m_ActiveColor[i] = i < count ? colors[i] : nullptr;
    m_ActiveDepth = depth;
    RenderSurfaceHandle first = count > 0 ? colors[0] : nullptr;
    // With no first color, or with a back buffer surface, the size is that of the back buffer
    // record, or 0 if there is none yet.
    if (first == nullptr || first->backBuffer)
    {
        m_TargetWidth = m_BackBufferColor ? m_BackBufferColor->width : 0;
        m_TargetHeight = m_BackBufferColor ? m_BackBufferColor->height : 0;
    }
    else
    {
        m_TargetWidth = first->width;
        m_TargetHeight = first->height;
        // A mismatch is only reported; the targets are bound all the same, and the size of the
        // color surface counts.
        if (depth && (depth->width != first->width || depth->height != first->height))
            LogErrorAt(0, "Dimensions of color surface does not match dimensions of depth surface");
    }
}

void GfxDeviceClient::WriteRenderTargets(GfxCommand command, int count, RenderSurfaceHandle* colors,
                                         RenderSurfaceHandle depth, int mipLevel, int face, const uint32_t* flags)
{
    // The arrays here and in the command hold four colors, so a count of 6 becomes 4 and -1
    // becomes 0 before anything is indexed.
    count = std::clamp(count, 0, 4);
    // Client state changes before the paths split, so size and active surfaces are the same
    // whether the call is direct or queued.
    SetActiveTargets(count, colors, depth);
    if (!m_Serialize)
    {
        RenderSurfaceHandle real[4] = {};
        // A handle without a real surface stands for the back buffer, for color and depth alike.
        for (int i = 0; i < count; ++i)
            real[i] = Real(colors[i]) ? Real(colors[i]) : m_Real->GetBackBufferColorSurface();
        RenderSurfaceHandle realDepth = Real(depth) ? Real(depth) : m_Real->GetBackBufferDepthSurface();
        if (flags)
            return m_Real->SetRenderTargetsWithFlags(count, real, realDepth, mipLevel, face, *flags);
        return m_Real->SetRenderTargets(count, real, realDepth, mipLevel, face);
    }
    // Client records go into the table untranslated, because the creation of a surface may still
    // be waiting in front of this command.
    GfxCmdSetRenderTargets t{};
    for (int i = 0; i < count; ++i)
        t.color[i] = colors[i];
    t.depth = depth;
    t.count = count;
    t.mipLevel = mipLevel;
    t.face = face;
    WriteGfxCommand(*m_CurrentStream, command, t);
    // The flags follow the table only for the command with flags, so the command itself tells the
    // reader whether to expect them.
    if (flags)
        WriteGfxValue(*m_CurrentStream, *flags);
    // A change of targets ends a batch of drawing, so what has been written so far is handed over
    // here.
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int face)
{
    WriteRenderTargets(kGfxCmd_SetRenderTargets, count, colorHandles, depthHandle, mipLevel, face, nullptr);
}

void GfxDeviceClient::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles,
                                                RenderSurfaceHandle depthHandle, int mipLevel, int face, uint32_t flags)
{
    WriteRenderTargets(kGfxCmd_SetRenderTargetsWithFlags, count, colorHandles, depthHandle, mipLevel, face, &flags);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    if (!m_Serialize)
        return m_Real->ResolveColorSurface(Real(srcHandle), Real(dstHandle));
    // The two pointers look alike in the stream, so only their order, source and then destination,
    // tells them apart.
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ResolveColorSurface);
    WriteGfxPointer(*m_CurrentStream, srcHandle);
    WriteGfxPointer(*m_CurrentStream, dstHandle);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& rs)
{
    // The mark is made on the client's record on both paths, before the device hears of the call.
    MarkLoadState(rs, kSurfaceContentsUndefined, true);
    if (!m_Serialize)
    {
        // The device takes its handle by reference, so it gets a local copy, and the caller's `rs`
        // keeps naming the client record.
        RenderSurfaceHandle real = Real(rs);
        return m_Real->DiscardContents(real);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DiscardContents);
    WriteGfxPointer(*m_CurrentStream, rs);
}

void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    // Only the client's records change and no command is sent. The mark holds outside a statistics
    // frame too, and empty slots are skipped.
    for (RenderSurfaceHandle surface : m_ActiveColor)
        MarkLoadState(surface, kSurfaceContentsUndefined, true);
    MarkLoadState(m_ActiveDepth, kSurfaceContentsUndefined, true);
}

void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs)
{
    MarkLoadState(rs, kSurfaceContentsUndefined, true);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serialize)
        return m_Real->ResolveDepthIntoTexture(Real(color), Real(depth));
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ResolveDepthIntoTexture);
    WriteGfxPointer(*m_CurrentStream, color);
    WriteGfxPointer(*m_CurrentStream, depth);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // An index outside 0 to 3 gives null instead of reading past the slots.
    return index >= 0 && index < 4 ? m_ActiveColor[index] : nullptr;
}

bool GfxDeviceClient::IsValidRenderTargetSize(int width, int height, RenderTextureFormat format, int depthFormat)
{
    return m_Real->IsValidRenderTargetSize(width, height, format, depthFormat);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    // Bits in keepFlags survive and `flags` are added: with 0b0110 set, keepFlags 0b0100 and flags
    // 0b0001, the result is 0b0101.
    if (surface)
        surface->flags = (surface->flags & keepFlags) | flags;
    if (!m_Serialize)
        return m_Real->SetSurfaceFlags(Real(surface), flags, keepFlags);
    // Both words are sent, not the merged result, so the device can apply the same rule to the
    // flags of its own surface.
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetSurfaceFlags);
    WriteGfxPointer(*m_CurrentStream, surface);
    WriteGfxValue(*m_CurrentStream, GfxWords<2>{{int32_t(flags), int32_t(keepFlags)}});
}

// --- Textures ---

intptr_t GfxDeviceClient::GetNativeTexturePointer(intptr_t nativeTexture)
{
    return OnRealDevice([&](GfxDevice& real) { return real.GetNativeTexturePointer(nativeTexture); });
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    OnRealDevice([&](GfxDevice& real) {
        real.RegisterNativeTexture(texture, nativeTexture);
        return 0;
    });
}

void GfxDeviceClient::WriteTextureUpload(GfxCommand command, const void* block, uint32_t blockSize, const void* data,
                                         uint32_t size)
{
    // An upload belongs to one moment and should not be repeated with every play, so a recording
    // that contains one is not kept as a list.
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, command);
    // The block is copied byte for byte, so the reader must use the same struct as the caller of
    // this function for the given command.
    if (void* p = stream.GetWriteDataPointer(blockSize, kGfxStreamAlignment))
        std::memcpy(p, block, blockSize);
    // Nothing is written for an empty upload. The reader learns this from the size inside the
    // block, so the callers must put the same size there as they pass here.
    if (data && size > 0)
        WriteGfxBulkData(stream, data, size);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount,
                                      uint32_t uploadFlags, int skipMipLevels, int usageMode, int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                       uploadFlags, skipMipLevels, usageMode, colorSpace);
    // Without source data the size is forced to 0, whatever srcSize says. Otherwise the reader
    // would expect bytes that were never written. The other uploads follow the same rule.
    const int size = srcData ? srcSize : 0;
    const GfxCmdUploadTexture2D u{int32_t(texture.m_ID), int32_t(dimension), size, width, height, int32_t(format),
                                  mipCount, uploadFlags, skipMipLevels, usageMode, colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTexture2D, &u, sizeof(u), srcData, uint32_t(size));
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format, int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                              colorSpace);
    const int size = srcData ? srcSize : 0;
    const GfxCmdUploadTextureSubData2D u{int32_t(texture.m_ID), size, mipLevel, x, y, width, height, int32_t(format),
                                         colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTextureSubData2D, &u, sizeof(u), srcData, uint32_t(size));
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                        int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTextureCube(texture, srcData, srcSize, faceDataSize, size, format, mipCount, uploadFlags,
                                         colorSpace);
    // `bytes` is the length of the data and is zeroed when there is none, while `size` is a
    // separate parameter that is passed on unchanged.
    const int bytes = srcData ? srcSize : 0;
    const GfxCmdUploadTextureCube u{int32_t(texture.m_ID), bytes, faceDataSize, size, int32_t(format), mipCount,
                                    uploadFlags, colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTextureCube, &u, sizeof(u), srcData, uint32_t(bytes));
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Serialize)
        return m_Real->UploadTexture3D(texture, srcData, srcSize, width, height, depth, format, mipCount,
                                       uploadFlags);
    const int bytes = srcData ? srcSize : 0;
    const GfxCmdUploadTexture3D u{int32_t(texture.m_ID), bytes, width, height, depth, int32_t(format), mipCount,
                                  uploadFlags};
    WriteTextureUpload(kGfxCmd_UploadTexture3D, &u, sizeof(u), srcData, uint32_t(bytes));
}

void GfxDeviceClient::UploadTextureData(int a, int b, int c, int d, const void* data, int size, int e)
{
    if (!m_Serialize)
        return m_Real->UploadTextureData(a, b, c, d, data, size, e);
    const int bytes = data ? size : 0;
    const GfxCmdUploadTextureData u{a, b, c, d, bytes, e};
    WriteTextureUpload(kGfxCmd_UploadTextureData, &u, sizeof(u), data, uint32_t(bytes));
}


std::pair<int, int> GfxDeviceClient::GetTextureSizeAlignment(int a, int b, int c, int d, int e, int f)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->GetTextureSizeAlignment(a, b, c, d, e, f);
    // Both values start at 1, which is what the caller gets if the command leaves them untouched.
    int32_t result[2] = {1, 1};
    // The array's address is in the command, so the wait must end before this function returns;
    // only then are the two values read.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_GetTextureSizeAlignment,
                 GfxCmdTextureSizeAlignment{{a, b, c, d, e, f}, result});
    SubmitAndWait();
    return {result[0], result[1]};
}
