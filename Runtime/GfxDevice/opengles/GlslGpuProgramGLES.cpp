/*
 * Builds OpenGL ES programs from one text that holds both stages, and applies them for drawing.
 * The constructor has the text split and variant 0 loaded from the binary cache or compiled, then
 * reflects its uniforms into parameters and a uniform cache. GetFogVariant later patches the kept
 * texts and builds one more program per fog mode with variant 0's attribute locations, so variant
 * 0 must exist first. ApplyGpuProgramGLES only chooses among variants already built and uploads a
 * packed buffer. CompileGLSLProgram leaves its GL objects to the caller when it fails, and
 * DeleteVariant frees them.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Hash.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/CapsGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
// Read at the moment a message is written, so it must be set before the program it names is built.
EngineString gShaderName;

struct VertexAttribute
{
    const char* name;
    int location; // -1: never bound
    int target;
    int source;   // source channel, -1 when the channel names none
};

// The target is the location plus 1 in the first three rows and plus 2 from the texture
// coordinates on, because the unused row takes target 4 but no location. The tangent search in
// BindVertexAttributes depends on that offset of 2.
const VertexAttribute kAttributes[] = {
    {"_glesVertex", 0, 1, kShaderChannelVertex},
    {"_glesColor", 1, 2, kShaderChannelColor},
    {"_glesNormal", 2, 3, kShaderChannelNormal},
    {"_gles_unused__", -1, 4, -1},
    {"_glesMultiTexCoord0", 3, 5, kShaderChannelTexCoord0},
    {"_glesMultiTexCoord1", 4, 6, kShaderChannelTexCoord1},
    {"_glesMultiTexCoord2", 5, 7, -1},
    {"_glesMultiTexCoord3", 6, 8, -1},
    {"_glesMultiTexCoord4", 7, 9, -1},
    {"_glesMultiTexCoord5", 8, 10, -1},
    {"_glesMultiTexCoord6", 9, 11, -1},
    {"_glesMultiTexCoord7", 10, 12, -1},
};

const char* ShaderName()
{
    return gShaderName.c_str();
}

// Counts matches that do not overlap. The word must not be empty, or the search would not advance.
int CountOccurrences(const EngineString& text, const char* word)
{
    int count = 0;
    const size_t length = std::strlen(word);
    for (size_t at = text.find(word); at != EngineString::npos; at = text.find(word, at + length))
        ++count;
    return count;
}

void DeleteVariant(uint32_t& program, uint32_t& vertex, uint32_t& fragment)
{
    // The notice goes out while the name still belongs to this program, since GL may give a
    // deleted name to a new one.
    if (program)
        NotifyGLProgramDeleted(program);
    // A shader still attached to a program is only flagged here; GL frees it once the program is
    // gone.
    if (vertex)
        gGL.glDeleteShader(vertex);
    if (fragment)
        gGL.glDeleteShader(fragment);
    if (program)
        gGL.glDeleteProgram(program);
    // Zero marks the variant as not built, which GetFogVariant and the apply path test, and makes
    // a second call do nothing.
    program = vertex = fragment = 0;
}

bool LinkStatus(uint32_t program)
{
    GLint linked = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0;
}

bool ReadWholeFile(const EngineString& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // More than 4 bytes are required because the file starts with a 4-byte format word, and a file
    // of just that word holds no binary. The lower bound also rejects the -1 of a failed ftell;
    // the upper one caps the allocation at 64 MiB.
    bool ok = size > 4 && size < (64 << 20);
    if (ok)
    {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

void FogUniformValues(const GfxFogParams& fog, float out[4])
{
    // The shader code uses exp2, so the density is rescaled to give base e: 1.442695 is 1 / ln 2
    // for exp, and 1.2011224 is its square root for exp2, where the product is squared afterwards.
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = 0.0f;
    out[3] = 0.0f;
    // Linear fog is (end - z) / (end - start), split into a scale and an offset. Start 10 and end
    // 110 give -0.01 and 1.1, so depth 60 yields 0.5. A range near zero skips the division and
    // leaves both at 0.
    const float range = fog.end - fog.start;
    if (fog.mode == kFogLinear && std::fabs(range) > 0.0001f)
    {
        out[2] = -1.0f / range;
        out[3] = fog.end / range;
    }
}
} // namespace

void SetGlslShaderNameForMessages(const char* name)
{
    gShaderName = name ? name : "";
}

// When the opener or its matching "#endif" is absent, the block comes back empty and rest is not
// written, so the caller must handle an untouched rest.
void ExtractShaderBlock(EngineString& block, const EngineString& name, const EngineString& text, EngineString* rest)
{
    block.clear();
    const EngineString opener = "#ifdef " + name;
    const size_t start = text.find(opener);
    if (start == EngineString::npos)
        return;
    const size_t blockStart = start + opener.size();
    size_t position = blockStart;
    int depth = 1;
    size_t endif = EngineString::npos;
    while (depth > 0)
    {
        endif = text.find("#endif", position);
        if (endif == EngineString::npos)
            return;
        // A conditional that opens before the next "#endif" nests one level deeper, and the same
        // "#endif" is then found again to close it. "#if" also matches "#ifdef" and "#ifndef".
        const size_t inner = text.find("#if", position);
        if (inner != EngineString::npos && inner < endif)
        {
            ++depth;
            position = inner + 3;
        }
        else
        {
            --depth;
            position = endif + 1;
        }
    }
    block = text.substr(blockStart, endif - blockStart);
    // The 6 skips "#endif" itself.
    if (rest)
        *rest = text.substr(0, start) + text.substr(endif + 6);
}

// The precision line follows the leading directives because "#version" has to stay ahead of it.
// For "#version 300 es\nvoid main()" the head is the first 16 characters.
EngineString InsertFragmentPrecision(const EngineString& fragmentText, bool highp)
{
    size_t head = 0;
    for (;;)
    {
        size_t position = head;
        while (position < fragmentText.size() && std::strchr(" \t\r\n\v\f", fragmentText[position]))
            ++position;
        if (position >= fragmentText.size() || fragmentText[position] != '#')
        {
            // Leading white space belongs to the head only when a directive follows it.
            break;
        }
        const size_t end = fragmentText.find('\n', position);
        head = end == EngineString::npos ? fragmentText.size() : end + 1;
    }
    EngineString result = fragmentText.substr(0, head);
    result += highp ? "precision highp float;\n" : "precision mediump float;\n";
    result += fragmentText.substr(head);
    return result;
}

EngineString GetProgramCacheFileName(const EngineString& vertexText, const EngineString& fragmentText)
{
    // The zero byte between the texts keeps pairs such as "ab" + "c" and "a" + "bc" apart.
    const EngineString both = vertexText + '\0' + fragmentText;
    const uint64_t a = MurmurHash64A(both.data(), int(both.size()), 0x5a616e74685f4131ULL);
    const uint64_t b = MurmurHash64A(both.data(), int(both.size()), 0x9e3779b97f4a7c15ULL ^ both.size());
    char name[40];
    // One letter and twice 16 hexadecimal digits make 33 characters, plus the terminator, within
    // the 40.
    std::snprintf(name, sizeof(name), "p%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return name;
}

bool CompileGLSLShader(uint32_t shader, int kind, const char* text)
{
    // Null lengths tell GL that the text is zero-terminated.
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    GLint compiled = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        LogGLSLError(shader, kind, text);
    return compiled != 0;
}

void LogGLSLError(uint32_t object, int kind, const char* text)
{
    if (kind > 2)
        return;
    char log[4096];
    GLsizei length = 0;
    log[0] = '\0';
    if (kind == 2)
        gGL.glGetProgramInfoLog(object, sizeof(log), &length, log);
    else
        gGL.glGetShaderInfoLog(object, sizeof(log), &length, log);
    // With an empty log nothing is reported, even if the compile failed.
    if (length <= 0 || !log[0])
        return;
    EngineString message;
    // Shaders come with their source, which is printed ahead of the log; program logs pass null
    // and get the log alone.
    if (text)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "-------- %s\n", ShaderName());
        message += line;
        std::snprintf(line, sizeof(line), "-------- failed compiling %s:\n", kind == 0 ? "vertex program" : "fragment shader");
        message += line;
        message += text;
        if (!message.empty() && message.back() != '\n')
            message += '\n';
    }
    message += "-------- GLSL error: ";
    message += log;
    message += "\n\n";
    ZANTH_LOG_ERROR("%s", message.c_str());
}

bool BindVertexAttributes(const EngineString& vertexText, ChannelBindings& channels, uint32_t program)
{
    bool locationUsed[16] = {};
    for (const VertexAttribute& attribute : kAttributes)
    {
        // A plain substring test: any mention of the name in the text counts as use.
        if (attribute.location < 0 || vertexText.find(attribute.name) == EngineString::npos)
            continue;
        if (attribute.location >= gGraphicsCaps.gles.maxAttributes)
        {
            ZANTH_LOG_ERROR("Shader uses too many vertex attributes for this platform");
            return false;
        }
        // A bound location takes effect at the next link, so this has to run before glLinkProgram.
        gGL.glBindAttribLocation(program, GLuint(attribute.location), attribute.name);
        locationUsed[attribute.location] = true;
        // Rows without a source still get their location, but no channel is tied to their target.
        if (attribute.source >= 0)
            channels.Bind(unsigned(attribute.source), attribute.target);
    }
    if (CountOccurrences(vertexText, "TANGENT") >= 2)
    {
        // The first free input from 7 on whose location no attribute of this text holds: a text that
        // reads the third texture-coordinate set keeps location 5 to itself.
        for (int target = 7; target <= 11; ++target)
        {
            // The inverse of the table's offset: target 7 is location 5. If the text reads
            // _glesMultiTexCoord2, location 5 is taken and the tangent moves on to target 8 at
            // location 6.
            const int location = target - 2;
            if (channels.GetSourceForTarget(target) != 0xFF || locationUsed[location])
                continue;
            if (location >= gGraphicsCaps.gles.maxAttributes)
            {
                ZANTH_LOG_ERROR("Shader uses too many vertex attributes for this platform");
                return false;
            }
            channels.Bind(kShaderChannelTangent, target);
            gGL.glBindAttribLocation(program, GLuint(location), "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Gives a fog variant the locations of the program it derives from, so that the channel bindings
// recorded for variant 0 also fit it. The source program must already be linked, since its active
// attributes are queried.
void CopyAttributeBindings(uint32_t toProgram, uint32_t fromProgram)
{
    GLint count = 0;
    gGL.glGetProgramiv(fromProgram, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveAttrib(fromProgram, GLuint(i), sizeof(name), &length, &size, &type, name);
        const GLint location = gGL.glGetAttribLocation(fromProgram, name);
        // Built-in inputs report -1 and cannot be bound.
        if (location >= 0)
            gGL.glBindAttribLocation(toProgram, GLuint(location), name);
    }
}

namespace
{
// The vertex attributes' locations: the fogless variant's for a fog variant, else bound from the text.
bool PrepareAttributes(uint32_t glProgram, int fogIndex, uint32_t foglessProgram, const EngineString& vertexText,
                       ChannelBindings* channels)
{
    if (fogIndex != 0)
    {
        CopyAttributeBindings(glProgram, foglessProgram);
        return true;
    }
    // Without a caller's bindings the channels go to a throwaway object, while the GL locations
    // are still set.
    ChannelBindings scratch;
    return BindVertexAttributes(vertexText, channels ? *channels : scratch, glProgram);
}

// Compiles the fragment shader; PowerVR drivers whose cube LOD extension is broken get it again with
// the core names.
bool CompileFragmentShader(uint32_t fragment, const EngineString& fragmentText)
{
    EngineString fragmentSource = InsertFragmentPrecision(fragmentText, gGraphicsCaps.gles.useHighpFragment);
    if (CompileGLSLShader(fragment, 1, fragmentSource.c_str()))
        return true;
    const bool lod = fragmentSource.find("textureCubeLodEXT") != EngineString::npos ||
                     fragmentSource.find("textureCubeGradEXT") != EngineString::npos;
    // A second attempt is made only if the driver has the known problem and the text uses one of
    // the two functions; otherwise the first failure stands.
    if (!gGraphicsCaps.gles.buggyTextureCubeLod || !lod)
        return false;
    PrintConsole("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
    PrintConsole("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
    PrintConsole("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a "
                 "workaround.\n");
    // Both replacements keep the text's length: "LodEXT" becomes "Lod" and three spaces, "GradEXT"
    // becomes "GradARB". Advancing by 11 passes the word "textureCube".
    for (size_t at = fragmentSource.find("textureCube"); at != EngineString::npos;
         at = fragmentSource.find("textureCube", at + 11))
    {
        if (fragmentSource.compare(at + 11, 6, "LodEXT") == 0)
            fragmentSource.replace(at + 14, 3, "   ");
        else if (fragmentSource.compare(at + 11, 7, "GradEXT") == 0)
            fragmentSource.replace(at + 15, 3, "ARB");
    }
    return CompileGLSLShader(fragment, 1, fragmentSource.c_str());
}

// The linked program's binary into the cache: its format word, then the binary.
void StoreProgramBinary(uint32_t glProgram, const EngineString& cachePath)
{
    GLint length = 0;
    gGL.glGetProgramiv(glProgram, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    // The 4 extra bytes hold the format word, which glProgramBinary needs again when the file is
    // loaded.
    std::vector<uint8_t> bytes(size_t(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    gGL.glGetProgramBinary(glProgram, length, &written, &format, bytes.data() + 4);
    const uint32_t formatWord = format;
    std::memcpy(bytes.data(), &formatWord, 4);
    if (FILE* file = std::fopen(cachePath.c_str(), "wb"))
    {
        // Only the bytes the driver reported as written are stored. If it wrote none, the file has
        // 4 bytes and ReadWholeFile turns it down next time.
        std::fwrite(bytes.data(), 1, size_t(written) + 4, file);
        std::fclose(file);
    }
}
} // namespace

// The caller must have created the GL program in m_Programs[fogIndex]. On failure the program and
// any shaders made so far stay in the members for the caller to delete.
bool CompileGLSLProgram(GlslGpuProgramGLES& program, int fogIndex, const EngineString& vertexText,
                        const EngineString& fragmentText, ChannelBindings* channels)
{
    FrameCostScope cost(FrameCost::kProgramBuild);
    uint32_t& glProgram = program.m_Programs[fogIndex];
    auto prepareAttributes = [&]() { return PrepareAttributes(glProgram, fogIndex, program.m_Programs[0], vertexText, channels); };

    const bool cache = gGraphicsCaps.gles.hasProgramBinaryCache && *GetProgramBinaryCacheFolder();
    // The folder and the name are joined as they are, so the folder string has to end with its own
    // separator.
    const EngineString cachePath =
        cache ? EngineString(GetProgramBinaryCacheFolder()) + GetProgramCacheFileName(vertexText, fragmentText) : "";
    if (cache)
    {
        std::vector<uint8_t> bytes;
        // Attributes are prepared on this path too, because that is what fills the caller's
        // channel bindings for variant 0.
        if (ReadWholeFile(cachePath, bytes) && prepareAttributes())
        {
            uint32_t format = 0;
            std::memcpy(&format, bytes.data(), 4);
            gGL.glProgramBinary(glProgram, format, bytes.data() + 4, GLsizei(bytes.size() - 4));
            // A driver may refuse a stored binary, for instance after an update. The code then
            // falls through to a normal build, which writes the file anew.
            if (LinkStatus(glProgram))
                return true;
        }
    }

    // Without vertex texture units a text that samples in the vertex stage is given up before any
    // shader object is created.
    if (gGraphicsCaps.gles.maxVertexTextureUnits == 0 &&
        (vertexText.find("texture2D") != EngineString::npos || vertexText.find("tex2D") != EngineString::npos))
    {
        PrintConsole("GLES20: %s:\n", ShaderName());
        PrintConsole("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }

    // A reference to the member, so the new shader is recorded at once and DeleteVariant finds it
    // whichever later step fails.
    uint32_t& vertex = program.m_VertexShaders[fogIndex];
    vertex = gGL.glCreateShader(GL_VERTEX_SHADER);
    if (!prepareAttributes())
        return false;
    if (!CompileGLSLShader(vertex, 0, vertexText.c_str()))
        return false;

    uint32_t& fragment = program.m_FragmentShaders[fogIndex];
    fragment = gGL.glCreateShader(GL_FRAGMENT_SHADER);
    if (!CompileFragmentShader(fragment, fragmentText))
        return false;

    gGL.glAttachShader(glProgram, vertex);
    gGL.glAttachShader(glProgram, fragment);
    gGL.glLinkProgram(glProgram);
    if (!LinkStatus(glProgram))
    {
        LogGLSLError(glProgram, 2, nullptr);
        return false;
    }
    // Stored only after a successful link, so a failed program does not enter the cache.
    if (cache)
        StoreProgramBinary(glProgram, cachePath);
    return true;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const EngineString& text, CreateGpuProgramOutput& output)
{
    output.m_Flags = 1;
    m_ImplType = kGpuProgramGLSLES;
    // An empty text ends here, before the program is marked as not supported.
    if (text.empty())
        return;
    // Set up front and cleared on the last line, so each early return below leaves the program
    // marked as not supported.
    m_NotSupported = true;
    ChannelBindings& channels = output.CreateChannels();
    if (!CreateFromText(text, channels))
    {
        PrintConsole("Warning: Creation of shader '%s' failed.\n", ShaderName());
        return;
    }
    GpuProgramParameters& params = output.CreateParams();
    // glUniform calls act on the current program, so the program is made current before its
    // uniforms and samplers are set up.
    gGL.glUseProgram(m_Programs[0]);
    ReflectGLSLUniforms(m_Programs[0], params, output.m_PropertyUsage, true);
    params.MakeReady();
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        GetRealGfxDevice().SetConstantBufferInfo(buffer.m_Name, buffer.m_Size);
    // Variant 0 has no fog uniforms, hence -1 for both locations.
    m_Caches[0].Create(params, -1, -1);
    // Too many textures only mark the program as unsupported; its GL objects stay until the
    // destructor.
    if (int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     ShaderName());
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (int i = 0; i < kFogVariantCount; ++i)
    {
        DeleteVariant(m_Programs[i], m_VertexShaders[i], m_FragmentShaders[i]);
        m_Caches[i].Destroy();
    }
}

bool GlslGpuProgramGLES::CreateFromText(const EngineString& text, ChannelBindings& channels)
{
    // Created first, because CompileGLSLProgram binds attributes and links into an existing
    // program object.
    m_Programs[0] = gGL.glCreateProgram();
    EngineString vertexBlock, fragmentBlock, rest, remainder;
    ExtractShaderBlock(vertexBlock, "VERTEX", text, &rest);
    ExtractShaderBlock(fragmentBlock, "FRAGMENT", rest, &remainder);
    // Without a fragment block the call above did not write remainder, so the text left after the
    // vertex block is taken.
    if (fragmentBlock.empty())
        remainder = rest;
    // What lies outside both blocks is shared and goes in front of each stage. "S" with blocks "V"
    // and "F" gives "SV" and "SF".
    const EngineString vertexText = remainder + vertexBlock;
    const EngineString fragmentText = remainder + fragmentBlock;
    if (!CompileGLSLProgram(*this, 0, vertexText, fragmentText, &channels))
    {
        LogGLSLError(m_Programs[0], 2, nullptr);
        DeleteVariant(m_Programs[0], m_VertexShaders[0], m_FragmentShaders[0]);
        return false;
    }
    // Kept for GetFogVariant, which patches copies of them. They are set only on success, so an
    // empty vertex text also means that there is nothing to patch.
    m_VertexText = vertexText;
    m_SourceCode = fragmentText;
    return true;
}

int GlslGpuProgramGLES::GetFogVariant(int fogMode, GpuProgramParameters& params, GpuProgramPropertyUsage* usage)
{
    if (fogMode <= 0 || fogMode >= kFogVariantCount)
        return 0;
    if (m_Programs[fogMode])
        return fogMode;
    // A failure is remembered, so a text that cannot be patched or compiled is not tried again on
    // each request.
    if (m_FogFailed[fogMode] || !m_Programs[0] || m_VertexText.empty())
        return 0;

    EngineString vertex = m_VertexText;
    EngineString fragment = m_SourceCode;
    // The colour form needs two varyings; with less room the factor form is used, which adds one.
    const bool colorForm = HasRoomForFogVaryings(vertex, gGraphicsCaps.gles.maxVaryings);
    if (!PatchGLSLFog(vertex, fragment, fogMode, colorForm))
    {
        PrintConsole("failed to patch fog code into shader\n");
        m_FogFailed[fogMode] = true;
        return 0;
    }
    m_Programs[fogMode] = gGL.glCreateProgram();
    // Null channels: the bindings recorded for variant 0 apply, since this variant copies its
    // attribute locations.
    if (!CompileGLSLProgram(*this, fogMode, vertex, fragment, nullptr))
    {
        DeleteVariant(m_Programs[fogMode], m_VertexShaders[fogMode], m_FragmentShaders[fogMode]);
        m_FogFailed[fogMode] = true;
        return 0;
    }
    uint32_t previous = 0;
    GLint bound = 0;
    // The variant is made current by a direct GL call, so the program that was bound is saved here
    // and put back below.
    gGL.glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    previous = uint32_t(bound);
    gGL.glUseProgram(m_Programs[fogMode]);
    // A fresh parameter set gets its own samplers; one that has them already keeps their units.
    const bool registerSamplers = params.GetTextureParams().empty();
    ReflectGLSLUniforms(m_Programs[fogMode], params, usage, registerSamplers);
    // Sampler values belong to each program object, so the new variant must be told the units that
    // the parameters already assign.
    if (!registerSamplers)
        for (const auto& texture : params.GetTextureParams())
        {
            const char* name = FastPropertyName::GetName(texture.m_Name);
            const GLint location = name ? gGL.glGetUniformLocation(m_Programs[fogMode], name) : -1;
            if (location >= 0)
                gGL.glUniform1i(location, texture.m_Index);
        }
    // Uniform locations differ from program to program, so they are kept per variant. GL gives -1
    // for a uniform the linked program does not use.
    m_FogParamsLocations[fogMode] = gGL.glGetUniformLocation(m_Programs[fogMode], "_zanth_FogParams");
    m_FogColorLocations[fogMode] = gGL.glGetUniformLocation(m_Programs[fogMode], "_zanth_FogColor");
    gGL.glUseProgram(previous);
    params.MakeReady();
    // Created after MakeReady, in the same order as in the constructor.
    m_Caches[fogMode].Create(params, m_FogColorLocations[fogMode], m_FogParamsLocations[fogMode]);
    return fogMode;
}

bool GlslGpuProgramGLES::ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer,
                                             const GlslApplyContext& context)
{
    if (!m_Programs[0])
        return false;
    // No fog in the context means variant 0, as does a variant that has not been built. Nothing is
    // compiled here; GetFogVariant has to be called beforehand.
    int fogMode = context.fog ? int(context.fog->mode) : 0;
    if (fogMode < 0 || fogMode >= kFogVariantCount || !m_Programs[fogMode])
        fogMode = 0;
    UseGLProgram(*context.currentProgram, m_Programs[fogMode]);
    const uint8_t* cursor = buffer;
    // The upload receives the cursor's address and moves it past the values, so the texture
    // records must follow them in the buffer, in the order of the texture parameters.
    UploadGLSLUniforms(m_Caches[fogMode], params, nullptr, &cursor, context.constantBuffers);
    if (cursor)
        for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
        {
            TexEnvData binding;
            // Copied out because the packed buffer need not be aligned for TexEnvData.
            std::memcpy(&binding, cursor, sizeof(binding));
            cursor += sizeof(binding);
            ApplyTextureBinding(texture.m_Index, texture.m_SamplerIndex, binding);
        }
    // A mode above 0 can only come from context.fog, so the pointer is not null here. The fog
    // uniforms take their values from the context, not from the packed buffer.
    if (fogMode > 0)
    {
        float fogValues[4];
        FogUniformValues(*context.fog, fogValues);
        m_Caches[fogMode].SetValue(0, m_FogColorLocations[fogMode], context.fog->color, 4);
        m_Caches[fogMode].SetValue(0, m_FogParamsLocations[fogMode], fogValues, 4);
    }
    return true;
}

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    static uint32_t current = 0;
    // Null fog selects variant 0.
    GlslApplyContext context{&current, nullptr, nullptr};
    ApplyGpuProgramGLES(params, buffer, context);
}

// The caller gets a new object even when the build failed; failure shows in the program's
// not-supported mark, not in a null result.
GpuProgram* CreateGlslGpuProgramGLES(const EngineString& text, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgramGLES(text, output);
}
