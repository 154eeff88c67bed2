/*
 * Prepares GL state ahead of a draw and gathers immediate-mode vertices for the OpenGL ES device.
 * BeforeDrawCall is the hub: it refreshes the model-view matrix, fills the built-in parameter
 * values, applies either the set shader program or a generated fixed-function one, then uploads
 * matrices and pending material properties before flushing constant buffers. That order matters,
 * because the uploads need the program that was just applied and the buffers are flushed only once
 * the values are staged. Immediate-mode setters write into one shared current vertex, and
 * ImmediateVertex appends a copy of it to the batch.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"

// Draw preparation and immediate-mode collection of both OpenGL ES devices.

namespace
{
enum
{
    // Threshold for splitting a long immediate batch. The test is strictly greater, so quads first
    // split at 2044 vertices (4 * 511) and triangles at 2046 (3 * 682).
    kImmediateFlushVertices = 2043,
};

using DeviceMatrices::Identity;
using DeviceMatrices::Multiply;
using DeviceMatrices::Transpose;

// Inverse of an affine matrix (rotation, scale, translation), which is all the transforms here hold.
void InvertAffine(const float m[16], float out[16])
{
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A singular matrix, such as one with a zero scale on an axis, yields identity instead of
    // dividing by zero.
    if (det == 0.0f)
    {
        Identity(out);
        return;
    }
    const float s = 1.0f / det;
    // Results are built in a local array, so out may be the same array as m.
    float r[16];
    r[0] = (e * i - f * h) * s;
    r[4] = (c * h - b * i) * s;
    r[8] = (b * f - c * e) * s;
    r[1] = (f * g - d * i) * s;
    r[5] = (a * i - c * g) * s;
    r[9] = (c * d - a * f) * s;
    r[2] = (d * h - e * g) * s;
    r[6] = (b * g - a * h) * s;
    r[10] = (a * e - b * d) * s;
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    r[12] = -(r[0] * m[12] + r[4] * m[13] + r[8] * m[14]);
    r[13] = -(r[1] * m[12] + r[5] * m[13] + r[9] * m[14]);
    r[14] = -(r[2] * m[12] + r[6] * m[13] + r[10] * m[14]);
    std::memcpy(out, r, sizeof(r));
}

// Scales the three basis columns and leaves the translation and the bottom row untouched.
void ScaleUpper3x3(float m[16], float scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] *= scale;
}
} // namespace

// Writes six indices per quad, so out must have room for quadCount * 6 entries. Indices are
// 16-bit, which covers at most 16384 quads (65536 vertices).
void FillQuadIndexPatternGLES(uint16_t* out, int quadCount)
{
    for (int quad = 0; quad < quadCount; ++quad)
    {
        const uint16_t v = uint16_t(quad * 4);
        // Quad 1 has v = 4 and gives 5, 6, 4 and 6, 7, 4: two triangles with the same winding that
        // share the edge between corners 0 and 2.
        const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
        std::memcpy(out + quad * 6, six, sizeof(six));
    }
}

// Returns a new GL buffer name that the caller owns. The buffer is left bound to
// GL_ELEMENT_ARRAY_BUFFER, replacing the previous binding there.
uint32_t CreateQuadIndexBufferGLES(int quadCount)
{
    std::vector<uint16_t> indices(size_t(quadCount) * 6);
    FillQuadIndexPatternGLES(indices.data(), quadCount);
    GLuint name = 0;
    gGL.glGenBuffers(1, &name);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    // GL copies the data during this call, so the local vector can be freed on return. Each index
    // takes 2 bytes: 100 quads make 600 indices, or 1200 bytes.
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    return name;
}

// Sends one built-in matrix to wherever the program keeps it: a plain uniform when cbID is -1,
// otherwise a constant buffer found by name. A matrix the program doesn't use is skipped, so
// callers may pass it unconditionally.
void GfxDeviceGLES::UploadMatrix(const GpuProgramParameters& params, int index, const float* m, bool normalMatrix)
{
    const BuiltinShaderParamIndices::MatrixParamData& data = params.GetBuiltinParams().mat[index];
    if (!data.IsValid())
        return;
    float m3[12] = {};
    if (normalMatrix || data.rows == 3)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m3[column * 3 + row] = m[column * 4 + row];
    if (data.cbID == -1)
    {
        // Uniform values persist in a GL program, so a matrix with the same 64 bytes as the last
        // upload to this program is not sent again. The valid bit keeps a slot that was never
        // written from being compared.
        if (m_CurrentPerDraw)
        {
            float* last = m_CurrentPerDraw->matrices[index];
            const uint32_t bit = 1u << index;
            if ((m_CurrentPerDraw->valid & bit) && std::memcmp(last, m, 64) == 0)
                return;
            std::memcpy(last, m, 64);
            m_CurrentPerDraw->valid |= bit;
        }
        if (data.rows == 3)
            gGL.glUniformMatrix3fv(data.gpuIndex, 1, GL_FALSE, m3);
        else
            gGL.glUniformMatrix4fv(data.gpuIndex, 1, GL_FALSE, m);
        return;
    }
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        if (buffer.m_Name != data.cbID)
            continue;
        const int cb = m_ConstantBuffers.FindAndBindCB(buffer.m_Name, buffer.m_BindIndex, buffer.m_Size);
        if (cb < 0)
            return;
        // In the buffer, each column of a three-row matrix starts on a 16-byte boundary but
        // carries only 12 bytes of data, so the columns go to offsets 0, 16 and 32 from gpuIndex.
        if (data.rows == 3)
            for (int column = 0; column < 3; ++column)
                m_ConstantBuffers.SetCBConstant(cb, data.gpuIndex + 16 * column, m + 4 * column, 12);
        else
            m_ConstantBuffers.SetCBConstant(cb, data.gpuIndex, m, 64);
        return;
    }
}

// Derives the per-draw matrices from m_World, m_ModelView and m_Projection. m_ModelView must
// already be current. The validity checks here save the matrix arithmetic; UploadMatrix repeats
// the check itself.
void GfxDeviceGLES::UploadPerDrawMatrices(const GpuProgramParameters& params)
{
    const BuiltinShaderParamIndices& indices = params.GetBuiltinParams();
    const float inverseScale = m_BuiltinParamValues.GetScale().w;
    // In normalization mode 1 the upper 3x3 is multiplied by the w of the scale vector before
    // inversion or use for normals. With a world scale of 2 and w = 0.5, the basis columns return
    // to unit length. A zero w turns this off, as it would collapse the matrix.
    const bool rescale = m_NormalizationMode == 1 && inverseScale != 0.0f;

    if (indices.mat[kShaderInstanceMatMVP].IsValid())
    {
        float mvp[16];
        Multiply(m_Projection, m_ModelView, mvp);
        UploadMatrix(params, kShaderInstanceMatMVP, mvp, false);
    }
    UploadMatrix(params, kShaderInstanceMatMV, m_ModelView, false);
    if (indices.mat[kShaderInstanceMatTransMV].IsValid())
    {
        float transposed[16];
        Transpose(m_ModelView, transposed);
        UploadMatrix(params, kShaderInstanceMatTransMV, transposed, false);
    }
    if (indices.mat[kShaderInstanceMatInvTransMV].IsValid())
    {
        float source[16], inverse[16];
        std::memcpy(source, m_ModelView, sizeof(source));
        if (rescale)
            ScaleUpper3x3(source, inverseScale);
        InvertAffine(source, inverse);
        Transpose(inverse, inverse);
        UploadMatrix(params, kShaderInstanceMatInvTransMV, inverse, false);
    }
    UploadMatrix(params, kShaderInstanceMatM, m_World, false);
    if (indices.mat[kShaderInstanceMatInvM].IsValid())
    {
        float source[16], inverse[16];
        std::memcpy(source, m_World, sizeof(source));
        if (rescale)
            ScaleUpper3x3(source, inverseScale);
        InvertAffine(source, inverse);
        UploadMatrix(params, kShaderInstanceMatInvM, inverse, false);
    }
    if (indices.mat[kShaderInstanceMatNormalMatrix].IsValid())
    {
        float normal[16];
        std::memcpy(normal, m_ModelView, sizeof(normal));
        // Normals are directions, so translation must not affect them.
        normal[12] = normal[13] = normal[14] = 0.0f;
        if (rescale)
            ScaleUpper3x3(normal, inverseScale);
        UploadMatrix(params, kShaderInstanceMatNormalMatrix, normal, true);
    }
    const BuiltinShaderParamIndices::VectorParamData& scale = indices.vec[0];
    // A plain uniform is written with the call that matches its declared size, since GL rejects a
    // mismatched vector size. It is sent on each call, without the comparison used for matrices.
    if (scale.IsValid() && scale.cbID == -1)
    {
        const float* value = &m_BuiltinParamValues.GetScale().x;
        switch (scale.dim)
        {
        case 1: gGL.glUniform1fv(scale.gpuIndex, 1, value); break;
        case 2: gGL.glUniform2fv(scale.gpuIndex, 1, value); break;
        case 3: gGL.glUniform3fv(scale.gpuIndex, 1, value); break;
        default: gGL.glUniform4fv(scale.gpuIndex, 1, value); break;
        }
    }

    for (int unit = 0; unit < 8; ++unit)
    {
        if (!indices.mat[kShaderInstanceMatTexture0 + unit].IsValid())
            continue;
        float matrix[16];
        const TextureUnitState& state = m_Units[unit];
        // Units beyond the bound count may hold leftover state, so a shader that still reads their
        // matrix gets identity.
        if (unit >= m_BoundUnitCount)
            Identity(matrix);
        else if (state.texGen == 3)
            Multiply(state.matrix, m_ModelView, matrix);
        else if (state.texGen == 4 || state.texGen == 5)
        {
            std::memcpy(matrix, m_ModelView, sizeof(matrix));
            // Divides out the world scale, measured as the length of the first world column. A
            // column of (0, 3, 0) has length 3, so the basis is scaled by 1/3. This takes one
            // length for all axes, so it is exact only for uniform scale. Clearing the translation
            // leaves a pure direction transform.
            const float length = std::sqrt(m_World[0] * m_World[0] + m_World[1] * m_World[1] + m_World[2] * m_World[2]);
            if (length > 0.0f)
                ScaleUpper3x3(matrix, 1.0f / length);
            matrix[12] = matrix[13] = matrix[14] = 0.0f;
        }
        else if (state.texGen <= 2)
        {
            if (state.identityMatrix)
                Identity(matrix);
            else
                std::memcpy(matrix, state.matrix, sizeof(matrix));
        }
        else
        {
            ZANTH_LOG_ERROR("Unknown TexGen mode %d", state.texGen);
            Identity(matrix);
        }
        UploadMatrix(params, kShaderInstanceMatTexture0 + unit, matrix, false);
    }
}

// Returns the program for the current fixed-function state, building it on first use. The lookup
// goes from the full state key to the program, then from reduced per-stage keys to shaders. The
// result can be null, which callers must check. The cache keeps the program, so callers must not
// delete it.
FixedFunctionProgramGLES* GfxDeviceGLES::GetFixedFunctionProgram()
{
    FixedFunctionInputs inputs;
    inputs.lighting = m_Lighting == 1;
    inputs.separateSpecular = m_SeparateSpecular == 1;
    inputs.colorMaterial = m_ColorMaterial < 0 ? 0 : m_ColorMaterial;
    inputs.lightCount = m_EnabledLights;
    inputs.lightTypes = m_LightTypes;
    inputs.noVertexColor = m_HasVertexColor == 0;
    inputs.stageCount = m_BoundUnitCount;
    inputs.units = m_Units;
    inputs.fogMode = m_FogParams.mode;
    inputs.alphaFunc = m_AlphaFunc;
    inputs.alphaTestByExtension = m_AlphaTestByExtension && gGLExtensions.alphaFuncQCOM;
    FixedFunctionState key;
    BuildFixedFunctionState(inputs, key);

    FixedFunctionProgramCache& caches = GetFixedFunctionProgramCache(m_GlslVersion);
    auto found = caches.programs.find(key);
    if (found != caches.programs.end())
        return found->second;

    // Each stage's map is keyed by the fields its text reads, so keys that differ only in the other
    // stage's fields share the shader.
    auto shader = [&](std::map<FixedFunctionState, uint32_t>& cache, int kind) -> GLuint {
        const FixedFunctionState stageKey = kind == 0 ? VertexShaderKey(key) : FragmentShaderKey(key);
        auto existing = cache.find(stageKey);
        if (existing != cache.end())
            return existing->second;
        EngineString text;
        if (kind == 0)
            GenerateFixedFunctionVertexGLSL(text, stageKey, m_GlslVersion);
        else
            GenerateFixedFunctionFragmentGLSL(text, stageKey, m_GlslVersion);
        const GLuint name = gGL.glCreateShader(kind == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        // A failed shader is deleted and not cached. Its zero name makes the program come out null
        // below.
        if (!CompileGLSLShader(name, kind, text.c_str()))
        {
            gGL.glDeleteShader(name);
            return 0;
        }
        cache.emplace(stageKey, name);
        return name;
    };
    const GLuint vertex = shader(caches.vertexShaders, 0);
    const GLuint fragment = shader(caches.fragmentShaders, 1);
    FixedFunctionProgramGLES* program = nullptr;
    if (vertex && fragment)
    {
        program = new FixedFunctionProgramGLES(vertex, fragment, m_ConstantBuffers);
        // A program object without a GL program name is dropped, so a non-null result is usable.
        if (!program->GetProgram())
        {
            delete program;
            program = nullptr;
        }
    }
    // A key whose program cannot be built is remembered too, so it is not compiled again every draw.
    caches.programs.emplace(key, program);
    return program;
}

// Runs the whole state setup for one draw. When no program can be applied, params stays null and
// the matrix and property uploads are skipped.
void GfxDeviceGLES::BeforeDrawCall(bool)
{
    // The product is recomputed only after a view or world change, and must come first because the
    // matrix uploads read it.
    if (m_WorldViewDirty)
    {
        Multiply(m_View, m_World, m_ModelView);
        m_WorldViewDirty = false;
    }
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    if (m_Lighting == 1)
    {
        const float* emission = m_Material[3];
        const float* ambient = m_Material[1];
        const float* diffuse = m_Material[0];
        const float* specular = m_Material[2];
        values.SetVector(kShaderVecFFMatEmission, emission[0], emission[1], emission[2], emission[3]);
        values.SetVector(kShaderVecFFMatAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
        values.SetVector(kShaderVecFFMatDiffuse, diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
        values.SetVector(kShaderVecFFMatSpecular, specular[0], specular[1], specular[2], specular[3]);
        values.SetVector(kShaderVecFFMatShininess, m_Shininess, m_Shininess, m_Shininess, m_Shininess);
    }
    if (m_FogParams.mode >= kFogLinear)
    {
        const GfxFogParams& fog = m_FogParams;
        values.SetVector(kShaderVecFFFogColor, fog.color[0], fog.color[1], fog.color[2], fog.color[3]);
        float z = 0.0f, w = 0.0f;
        const float range = fog.end - fog.start;
        // Linear fog is encoded so that distance * z + w runs from 1 at start to 0 at end. With
        // start 10 and end 50, z = -0.025 and w = 1.25, giving 1 at 10 and 0 at 50. A range near
        // zero leaves both at 0 and avoids the division.
        if (fog.mode == kFogLinear && std::fabs(range) > 0.0001f)
        {
            z = -1.0f / range;
            w = fog.end / range;
        }
        values.SetVector(kShaderVecFFFogParams, fog.density * 1.2011224f, fog.density * 1.4426950f, z, w);
    }
    values.SetVector(kShaderVecFFAlphaTestRef, m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef);

    const GpuProgramParameters* params = nullptr;
    UniformCache* cache = nullptr;
    if (m_Program && m_ProgramParams)
    {
        m_ConstantBuffers.ResetBinds();
        GlslApplyContext context{&m_CurrentProgram, &m_FogParams, &m_ConstantBuffers};
        if (m_Program->ApplyGpuProgramGLES(*m_ProgramParams, m_ProgramValues.data(), context))
        {
            params = m_ProgramParams;
            // The uniform cache has to belong to the fog variant that was applied, as uniform
            // values are held per GL program.
            cache = &m_Program->GetUniformCache(m_Program->GetAppliedFogVariant(m_FogParams.mode));
        }
    }
    else
    {
        values.SetVector(kShaderVecFFColor, m_FFColor[0], m_FFColor[1], m_FFColor[2], m_FFColor[3]);
        for (int i = 0; i < m_BoundUnitCount && i < 8; ++i)
        {
            const float* color = m_Units[i].constantColor;
            values.SetVector(kShaderVecFFTextureEnvColor0 + i, color[0], color[1], color[2], color[3]);
        }
        if (FixedFunctionProgramGLES* program = GetFixedFunctionProgram())
        {
            program->ApplyFFGpuProgram(m_CurrentProgram, values, m_ConstantBuffers);
            params = &program->GetParams();
            cache = &program->GetUniformCache();
        }
    }
    if (params)
    {
        // Looked up only after the apply step, which receives m_CurrentProgram and can change it.
        // The pointer is cleared afterwards so that later UploadMatrix calls don't compare against
        // this program's record.
        m_CurrentPerDraw = &m_PerDrawValues[m_CurrentProgram];
        UploadPerDrawMatrices(*params);
        m_CurrentPerDraw = nullptr;
        ApplyPendingShaderValues(*params, *cache);
    }
    // Comes last so that constants staged by the matrix and property uploads reach GL before the
    // draw.
    m_ConstantBuffers.UpdateBuffers();
}

// Matches queued material properties by name to the parameters of the applied program, sends them,
// then empties the queue. Properties the program doesn't declare are passed over.
void GfxDeviceGLES::ApplyPendingShaderValues(const GpuProgramParameters& params, UniformCache& cache)
{
    MaterialPropertyBlock& pending = m_MaterialProperties;
    if (pending.GetProperties().empty())
        return;
    const uint32_t* words = pending.GetValues().data();
    const size_t wordCount = pending.GetValues().size();
    for (const MaterialPropertyBlock::Property& property : pending.GetProperties())
    {
        // Size in 32-bit words. A 4x4 matrix needs 16, so at offset 8 the block must hold at least
        // 24 words, otherwise the entry is skipped. An arraySize of 0 counts as one element.
        const size_t needed = size_t(property.rows) * property.cols * std::max(property.arraySize, 1);
        if (property.offset < 0 || size_t(property.offset) + needed > wordCount)
            continue;
        const uint32_t* value = words + property.offset;
        // For a texture property the first word is the texture ID rather than a float.
        if (property.texDim != 0)
        {
            const TextureDimension dim = TextureDimension(property.texDim);
            if (const GpuProgramParameters::TextureParameter* texture = params.FindTextureParam(property.nameIndex, dim))
                SetTexture(kShaderFragment, texture->m_Index, texture->m_SamplerIndex, TextureID(value[0]), dim, INFINITY);
            continue;
        }
        int constantBuffer = -1;
        const GpuProgramParameters::ValueParameter* param = params.FindParam(property.nameIndex, &constantBuffer);
        if (!param)
            continue;
        // Zero-filled so that a property smaller than the parameter it feeds supplies zeros for
        // the rest instead of reading past its own words.
        float vector[16] = {};
        std::memcpy(vector, value, std::min<size_t>(needed, 16) * 4);
        const bool single = param->m_RowCount == 1 && param->m_ArraySize <= 1;
        if (constantBuffer >= 0)
        {
            const GpuProgramParameters::ConstantBuffer& buffer = params.GetConstantBuffers()[size_t(constantBuffer)];
            const int index = m_ConstantBuffers.FindAndBindCB(buffer.m_Name, buffer.m_BindIndex, buffer.m_Size);
            // A single-row value writes 4 bytes per column, so three columns write 12 bytes and
            // leave the neighbouring constant intact. Other shapes write a full 64-byte matrix.
            if (index >= 0)
                m_ConstantBuffers.SetCBConstant(index, param->m_Index, vector, single ? 4 * param->m_ColCount : 64);
        }
        else if (single)
            cache.SetValue(param->m_Type, param->m_Index, vector, param->m_ColCount);
        else if (needed >= 16)
            gGL.glUniformMatrix4fv(param->m_Index, 1, GL_FALSE, vector);
    }
    pending.Clear();
}

// Toggles only the arrays whose bit differs from the last mask. Going from 0011 to 0101 disables
// attribute 1, enables attribute 2 and leaves attribute 0 alone. This relies on
// m_EnabledAttributes matching the real GL state.
void GfxDeviceGLES::SetAttributeArrays(uint32_t mask)
{
    if (mask == m_EnabledAttributes)
        return;
    // An unset limit falls back to 16, which is also the upper bound.
    const int count = std::min(gGraphicsCaps.gles.maxAttributes > 0 ? gGraphicsCaps.gles.maxAttributes : 16, 16);
    for (int i = 0; i < count; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((mask & bit) == (m_EnabledAttributes & bit))
            continue;
        if (mask & bit)
            gGL.glEnableVertexAttribArray(GLuint(i));
        else
            gGL.glDisableVertexAttribArray(GLuint(i));
    }
    m_EnabledAttributes = mask;
}

void GfxDeviceGLES::ImmediateBegin(GfxPrimitiveType type)
{
    m_ImmediateMode = int(type);
    m_Immediate.clear();
}

// Stores the position and appends a copy of the current vertex. Normal, colour and texture
// coordinates carry over from earlier calls, so they must be set before the vertex they belong to.
void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_Immediate.size();
    // Splits only on a whole primitive, at a multiple of 3 for triangles and of 4 otherwise, so
    // that no triangle or quad is cut between two batches.
    if (count > kImmediateFlushVertices && count % (m_ImmediateMode == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        // The mode is saved before ImmediateEnd, so the restart doesn't depend on what that call
        // leaves in m_ImmediateMode.
        const GfxPrimitiveType mode = GfxPrimitiveType(m_ImmediateMode);
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    m_CurrentVertex.position[0] = x;
    m_CurrentVertex.position[1] = y;
    m_CurrentVertex.position[2] = z;
    m_Immediate.push_back(m_CurrentVertex);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_CurrentVertex.normal[0] = x;
    m_CurrentVertex.normal[1] = y;
    m_CurrentVertex.normal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    const float channels[4] = {r, g, b, a};
    // Clamping first keeps the conversion in byte range. The fraction is cut off, not rounded: 0.5
    // becomes 127.5 and is stored as 127.
    for (int i = 0; i < 4; ++i)
        m_CurrentVertex.color[i] = uint8_t(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
    const int units = std::clamp(gGraphicsCaps.maxTexCoords, 0, 32);
    for (int i = 0; i < units; ++i)
    {
        m_CurrentVertex.texCoords[i][0] = x;
        m_CurrentVertex.texCoords[i][1] = y;
        m_CurrentVertex.texCoords[i][2] = z;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Units 0 to 7 are accepted. Others are logged and leave the current vertex unchanged.
    if (unit < 0 || unit >= 8)
    {
        ZANTH_LOG_ERROR("Invalid unit for texcoord");
        return;
    }
    m_CurrentVertex.texCoords[unit][0] = x;
    m_CurrentVertex.texCoords[unit][1] = y;
    m_CurrentVertex.texCoords[unit][2] = z;
}

