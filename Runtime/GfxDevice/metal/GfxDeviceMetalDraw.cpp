// The Metal device's programs and per-draw state: the bound stages, built-in and property-block constants,
// the fixed-function programs and the pipeline chosen for each draw.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/metal/VBOMetal.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
using DeviceMatrices::Identity;
using DeviceMatrices::Multiply;
using DeviceMatrices::Transpose;
// The upper 3x3 scaled by s (normalisation mode 1 scales by the inverse scale).
void ScaleUpper3x3(float m[16], float s)
{
    // Touches elements 0 to 2, 4 to 6 and 8 to 10. The translation in 12 to 14 and the bottom row
    // keep their values.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[c * 4 + row] *= s;
}
// A matrix without an inverse, such as one with a zero scale on an axis, gives identity, so the
// shader gets finite values instead of leftovers from a failed inversion.
void Invert(const float in[16], float out[16])
{
    Matrix4x4f a, b;
    std::memcpy(a.GetPtr(), in, 64);
    if (!Matrix4x4f::Invert_Full(a, b))
        b.SetIdentity();
    std::memcpy(out, b.GetPtr(), 64);
}
} // namespace

// Takes over the caller's programs in two passes over the stages: the first stores them and
// reserves their constant space, the second applies their parameters. A null program is stored as
// null, which is how PrepareMetalDraw later sees that it must generate a pair.
void GfxDeviceMetal::SetShadersThreadable(int, GpuProgram* programs[kShaderTypeCount],
                                          const GpuProgramParameters* params[kShaderTypeCount],
                                          const uint8_t* paramsBuffer[kShaderTypeCount])
{
    GpuProgramMetal* vertex = static_cast<GpuProgramMetal*>(programs[kShaderVertex]);
    (void)vertex;
    m_Channels = ChannelBindings();
    EnsureRenderPass();
    m_ConstantRing.BeginBlock();
    // Stage slots are counted from 1 here and in the other stage loops; slot 0 isn't used by them.
    for (int type = 1; type < kShaderTypeCount; ++type)
    {
        m_Programs[type] = programs[type];
        m_UserPrograms[type] = programs[type];
        m_Params[type] = params[type];
        // Space is reserved for the first constant buffer of a stage, with its declared size. A
        // stage without parameters or constant buffers takes none.
        if (programs[type] && params[type] && !params[type]->GetConstantBuffers().empty())
            m_ConstantRing.ReserveSection(ShaderType(type), uint32_t(params[type]->GetConstantBuffers()[0].m_Size));
    }
    m_ConstantRing.CloseLayout();
    // This can't be merged with the loop above: section offsets are settled for all stages
    // together, so no program should be applied before the layout is closed.
    for (int type = 1; type < kShaderTypeCount; ++type)
        if (programs[type] && params[type])
            programs[type]->ApplyGpuProgram(*params[type], paramsBuffer[type]);
}

// Adds the block and section offsets to the buffer's address: with a block at 1024 and a section
// at 192, the result is contents + 1216. The pointer is good for the current block alone, so fetch
// it again for each draw.
uint8_t* GfxDeviceMetal::GetConstantSection(ShaderType type)
{
    if (!m_ConstantRing.contents || m_ConstantRing.blockSize == 0)
        return nullptr;
    return m_ConstantRing.contents + m_ConstantRing.blockOffset + m_ConstantRing.sectionOffsets[type];
}

// Fills the constant block for one draw. Built-in matrices go in first, property block values
// second, and then the block is committed. PrepareMetalDraw calls this after choosing the
// programs, because both loops depend on m_Programs and m_Params.
void GfxDeviceMetal::BeforeDrawCall(bool)
{
    EnsureRenderPass();
    // The product is computed at most once per change of matrix, however many draws share it.
    if (m_WorldViewChanged)
    {
        Multiply(m_View, m_World, m_ModelView);
        m_WorldViewChanged = false;
    }
    MTLRenderCommandEncoder* encoder = Encoder();
    for (int type = 1; type < kShaderTypeCount; ++type)
    {
        if (!m_Programs[type])
            continue;
        // The stage's parameter indices are registered before its values are written, so later
        // built-in updates refer to the program now in use.
        if (m_Params[type])
            SetBuiltinParamIndices(ShaderType(type), &m_Params[type]->GetBuiltinParams());
        if (uint8_t* section = GetConstantSection(ShaderType(type)))
            WritePerDrawValues(ShaderType(type), section);
        // Without an encoder the values are still written, but there is nothing to bind them to.
        if (encoder)
            m_ConstantRing.BindSection(ShaderType(type), *encoder);
    }
    // Runs after the built-in values of all stages are written, so where both target the same
    // bytes, the property block wins.
    for (int type = 1; type < kShaderTypeCount; ++type)
        if (m_Programs[type] && m_Params[type])
            if (uint8_t* section = GetConstantSection(ShaderType(type)))
                ApplyPropertyBlock(*m_Params[type], ShaderType(type), section);
    // Property block values last for a single draw; without this, the next object would inherit
    // them.
    m_MaterialProperties.Clear();
    m_ConstantRing.CommitBlock();
}

// Writes the matrices and the scale that the stage declares. Each gpuIndex is a byte offset into
// the section, and a negative one means that the program doesn't use the value, so it isn't even
// computed.
void GfxDeviceMetal::WritePerDrawValues(ShaderType type, uint8_t* destination)
{
    if (!m_Params[type])
        return;
    const BuiltinShaderParamIndices& indices = m_Params[type]->GetBuiltinParams();
    // The w component holds the inverse scale; the same vector is copied to the shader at the end
    // of this method.
    const float invScale = m_BuiltinParamValues.GetScale().w;
    for (int i = 0; i < kBuiltinPerDrawMatrixParamCount; ++i)
    {
        const int at = indices.mat[i].gpuIndex;
        if (at < 0)
            continue;
        float m[16];
        switch (i)
        {
        // The right-hand matrix applies first: object to eye space by the model-view matrix, then
        // to clip space by the device projection.
        case kShaderInstanceMatMVP: Multiply(m_DeviceProjection, m_ModelView, m); break;
        case kShaderInstanceMatMV: std::memcpy(m, m_ModelView, 64); break;
        case kShaderInstanceMatTransMV: Transpose(m_ModelView, m); break;
        case kShaderInstanceMatInvTransMV:
        {
            float mv[16];
            std::memcpy(mv, m_ModelView, 64);
            // Scales the copy, not m_ModelView, which other parameters still need. For an object
            // scaled by 2 the factor is 0.5, so the upper 3x3 becomes a plain rotation before it
            // is inverted and normals keep their length.
            if (m_NormalizationMode == 1)
                ScaleUpper3x3(mv, invScale);
            float inverse[16];
            Invert(mv, inverse);
            Transpose(inverse, m);
            break;
        }
        case kShaderInstanceMatM: std::memcpy(m, m_World, 64); break;
        case kShaderInstanceMatInvM:
        {
            float world[16];
            std::memcpy(world, m_World, 64);
            if (m_NormalizationMode == 1)
                ScaleUpper3x3(world, invScale);
            Invert(world, m);
            break;
        }
        case kShaderInstanceMatNormalMatrix:
            std::memcpy(m, m_ModelView, 64);
            // Normals are directions, so the translation is dropped.
            m[12] = m[13] = m[14] = 0.0f;
            if (m_NormalizationMode == 1)
                ScaleUpper3x3(m, invScale);
            break;
        default:
        {
            // Every index not named above is taken as a texture matrix, numbered from
            // kShaderInstanceMatTexture0. A new per-draw matrix needs its own case, or it would be
            // treated as a texture unit.
            const int unit = i - kShaderInstanceMatTexture0;
            if (unit >= m_UnitsInUse)
            {
                Identity(m);
                break;
            }
            const MetalTextureUnit& u = m_Units[unit];
            switch (u.texGen)
            {
            // Positions go to eye space first and then through the unit's texture matrix.
            case 3: Multiply(u.matrix, m_ModelView, m); break;
            case 4:
            case 5:
            {
                std::memcpy(m, m_ModelView, 64);
                // The length of the first world column serves as the object's uniform scale. A
                // column of (0, 3, 4) has length 5, so the three axes are divided by 5 and just
                // the rotation is left. A zero length skips the division.
                const float length =
                    std::sqrt(m_World[0] * m_World[0] + m_World[1] * m_World[1] + m_World[2] * m_World[2]);
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 4; ++r)
                        m[c * 4 + r] = length > 0.0f ? m[c * 4 + r] / length : m[c * 4 + r];
                m[12] = m[13] = m[14] = 0.0f;
                break;
            }
            case 0:
            case 1:
            case 2:
                if (u.identity)
                    Identity(m);
                else
                    std::memcpy(m, u.matrix, 64);
                break;
            default:
                ZANTH_LOG_ERROR("Unknown TexGen mode %d", int(u.texGen));
                Identity(m);
                break;
            }
            break;
        }
        }
        std::memcpy(destination + at, m, 64);
    }
    const int scaleAt = indices.vec[0].gpuIndex;
    // Copies as many floats as the shader declares: a dim of 3 writes 12 bytes. The clamp keeps
    // the copy inside the four-component scale vector.
    if (scaleAt >= 0)
        std::memcpy(destination + scaleAt, &m_BuiltinParamValues.GetScale().x,
                    4 * size_t(std::clamp<int>(indices.vec[0].dim, 0, 4)));
}

// Overlays the per-object properties on one stage's constants. Names are looked up in that stage's
// own parameters, so one property can reach several stages, and a name the stage lacks is skipped.
void GfxDeviceMetal::ApplyPropertyBlock(const GpuProgramParameters& params, ShaderType stage, uint8_t* destination)
{
    const auto& properties = m_MaterialProperties.GetProperties();
    if (properties.empty())
        return;
    const auto& values = m_MaterialProperties.GetValues();
    for (const MaterialPropertyBlock::Property& p : properties)
    {
        // The offset counts elements of the value array, not bytes.
        const float* data = reinterpret_cast<const float*>(values.data() + p.offset);
        // A non-zero dimension marks a texture. It writes nothing to the constant section; the
        // stored value is converted to a texture id and bound through SetTexture.
        if (p.texDim != 0)
        {
            if (const auto* texture = params.FindTextureParam(p.nameIndex, TextureDimension(p.texDim)))
                SetTexture(stage, texture->m_Index, texture->m_SamplerIndex,
                           TextureID(values[size_t(p.offset)]), texture->m_Dim, 0.0f);
            continue;
        }
        const GpuProgramParameters::ValueParameter* param = params.FindParam(p.nameIndex);
        if (!param)
            continue;
        uint8_t* at = destination + param->m_Index;
        if (p.rows == 4)
        {
            // Elements are packed without gaps: 16 floats take 64 bytes and 16 halves take 32,
            // with element 5 at byte 20 or byte 10.
            for (int i = 0; i < 16; ++i)
            {
                if (param->m_Type == 0)
                    std::memcpy(at + 4 * i, &data[i], 4);
                else
                {
                    const uint16_t h = FloatToHalf(data[i]);
                    std::memcpy(at + 2 * i, &h, 2);
                }
            }
            continue;
        }
        // Anything but a four-column property counts as a single value padded with zeros. Its data
        // is read at index 0 alone, so values that belong to the next property aren't picked up.
        const float v[4] = {data[0], p.cols == 4 ? data[1] : 0.0f, p.cols == 4 ? data[2] : 0.0f,
                            p.cols == 4 ? data[3] : 0.0f};
        // Limited to the columns the shader declares, so a three-component half parameter gets 6
        // bytes and what follows it stays untouched.
        for (int i = 0; i < std::min<int>(param->m_ColCount, 4); ++i)
        {
            switch (param->m_Type)
            {
            case 0: std::memcpy(at + 4 * i, &v[i], 4); break;
            case 3:
            {
                const uint16_t h = FloatToHalf(v[i]);
                std::memcpy(at + 2 * i, &h, 2);
                break;
            }
            case 4:
            {
                // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
                const int16_t s = int16_t(v[i]);
                std::memcpy(at + 2 * i, &s, 2);
                break;
            }
            default:
            {
                const int32_t n = int32_t(v[i]);
                std::memcpy(at + 4 * i, &n, 4);
                break;
            }
            }
        }
    }
}

// Condenses the current lighting, texture, fog, alpha test and vertex inputs into the key for the
// generated programs. What goes in here selects a program; values such as colours and matrices
// stay out and travel as constants, so changing them needs no new program.
void GfxDeviceMetal::BuildFixedFunctionState(FixedFunctionState& out, const ChannelBindings& channels) const
{
    // Clears padding and unused stages too, so that equal state gives equal bytes in the key.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    if (m_Lighting)
    {
        out.lightCount = uint8_t(m_LightCount);
        out.flags |= FixedFunctionState::kLighting;
        bool allDirectional = true;
        for (int i = 0; i < m_LightCount; ++i)
        {
            // Four bits per light, the first one lowest: types 1, 1 and 2 give 0x211.
            out.lightTypes |= (uint32_t(m_LightTypes[i]) & 0xF) << (4 * i);
            allDirectional = allDirectional && m_LightTypes[i] == 1;
        }
        if (m_SeparateSpecular)
            out.flags |= FixedFunctionState::kSeparateSpecular;
        if (allDirectional)
            out.flags |= FixedFunctionState::kAllLightsDirectional;
        if (m_ColorMaterial == 1)
            out.flags |= FixedFunctionState::kColorMaterialEmission;
        else if (m_ColorMaterial == 2)
            out.flags |= FixedFunctionState::kColorMaterialAmbientDiffuse;
        else if (m_ColorMaterial != 0)
            ZANTH_LOG_ERROR("Unsupported color material mode");
    }
    out.stageCount = uint8_t(std::min(m_UnitsInUse, 8));
    for (int s = 0; s < out.stageCount; ++s)
    {
        const MetalTextureUnit& u = m_Units[s];
        out.colorCombiners[s] = uint32_t(u.colorCombiner);
        out.alphaCombiners[s] = uint32_t(u.alphaCombiner);
        out.texGen[s] = u.texGen == 255 ? 0 : u.texGen;
        if (u.dimension == kTexDimCUBE)
            out.cubeStages |= uint8_t(1u << s);
        // Two bits per stage, matrix below projective: stage 2 uses bits 4 and 5. Generated
        // coordinates need the matrix even when the unit's own is identity, since
        // WritePerDrawValues may supply a model-view matrix there.
        if (!u.identity || out.texGen[s] != 0)
            out.texMatrixFlags |= 1u << (2 * s);
        if (u.projective)
            out.texMatrixFlags |= 1u << (2 * s + 1);
    }
    out.fogMode = uint8_t(m_FogParams.mode < 0 ? 0 : m_FogParams.mode);
    const int alpha = m_Blend ? int(m_Blend->sourceState.alphaTest) : 0;
    // An alpha test that always passes is the same as none, so both are stored as 0 and share a
    // program.
    out.alphaFunc = uint8_t((alpha < 0 || alpha == 0 || alpha == kFuncAlways) ? 0 : alpha);
    if (channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelColor)
        out.flags |= FixedFunctionState::kNoVertexColor;
    // The normal may feed any target, not just the normal slot, so all of them are searched.
    for (int t = 0; t < kVertexCompCount; ++t)
        if (channels.GetSourceForTarget(t) == kShaderChannelNormal)
            out.flags |= FixedFunctionState::kNormalBound;
}

// Looks up the generated pair for the current state and lays out a fresh constant block for it.
// The material and texture colours are written here; the matrices follow in BeforeDrawCall, which
// writes to the same block.
void GfxDeviceMetal::PrepareFixedFunctionPrograms(const ChannelBindings& channels)
{
    FixedFunctionState state;
    BuildFixedFunctionState(state, channels);
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    m_Caches->GetFixedFunctionPrograms(state, vertex, fragment);
    m_Programs[kShaderVertex] = vertex;
    m_Programs[kShaderFragment] = fragment;
    const GpuProgramParameters& vertexParams = m_Caches->FixedFunctionVertexParams();
    const GpuProgramParameters& fragmentParams = m_Caches->FixedFunctionFragmentParams();
    // Parameters follow their program: where none was obtained, the null makes the per-draw code
    // skip the stage's constants.
    m_Params[kShaderVertex] = vertex ? &vertexParams : nullptr;
    m_Params[kShaderFragment] = fragment ? &fragmentParams : nullptr;
    m_ConstantRing.BeginBlock();
    if (vertex)
        m_ConstantRing.ReserveSection(kShaderVertex, kMetalFFVertexUniformBytes);
    if (fragment)
        m_ConstantRing.ReserveSection(kShaderFragment, kMetalFFFragmentUniformBytes);
    m_ConstantRing.CloseLayout();
    // Only the first four units have an environment colour constant, although up to eight units
    // can be in use.
    for (int s = 0; s < std::min(m_UnitsInUse, 4); ++s)
        m_BuiltinParamValues.SetVector(kShaderVecFFTextureEnvColor0 + s, m_Units[s].color[0], m_Units[s].color[1],
                                       m_Units[s].color[2], m_Units[s].color[3]);
    // The material vectors are needed by lit programs alone, so unlit draws leave the stored ones
    // as they are.
    if (m_Lighting)
    {
        m_BuiltinParamValues.SetVector(kShaderVecFFMatEmission, m_MatEmissive[0], m_MatEmissive[1], m_MatEmissive[2],
                                       m_MatEmissive[3]);
        m_BuiltinParamValues.SetVector(kShaderVecFFMatAmbient, m_MatAmbient[0], m_MatAmbient[1], m_MatAmbient[2],
                                       m_MatAmbient[3]);
        m_BuiltinParamValues.SetVector(kShaderVecFFMatDiffuse, m_MatDiffuse[0], m_MatDiffuse[1], m_MatDiffuse[2],
                                       m_MatDiffuse[3]);
        m_BuiltinParamValues.SetVector(kShaderVecFFMatSpecular, m_MatSpecular[0], m_MatSpecular[1], m_MatSpecular[2],
                                       m_MatSpecular[3]);
        m_BuiltinParamValues.SetVector(kShaderVecFFMatShininess, m_Shininess, m_Shininess, m_Shininess, m_Shininess);
    }
    if (uint8_t* section = vertex ? GetConstantSection(kShaderVertex) : nullptr)
        WriteMetalProgramValues(vertexParams, section, nullptr);
    if (uint8_t* section = fragment ? GetConstantSection(kShaderFragment) : nullptr)
        WriteMetalProgramValues(fragmentParams, section, nullptr);
}

// Brings the encoder up to date for one draw. The order matters: the pass must be open before
// anything is set, the programs must be known before the pipeline lookup, and the constants are
// written once a pipeline exists.
bool GfxDeviceMetal::PrepareMetalDraw(const MetalVertexLayout* layout, const ChannelBindings& channels)
{
    if (!layout)
        return false;
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = Encoder();
    if (!encoder)
        return false;
    // Fog selects a pipeline variant just for a caller's vertex program. Generated programs carry
    // the fog mode in their own key, so for them this stays 0.
    const int fog = (m_UserPrograms[kShaderVertex] && m_FogParams.mode != kFogUnknown) ? int(m_FogParams.mode) : 0;
    // One missing stage is enough to replace both, so a generated program is never paired with a
    // caller's.
    if (!m_Programs[kShaderVertex] || !m_Programs[kShaderFragment])
        PrepareFixedFunctionPrograms(channels);

    MTLRef<MTLRenderPipelineState> pipeline =
        m_Caches->GetPipelineState(*this, static_cast<GpuProgramMetal*>(m_Programs[kShaderVertex]),
                                   static_cast<GpuProgramMetal*>(m_Programs[kShaderFragment]), layout, fog);
    if (!pipeline)
        return false; // reported once when the state failed to build
    BeforeDrawCall(false);
    if (pipeline != m_CurrentPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }
    // The state object and the stencil reference share one flag, so a change to either must set
    // it, and both are sent again.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        m_CurrentDepthStencil = m_Caches->GetDepthStencilState(*this, m_Depth, m_Stencil, m_InvertProjectionMatrix);
        encoder->setDepthStencilState(m_CurrentDepthStencil);
        encoder->setStencilReferenceValue(uint32_t(std::max(0, m_StencilRef)));
    }
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        const GfxRasterState& r = m_Raster->sourceState;
        static const MTLCullMode kCull[] = {MTLCullModeNone, MTLCullModeFront, MTLCullModeBack};
        encoder->setCullMode(kCull[std::clamp<int>(r.cullMode, 0, 2)]);
        // When culling, winding turns counter-clockwise if an odd number of the three flips is
        // set: world backface, user backface, inverted projection. With none set, true == false
        // gives clockwise; with the projection alone inverted, true == true gives
        // counter-clockwise; adding one backface flag turns it back.
        const bool counterClockwise = r.cullMode != kCullOff && ((m_WorldBackface == m_UserBackface) == m_InvertProjectionMatrix);
        encoder->setFrontFacingWinding(counterClockwise ? MTLWindingCounterClockwise : MTLWindingClockwise);
        // A clamp of 0 puts no limit on the bias.
        encoder->setDepthBias(float(r.depthBias), r.slopeScaledDepthBias, 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
    if (fog > 0)
    {
        // Slot 6 is the first one after the six vertex buffer slots, so the fog values don't
        // collide with the mesh streams. The fragment stage starts 16 bytes further on, past four
        // floats of vertex values.
        encoder->setVertexBuffer(m_FogBuffer, m_FogOffset, 6);
        encoder->setFragmentBuffer(m_FogBuffer, m_FogOffset + 16, 1);
    }
    return true;
}

// Binds a vertex stream unless the same buffer and offset are already in that slot. Buffers are
// told apart by address, so new contents in the same buffer need no new bind, while a new offset
// does.
void GfxDeviceMetal::BindVertexBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, int index)
{
    if (index < 0 || index >= 6)
        return;
    if (m_VertexBuffers[index] == buffer.get() && m_VertexOffsets[index] == int64_t(offset))
        return;
    EnsureRenderPass();
    if (MTLRenderCommandEncoder* encoder = Encoder())
        encoder->setVertexBuffer(buffer, offset, uint32_t(index));
    m_VertexBuffers[index] = buffer.get();
    m_VertexOffsets[index] = int64_t(offset);
}

// Supplies slot 5 from the device's own buffer for meshes without colours. It goes through the
// same cache, so repeated calls within a pass cost one comparison.
void GfxDeviceMetal::BindDefaultColorBuffer()
{
    BindVertexBuffer(m_WhiteBuffer, 0, 5);
}
