/*
 * Reads the active uniforms of a linked GLSL program into parameter lists, and later sends values
 * to the locations and block offsets recorded there. Reflection enters the uniform blocks before
 * the uniforms, because a block member is kept only if its block is already listed. The upload
 * walks those lists in their stored order and takes packed values by position alone, so the packed
 * data has to follow the same order. Single vectors pass through UniformCache, which drops
 * repeats; matrices go straight to GL, and block members go into the constant buffers.
 */
#include "Runtime/GfxDevice/opengles/GlslUniforms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
struct BuiltinName
{
    const char* glsl;
    const char* builtin;
};

// Looked up by whole-string comparison, so the order of the rows does not matter and a name that
// is a prefix of another (gl_ModelViewMatrix, gl_ModelViewMatrixTranspose) cannot match the wrong
// row.
const BuiltinName kBuiltinNames[] = {
    {"_glesLightSource[0].diffuse", "zanth_LightColor0"},
    {"_glesLightSource[1].diffuse", "zanth_LightColor1"},
    {"_glesLightSource[2].diffuse", "zanth_LightColor2"},
    {"_glesLightSource[3].diffuse", "zanth_LightColor3"},
    {"_glesLightSource[0].position", "zanth_LightPosition0"},
    {"_glesLightSource[1].position", "zanth_LightPosition1"},
    {"_glesLightSource[2].position", "zanth_LightPosition2"},
    {"_glesLightSource[3].position", "zanth_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "zanth_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "zanth_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "zanth_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "zanth_SpotDirection3"},
    {"_glesLightSource[0].atten", "zanth_LightAtten0"},
    {"_glesLightSource[1].atten", "zanth_LightAtten1"},
    {"_glesLightSource[2].atten", "zanth_LightAtten2"},
    {"_glesLightSource[3].atten", "zanth_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
    // Names of the desktop built-ins; uniforms beginning "gl_" are never registered, so these never apply.
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_NormalMatrix", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"gl_TextureMatrix0", "glstate_matrix_texture0"},
    {"gl_TextureMatrix1", "glstate_matrix_texture1"},
    {"gl_TextureMatrix2", "glstate_matrix_texture2"},
    {"gl_TextureMatrix3", "glstate_matrix_texture3"},
    {"gl_TextureMatrix4", "glstate_matrix_texture4"},
    {"gl_TextureMatrix5", "glstate_matrix_texture5"},
    {"gl_TextureMatrix6", "glstate_matrix_texture6"},
    {"gl_TextureMatrix7", "glstate_matrix_texture7"},
};

// What reflection needs to know of a GL uniform type. Only the fields that fit the kind carry
// meaning: texDim for textures, type and dim for vectors, dim for matrices.
struct TypeInfo
{
    enum Kind
    {
        kIgnored,
        kVector,
        kMatrix,
        kTexture,
    } kind;
    int type; // vectors: 0 float, 1 int, 2 bool
    int dim;  // vectors: columns; matrices: rows = columns
    TextureDimension texDim;
};

// Types without a case, such as GL_FLOAT_MAT2 or the unsigned integers, come back as kIgnored, and
// the caller then leaves the uniform out of the parameters.
TypeInfo ClassifyType(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT: return {TypeInfo::kVector, 0, 1, kTexDimNone};
    case GL_FLOAT_VEC2: return {TypeInfo::kVector, 0, 2, kTexDimNone};
    case GL_FLOAT_VEC3: return {TypeInfo::kVector, 0, 3, kTexDimNone};
    case GL_FLOAT_VEC4: return {TypeInfo::kVector, 0, 4, kTexDimNone};
    case GL_INT: return {TypeInfo::kVector, 1, 1, kTexDimNone};
    case GL_INT_VEC2: return {TypeInfo::kVector, 1, 2, kTexDimNone};
    case GL_INT_VEC3: return {TypeInfo::kVector, 1, 3, kTexDimNone};
    case GL_INT_VEC4: return {TypeInfo::kVector, 1, 4, kTexDimNone};
    case GL_BOOL: return {TypeInfo::kVector, 2, 1, kTexDimNone};
    case GL_BOOL_VEC2: return {TypeInfo::kVector, 2, 2, kTexDimNone};
    case GL_BOOL_VEC3: return {TypeInfo::kVector, 2, 3, kTexDimNone};
    case GL_BOOL_VEC4: return {TypeInfo::kVector, 2, 4, kTexDimNone};
    case GL_FLOAT_MAT3: return {TypeInfo::kMatrix, 0, 3, kTexDimNone};
    case GL_FLOAT_MAT4: return {TypeInfo::kMatrix, 0, 4, kTexDimNone};
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW: return {TypeInfo::kTexture, 0, 0, kTexDim2D};
    case GL_SAMPLER_3D: return {TypeInfo::kTexture, 0, 0, kTexDim3D};
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW: return {TypeInfo::kTexture, 0, 0, kTexDimCUBE};
    default: return {TypeInfo::kIgnored, 0, 0, kTexDimNone};
    }
}

// Anything that is not a vector is added as a square matrix, so the caller must have sorted out
// textures and ignored types first. The location is a GL uniform location when constantBuffer is
// negative, and a byte offset inside that block otherwise.
void AddValue(GpuProgramParameters& params, const TypeInfo& info, int location, const char* name, int constantBuffer,
              GpuProgramPropertyUsage* usage)
{
    if (info.kind == TypeInfo::kVector)
        params.AddVectorParam(location, info.type, info.dim, name, constantBuffer, usage);
    else
        params.AddMatrixParam(location, 0, name, info.dim, info.dim, constantBuffer, usage);
}
// The program's uniform blocks: each registered once, at a binding point of its own index.
void ReflectUniformBlocks(uint32_t program, GpuProgramParameters& params)
{
    char name[1024];
    // An empty buffer list marks the first program reflected into these parameters. For a later
    // variant the list is already filled, and adding the blocks again would duplicate them.
    if (gGraphicsCaps.gles.hasUniformBuffers && params.GetConstantBuffers().empty())
    {
        GLint blocks = 0;
        gGL.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            GLsizei length = 0;
            gGL.glGetActiveUniformBlockName(program, GLuint(block), sizeof(name), &length, name);
            GLint size = 0;
            gGL.glGetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            params.AddConstantBuffer(name, size, block);
            // The binding is state of the program object, so it has to be set for each program,
            // even where the parameters already know the block.
            gGL.glUniformBlockBinding(program, GLuint(block), GLuint(block));
        }
    }
    else if (gGraphicsCaps.gles.hasUniformBuffers)
    {
        // A fog variant: same blocks as variant 0, bound at the same points.
        GLint blocks = 0;
        gGL.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
            gGL.glUniformBlockBinding(program, GLuint(block), GLuint(block));
    }
}

// One value uniform: a single value, or an array registered element by element.
void AddValueUniform(uint32_t program, GpuProgramParameters& params, const TypeInfo& info, GLint index,
                     GLint location, const char* registered, GLint size, int constantBuffer,
                     GpuProgramPropertyUsage* usage)
{
    bool endsWithIndex = false;
    const int nameLength = int(std::strlen(registered));
    char baseName[1024];
    std::snprintf(baseName, sizeof(baseName), "%s", registered);
    const bool isArray = IsGLSLArrayUniform(registered, nameLength, size, &endsWithIndex);
    char single[1040];
    std::snprintf(single, sizeof(single), "%s", registered);
    // GL may report an array with its first index attached. "_Weights[0]" has 11 characters;
    // cutting at 11 - 3 = 8 leaves "_Weights" as the base name, and the single-value name becomes
    // "_Weights0".
    if (isArray && endsWithIndex)
    {
        baseName[nameLength - 3] = '\0';
        std::snprintf(single, sizeof(single), "%s0", baseName);
    }
    // Elements from index 99 on are not registered; the first 99 still are.
    if (size > 99)
    {
        ZANTH_LOG_ERROR("GLSL: array sizes larger than 99 not supported");
        size = 99;
    }
    // An array of one reported as "_Weights[0]" lands here and is registered as "_Weights0", the
    // same name the first element of a longer array gets.
    if (size <= 1)
    {
        AddValue(params, info, location, single, constantBuffer, usage);
        return;
    }
    for (int element = 0; element < size; ++element)
    {
        char elementName[1100];
        int elementLocation = -1;
        // Outside a block GL is asked for the location of each element by its bracketed name, so
        // nothing is assumed about how the locations are spaced.
        if (constantBuffer < 0)
        {
            std::snprintf(elementName, sizeof(elementName), "%s[%d]", baseName, element);
            elementLocation = gGL.glGetUniformLocation(program, elementName);
        }
        else
        {
            // Elements of a block member sit one array stride apart.
            const GLuint uniformIndex = GLuint(index);
            GLint stride = 0;
            gGL.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_ARRAY_STRIDE, &stride);
            // With the member at offset 32 and a stride of 16, element 2 lies at 32 + 2 * 16 = 64.
            elementLocation = location + element * stride;
        }
        // The registered name has no brackets: "_Weights[1]" in GLSL becomes "_Weights1" in the
        // parameters.
        std::snprintf(elementName, sizeof(elementName), "%s%d", baseName, element);
        AddValue(params, info, elementLocation, elementName, constantBuffer, usage);
    }
}
} // namespace

const char* TranslateGLSLBuiltinName(const char* name)
{
    for (const BuiltinName& entry : kBuiltinNames)
        if (std::strcmp(entry.glsl, name) == 0)
            return entry.builtin;
    return nullptr;
}

void ReflectGLSLUniforms(uint32_t program, GpuProgramParameters& params, GpuProgramPropertyUsage* usage,
                         bool registerSamplers)
{
    char name[1024];
    // Must come before the uniform loop, which checks block indices against the size of the
    // constant buffer list filled here.
    ReflectUniformBlocks(program, params);

    GLint count = 0;
    gGL.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // Numbering continues after the textures already in the parameters, so units taken by earlier
    // entries are not handed out twice.
    int textureUnit = int(params.GetTextureParams().size());
    for (GLint index = 0; index < count; ++index)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveUniform(program, GLuint(index), sizeof(name), &length, &size, &type, name);
        // The fog uniforms stay out of the parameter lists; UniformCache::Create receives their
        // locations separately.
        if (std::strcmp(name, "_zanth_FogParams") == 0 || std::strcmp(name, "_zanth_FogColor") == 0)
            continue;
        const char* translated = TranslateGLSLBuiltinName(name);
        const char* registered = translated ? translated : name;
        // Tested after translation: a "gl_" name found in the table has become a "glstate_" name
        // by now and passes, while a "gl_" name without a row is dropped.
        if (std::strncmp(registered, "gl_", 3) == 0)
            continue;

        // Asked with the name GL reported, since GL does not know the translated one.
        GLint location = gGL.glGetUniformLocation(program, name);
        int constantBuffer = -1;
        // Members of a uniform block have no location. For them the byte offset takes its place
        // and the block index selects the constant buffer.
        if (location == -1)
        {
            const GLuint uniformIndex = GLuint(index);
            GLint offset = -1, block = -1;
            gGL.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &offset);
            gGL.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            constantBuffer = block;
            // A member of a block that was not registered has no buffer to be listed in.
            if (block >= int(params.GetConstantBuffers().size()))
                continue;
        }

        const TypeInfo info = ClassifyType(type);
        if (info.kind == TypeInfo::kIgnored)
            continue;
        if (info.kind == TypeInfo::kTexture)
        {
            if (!registerSamplers)
                continue;
            // The sampler keeps this unit as program state, so the upload has no textures to
            // handle. glUniform1i acts on the program in use, which is why the reflected program
            // must be current.
            gGL.glUniform1i(location, textureUnit);
            params.AddTextureParam(textureUnit, textureUnit, registered, info.texDim, usage);
            ++textureUnit;
            continue;
        }

        AddValueUniform(program, params, info, index, location, registered, size, constantBuffer, usage);
    }
}

// Makes one slot per location up to the largest one in use: locations 0, 3 and 7 give 8 slots.
// Matrices are not counted because they bypass the cache, and with no location at all the largest
// stays -1 and the cache is empty.
void UniformCache::Create(const GpuProgramParameters& params, int fogColorLocation, int fogParamsLocation)
{
    int largest = std::max(fogColorLocation, fogParamsLocation);
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        if (param.m_RowCount == 1 && param.m_ArraySize <= 1)
            largest = std::max(largest, param.m_Index);
    for (const auto& vector : params.GetBuiltinParams().vec)
        largest = std::max(largest, vector.gpuIndex);
    // All bits set is a NaN pattern, so the first ordinary value for a slot differs from it and is
    // sent, zero included. Zero-filled slots would swallow a first value of zero.
    Slot unset;
    std::memset(&unset, 0xFF, sizeof(unset));
    m_Slots.assign(size_t(largest + 1), unset);
}

// The slots mirror the state of one program, and the GL calls act on the program in use, so that
// program must be current or cache and GL drift apart.
void UniformCache::SetValue(int type, int location, const float values[4], int dim)
{
    if (dim < 1 || dim > 4 || location < 0)
        return;
    // A location past the end of the cache is still sent; it is just not remembered.
    if (location < int(m_Slots.size()))
    {
        Slot& slot = m_Slots[size_t(location)];
        // Compares the bits of the first dim words only, before the conversion to integers below.
        // So 0.0 and -0.0 count as different, and for an int uniform 1.2 followed by 1.7 is sent
        // twice although both become 1.
        if (std::memcmp(slot.words, values, size_t(dim) * 4) == 0)
            return;
        std::memcpy(slot.words, values, size_t(dim) * 4);
    }
    if (type == 0)
    {
        switch (dim)
        {
        case 1: gGL.glUniform1fv(location, 1, values); break;
        case 2: gGL.glUniform2fv(location, 1, values); break;
        case 3: gGL.glUniform3fv(location, 1, values); break;
        default: gGL.glUniform4fv(location, 1, values); break;
        }
        return;
    }
    // Int and bool values arrive as floats and are cut toward zero, so 2.9 is sent as 2. All four
    // floats are read whatever dim is, so the caller's array must hold four.
    const GLint integers[4] = {GLint(values[0]), GLint(values[1]), GLint(values[2]), GLint(values[3])};
    switch (dim)
    {
    case 1: gGL.glUniform1iv(location, 1, integers); break;
    case 2: gGL.glUniform2iv(location, 1, integers); break;
    case 3: gGL.glUniform3iv(location, 1, integers); break;
    default: gGL.glUniform4iv(location, 1, integers); break;
    }
}

void UploadGLSLMatrix4(int location, const float m[16])
{
    gGL.glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

namespace
{
// The next packed value: a vector (16 bytes) or a matrix (count word, then the floats).
const float* NextVector(const uint8_t** cursor)
{
    // Points into the packed buffer without copying, so the value lasts only as long as the buffer
    // does.
    const float* value = reinterpret_cast<const float*>(*cursor);
    *cursor += 16;
    return value;
}

// Moves the cursor past the count word and the floats: a count of 16 advances it by 4 + 64 = 68
// bytes. A negative count advances it by the count word alone and is returned as it is, for the
// caller to reject.
const float* NextMatrix(const uint8_t** cursor, int* count)
{
    int32_t n = 0;
    std::memcpy(&n, *cursor, 4);
    const float* values = reinterpret_cast<const float*>(*cursor + 4);
    *cursor += 4 + 4 * size_t(n < 0 ? 0 : n);
    *count = n;
    return values;
}

// Without packed values only built-ins have a source: the property id carries their tag and index.
const float* BuiltinVector(const BuiltinShaderParamValues* builtins, int id)
{
    // The top two bits of the id must equal the vector tag; the low 30 bits are then the index.
    // Other ids yield null, and the caller leaves that uniform as it was.
    if (!builtins || (uint32_t(id) & 0xC0000000u) != uint32_t(kShaderPropBuiltinVector))
        return nullptr;
    return &builtins->GetVector(int(uint32_t(id) & 0x3FFFFFFFu)).x;
}

const float* BuiltinMatrix(const BuiltinShaderParamValues* builtins, int id)
{
    if (!builtins || (uint32_t(id) & 0xC0000000u) != uint32_t(kShaderPropBuiltinMatrix))
        return nullptr;
    return builtins->GetMatrix(int(uint32_t(id) & 0x3FFFFFFFu)).GetPtr();
}

// Both matrices are column-major, so elements 0-2, 4-6 and 8-10 of the source are kept and the
// fourth row and column fall away.
void UpperLeft3x3(const float* m4, float out[9])
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out[column * 3 + row] = m4[column * 4 + row];
}
} // namespace

void UploadGLSLUniforms(UniformCache& cache, const GpuProgramParameters& params, const BuiltinShaderParamValues* builtins,
                        const uint8_t** packedCursor, ConstantBuffersGLES* constantBuffers)
{
    // Both the cursor and the buffer it points to must be there; otherwise the built-in values are
    // the source.
    const bool packed = packedCursor && *packedCursor;
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.m_RowCount == 1 && param.m_ArraySize <= 1)
        {
            const float* value = packed ? NextVector(packedCursor) : BuiltinVector(builtins, param.m_Name);
            if (value)
                cache.SetValue(param.m_Type, param.m_Index, value, param.m_ColCount);
            continue;
        }
        // Starts at 16 so that a built-in matrix, which brings no count word, passes the size
        // check below.
        int count = 16;
        const float* matrix = packed ? NextMatrix(packedCursor, &count) : BuiltinMatrix(builtins, param.m_Name);
        // A packed matrix of fewer than 16 floats is skipped, but the cursor has already moved
        // past it, so the next value is still read from the right place.
        if (!matrix || count < 16)
            continue;
        // A mat3 also arrives as 16 floats and is packed down to nine, because glUniformMatrix3fv
        // expects its columns without gaps.
        if (param.m_RowCount == 3 && param.m_ColCount == 3)
        {
            float m3[9];
            UpperLeft3x3(matrix, m3);
            gGL.glUniformMatrix3fv(param.m_Index, 1, GL_FALSE, m3);
        }
        else
            gGL.glUniformMatrix4fv(param.m_Index, 1, GL_FALSE, matrix);
    }

    // Values inside uniform blocks: written into the block's copy at their offsets.
    if (!packed)
        return;
    // The block values follow the main list in the same packed buffer, so this loop relies on the
    // one above having consumed exactly its own share.
    const auto& buffers = params.GetConstantBuffers();
    for (const GpuProgramParameters::ConstantBuffer& buffer : buffers)
    {
        // A negative index means there is nowhere to write. The values are still read below, since
        // skipping them would shift the reads for the buffers that follow.
        const int index = constantBuffers ? constantBuffers->FindAndBindCB(buffer.m_Name, buffer.m_BindIndex, buffer.m_Size)
                                          : -1;
        for (const GpuProgramParameters::ValueParameter& param : buffer.m_ValueParams)
        {
            if (param.m_RowCount == 1 && param.m_ArraySize <= 1)
            {
                const float* value = NextVector(packedCursor);
                // Only the components in use are written: a three-component vector takes 4 * 3 =
                // 12 bytes, leaving the next four bytes of the block untouched.
                if (index >= 0)
                    constantBuffers->SetCBConstant(index, param.m_Index, value, 4 * param.m_ColCount);
                continue;
            }
            int count = 0;
            const float* matrix = NextMatrix(packedCursor, &count);
            if (index < 0 || count < 16)
                continue;
            // Source columns are four floats apart and block columns 16 bytes apart, so no
            // repacking is needed. Column 2 goes from float 8 to offset m_Index + 32, and its 12
            // bytes leave the fourth word of the slot alone.
            if (param.m_RowCount == 3 && param.m_ColCount == 3)
            {
                // Block layout keeps each column of a mat3 in a vec4 slot.
                for (int column = 0; column < 3; ++column)
                    constantBuffers->SetCBConstant(index, param.m_Index + 16 * column, matrix + 4 * column, 12);
            }
            else
                constantBuffers->SetCBConstant(index, param.m_Index, matrix, 64);
        }
    }
}
