/*
 * Turns program texts into Metal functions and feeds them their constants and textures.
 * CreateGpuProgramMetal compiles a text through SetSource, then ReflectProgram scans the same
 * source with regular expressions to record byte offsets, texture units and vertex inputs.
 * ApplyGpuProgram later walks a packed buffer in the order of those parameters, values first and
 * textures after, so writer and reader must agree on each entry's size. Fog variants are compiled
 * on request from a patched copy of the kept text, and the plain function in slot 0 stands in when
 * that fails.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalGlobals.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// Works on the first match at or after from. A missing anchor leaves the text untouched by this
// call, but edits made by earlier calls stay, which is why fog patching runs on a copy.
bool InsertBefore(std::string& text, const char* anchor, const std::string& insert, size_t from = 0)
{
    const size_t at = text.find(anchor, from);
    if (at == std::string::npos)
        return false;
    text.insert(at, insert);
    return true;
}

bool AddMetalFogVarMember(std::string& text, const char* structHead)
{
    const size_t head = text.find(structHead);
    if (head == std::string::npos)
        return false;
    // The search starts at the structure's head, so the member lands before that structure's own
    // closing brace and not before an earlier one's.
    return InsertBefore(text, "};", "  half fogVar;\n", head);
}

// --- Reading a translated text's interface: the uniform members, textures and vertex inputs ---

struct MemberType
{
    const char* name;
    int type;   // 0 float, 1 int, 2 bool, 3 half, 4 short
    int rows, cols;
    int size, align;
};
// Sizes and alignments follow Metal's layout rules, where a three-component vector takes the room
// of four: a float declared after a float3 at offset 0 goes to 16, not 12. ReflectProgram takes an
// entry with one row as a vector and the rest as matrices.
const MemberType kMemberTypes[] = {
    {"float", 0, 1, 1, 4, 4},      {"float2", 0, 1, 2, 8, 8},      {"float3", 0, 1, 3, 16, 16},
    {"float4", 0, 1, 4, 16, 16},   {"half", 3, 1, 1, 2, 2},        {"half2", 3, 1, 2, 4, 4},
    {"half3", 3, 1, 3, 8, 8},      {"half4", 3, 1, 4, 8, 8},       {"int", 1, 1, 1, 4, 4},
    {"int2", 1, 1, 2, 8, 8},       {"int3", 1, 1, 3, 16, 16},      {"int4", 1, 1, 4, 16, 16},
    {"bool", 2, 1, 1, 1, 1},       {"bool4", 2, 1, 4, 4, 4},       {"short", 4, 1, 1, 2, 2},
    {"float4x4", 0, 4, 4, 64, 16}, {"float3x3", 0, 3, 3, 48, 16},  {"half4x4", 3, 4, 4, 32, 8},
};

// A binding index of the text: -1 (logged) past the largest the device binds, however many digits.
int BindingIndex(const std::string& digits, int limit, const char* what)
{
    // Three digits give at most 999, so atoi cannot overflow here; longer strings go straight to
    // the log.
    if (digits.size() <= 3)
    {
        const int value = std::atoi(digits.c_str());
        if (value < limit)
            return value;
    }
    PrintConsole("Metal: ignoring %s %s of a program (at most %d)\n", what, digits.c_str(), limit - 1);
    return -1;
}

// Expects the source without its nine-character head. Each stage gets value and texture
// parameters, and only stage 1 goes on to channel bindings.
void ReflectProgram(const std::string& source, int stage, CreateGpuProgramOutput& output)
{
    GpuProgramParameters& params = output.CreateParams();
    const size_t head = source.find("struct xlatMtlShaderUniform {");
    if (head != std::string::npos)
    {
        const size_t end = source.find("};", head);
        const std::string body = source.substr(head, end == std::string::npos ? std::string::npos : end - head);
        const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 0, 0);
        static const std::regex member(R"(\b(\w+)\s+(\w+)\s*;)");
        int offset = 0;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it)
        {
            const std::string type = (*it)[1], name = (*it)[2];
            for (const MemberType& t : kMemberTypes)
                if (type == t.name)
                {
                    // Rounds up to the member's alignment: after a lone float the offset is 4, so
                    // a float3 moves to (4 + 15) / 16 * 16 = 16 and the next member starts from
                    // 32. These offsets must equal the ones the Metal compiler picks, since values
                    // are later written at them blindly.
                    offset = (offset + t.align - 1) / t.align * t.align;
                    if (t.rows == 1)
                        params.AddVectorParam(offset, t.type, t.cols, name.c_str(), cb, output.m_PropertyUsage);
                    else
                        params.AddMatrixParam(offset, t.type, name.c_str(), t.rows, t.cols, cb, output.m_PropertyUsage);
                    offset += t.size;
                    break;
                }
        }
        // The size is known only after the last member, so it is filled in afterwards, rounded up
        // to a multiple of 16: members ending at byte 18 give a buffer of 32.
        const_cast<GpuProgramParameters::ConstantBuffer&>(params.GetConstantBuffers()[size_t(cb)]).m_Size =
            (offset + 15) / 16 * 16;
    }
    static const std::regex texture(R"((texture2d|texturecube|texture3d)<\w+>\s+(\w+)\s*\[\[texture\((\d+)\)\]\])");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), texture); it != std::sregex_iterator(); ++it)
    {
        const std::string kind = (*it)[1];
        const TextureDimension dim = kind == "texturecube" ? kTexDimCUBE : kind == "texture3d" ? kTexDim3D : kTexDim2D;
        const int unit = BindingIndex((*it)[3], 32, "texture");
        if (unit < 0)
            continue;
        // The same number serves as texture index and sampler index.
        params.AddTextureParam(unit, unit, std::string((*it)[2]).c_str(), dim, output.m_PropertyUsage);
    }
    params.MakeReady();
    if (stage != 1)
        return;
    // Vertex inputs by name; the generic targets 13 + attribute.
    ChannelBindings& channels = output.CreateChannels();
    // A name's position in kSources is the channel number passed to Bind, so the order of that
    // table matters. Attribute 3 becomes target 16, and the limit of 16 attributes keeps targets
    // within 13 to 28. Inputs with other names stay unbound.
    static const std::regex input(R"((\w+)\s*\[\[attribute\((\d+)\)\]\])");
    static const char* const kSources[] = {"_glesVertex", "_glesNormal", "_glesColor", "_glesMultiTexCoord0",
                                           "_glesMultiTexCoord1", "_glesTANGENT"};
    for (auto it = std::sregex_iterator(source.begin(), source.end(), input); it != std::sregex_iterator(); ++it)
        for (unsigned s = 0; s < 6; ++s)
            if ((*it)[1] == kSources[s])
            {
                const int attribute = BindingIndex((*it)[2], 16, "vertex attribute");
                if (attribute >= 0)
                    channels.Bind(s, 13 + attribute);
            }
}
} // namespace

// The stage given here is final only for generated programs; SetSource replaces it with the one
// read from the text.
GpuProgramMetal::GpuProgramMetal(int stage) : m_Stage(stage)
{
    m_ImplType = stage == 1 ? 1 : 2;
    m_Extra = 3;
}

GpuProgramMetal::~GpuProgramMetal() = default;

void GpuProgramMetal::SetSource(const EngineString& text)
{
    m_Text = text;
    // Any head other than "metal_vs" counts as stage 2.
    m_Stage = std::strncmp(text.c_str(), "metal_vs", 8) == 0 ? 1 : 2;
    m_ImplType = m_Stage;
    // Drops the eight-letter head and the character after it. m_Text keeps them, so
    // BuildFogVariant has to cut the same nine characters before compiling.
    const std::string source = text.size() > 9 ? std::string(text.c_str() + 9) : std::string();
    if (!LoadFunction(source, "xlatMtlMain", 0))
        m_NotSupported = true;
}

// The slot indexes m_Functions and must be 0 to 3: 0 holds the plain function, 1 to 3 the variant
// of that fog mode.
bool GpuProgramMetal::LoadFunction(const std::string& source, const char* entry, int slot)
{
    MTLRef<MTLLibrary> library = CompileMetalLibrary(source);
    return library && GetEntryPoint(library, entry, slot);
}

// The library must not be null; both callers test it first. On failure the slot is left null.
bool GpuProgramMetal::GetEntryPoint(const MTLRef<MTLLibrary>& library, const char* entry, int slot)
{
    m_Functions[slot] = library->newFunctionWithName(MetalString(entry));
    if (!m_Functions[slot])
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", entry);
    return m_Functions[slot] != nullptr;
}

MTLRef<MTLFunction> GpuProgramMetal::GetFunctionForFog(int fogMode)
{
    if (fogMode < 1 || fogMode > 3)
        return m_Functions[0];
    if (m_Functions[fogMode])
        return m_Functions[fogMode];
    // One bit per mode remembers a failed build, so a program that cannot be patched is not
    // recompiled on each request. A failure of mode 2 sets bit value 4 and leaves modes 1 and 3
    // free to be tried.
    if (m_FogFailures & (1u << fogMode))
        return m_Functions[0];
    return BuildFogVariant(fogMode);
}

// Generated programs never store a text, so their patch fails at the first anchor and they keep
// slot 0. The fragment patch is the same for each mode, yet its result is compiled into a slot per
// mode, which keeps the lookup alike for both stages.
MTLRef<MTLFunction> GpuProgramMetal::BuildFogVariant(int fogMode)
{
    std::string copy = m_Text.c_str();
    const bool patched = m_Stage == 1 ? PatchMetalVertexShaderFog(copy, fogMode) : PatchMetalFragmentShaderFog(copy);
    if (patched && copy.size() > 9 && LoadFunction(copy.substr(9), "xlatMtlMain", fogMode))
        return m_Functions[fogMode];
    m_FogFailures |= 1u << fogMode;
    return m_Functions[0];
}

// The buffer holds the values of the first constant buffer, then one TexEnvData per texture
// parameter. The cursor must pass over all the values, written or not, or the texture records
// would be read from the wrong place.
void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    GfxDeviceMetal& device = static_cast<GfxDeviceMetal&>(GetRealGfxDevice());
    const uint8_t* cursor = buffer;
    if (uint8_t* section = device.GetConstantSection(ShaderType(m_Stage)))
        WriteMetalProgramValues(params, section, &cursor);
    else if (!params.GetConstantBuffers().empty())
    {
        // No block reserved: step over the values all the same.
        for (const auto& p : params.GetConstantBuffers()[0].m_ValueParams)
        {
            int32_t stored = 0;
            if (p.m_RowCount != 1)
                std::memcpy(&stored, cursor, 4);
            // Must match the steps in WriteMetalProgramValues: a vector takes 16 bytes whatever
            // its column count, a matrix a 4-byte count plus that many floats, so 68 bytes for 16.
            // A negative count is taken as zero.
            cursor += p.m_RowCount == 1 ? 16 : 4 + 4 * size_t(std::max(0, stored));
        }
    }
    for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
    {
        TexEnvData binding;
        // Copied out with memcpy because the cursor need not be aligned for the structure.
        std::memcpy(&binding, cursor, sizeof(binding));
        cursor += sizeof(binding);
        const TextureDimension dim = TextureDimension(binding.flags & kTexEnvFlagDimensionMask);
        device.SetTexture(ShaderType(m_Stage), texture.m_Index, texture.m_SamplerIndex,
                          TextureID(uint32_t(binding.textureID)), dim, m_Stage == 2 ? binding.mipBias : 0.0f);
        if (m_Stage == 2 && texture.m_Index <= 7)
        {
            // The generation mode is a signed 4-bit field.
            int texGen = (binding.flags >> kTexEnvFlagTexGenShift) & 0xF;
            // Extends the sign by hand: a field of 0xF becomes 15 - 16 = -1, while 0x7 stays 7.
            if (texGen & 0x8)
                texGen -= 16;
            device.SetTextureTransform(texture.m_Index, dim, texGen, (binding.flags & kTexEnvFlagIdentityMatrix) != 0,
                                       binding.matrix);
        }
    }
}

// The stage 2 passed to the constructor is provisional. Reflection runs even if the compile
// failed, so the output is filled for unsupported programs too; it is skipped for a text with
// nothing after the head.
GpuProgramMetal* CreateGpuProgramMetal(const EngineString& text, CreateGpuProgramOutput* output)
{
    GpuProgramMetal* program = new GpuProgramMetal(2);
    program->SetSource(text);
    if (output && text.size() > 9)
        ReflectProgram(text.c_str() + 9, program->GetStage(), *output);
    return program;
}

GpuProgramMetal* CreateGpuProgramMetalFromSource(int stage, const std::string& source, const char* entry)
{
    // SetSource is bypassed, so stage and entry name come from the caller and no parameters are
    // reflected.
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    if (program->LoadFunction(source, entry, 0))
        return program;
    delete program;
    return nullptr;
}

GpuProgramMetal* CreateGpuProgramMetalFromLibrary(int stage, const MTLRef<MTLLibrary>& library, const char* entry)
{
    if (!library)
        return nullptr;
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    if (program->GetEntryPoint(library, entry, 0))
        return program;
    delete program;
    return nullptr;
}

MTLRef<MTLLibrary> CompileMetalLibrary(const std::string& source)
{
    MetalGlobals& globals = GetMetalGlobals();
    if (!globals.device)
        return nullptr;
    MTLRef<NSError> error;
    MTLRef<MTLLibrary> library = globals.device->newLibraryWithSource(MetalString(source.c_str()), nullptr, &error);
    // An error object does not mean failure, as warnings arrive the same way; callers must judge
    // by the returned library.
    if (error)
    {
        MTLRef<NSString> description = error->localizedDescription();
        MTLRef<NSString> reason = error->localizedFailureReason();
        PrintConsole("%s\n%s\n\n", description ? description->UTF8String() : "<unknown>",
                     reason ? reason->UTF8String() : "");
        PrintConsoleLines(source.c_str(), -1);
    }
    return library;
}

// Each step looks for text the translator emits, and the first one missing ends the patch with the
// text partly edited. A program without the uniform argument therefore gets no fog variant.
bool PatchMetalVertexShaderFog(std::string& text, int fogMode)
{
    if (!InsertBefore(text, "vertex xlatMtlShaderOutput", "struct metalFogStruct { float4 fogParams; };\n"))
        return false;
    char binding[96];
    // Goes in front of an existing argument, hence the trailing comma. The shader reads its fog
    // values from buffer 6, so the draw code must bind them at that index.
    std::snprintf(binding, sizeof(binding), "constant metalFogStruct& _mtl_fog [[buffer(%d)]], ", 6);
    if (!InsertBefore(text, "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]", binding))
        return false;
    if (!AddMetalFogVarMember(text, "struct xlatMtlShaderOutput {"))
        return false;
    if (text.find("float4 gl_Position [[position]]") == std::string::npos)
        return false;
    const char* line = "";
    // A fogVar of 1 means no fog and 0 full fog. With depth d, mode 1 is linear: z = -0.1, w = 1.5
    // and d = 10 give 0.5. Mode 2 is exponential: y * d = 1 gives 0.5. Mode 3 squares the product
    // first: x * d = 2 gives 2^-4 = 0.0625.
    if (fogMode == 1)
        line = "  _mtl_o.fogVar = saturate (_mtl_fog.fogParams.z * _mtl_o.gl_Position.z + _mtl_fog.fogParams.w);\n";
    else if (fogMode == 2)
        line = "  float _patchFog = _mtl_fog.fogParams.y * _mtl_o.gl_Position.z;\n"
               "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
    else if (fogMode == 3)
        line = "  float _patchFog = _mtl_fog.fogParams.x * _mtl_o.gl_Position.z;\n"
               "  _patchFog = _patchFog * _patchFog;\n  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
    // The lines must come after gl_Position is computed, so they go right before the first return
    // of the output.
    return InsertBefore(text, "return _mtl_o;", line);
}

bool PatchMetalFragmentShaderFog(std::string& text)
{
    if (!InsertBefore(text, "fragment xlatMtlShaderOutput", "struct metalFogStruct { half4 fogColor; };\n"))
        return false;
    char binding[96];
    std::snprintf(binding, sizeof(binding), "constant metalFogStruct& _mtl_fog [[buffer(%d)]], ", 1);
    if (!InsertBefore(text, "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]", binding))
        return false;
    // The member needs the same name and type as in the vertex output, because Metal matches the
    // two by name; the shared helper guarantees that.
    if (!AddMetalFogVarMember(text, "struct xlatMtlShaderInput {"))
        return false;
    if (text.find("half4 _glesFragData_0 [[color(0)]]") == std::string::npos)
        return false;
    // Blends from the fog colour at 0 to the shaded colour at 1, on rgb only, so alpha keeps its
    // value.
    return InsertBefore(text, "return _mtl_o;",
                        "  _mtl_o._glesFragData_0.rgb = mix (_mtl_fog.fogColor.rgb, _mtl_o._glesFragData_0.rgb, "
                        "_mtl_i.fogVar);\n");
}

// Elements are packed at the width of their type: 1 byte for bool, 2 for half and short, 4 for the
// rest. The offset is in bytes.
void WriteMetalConstant(uint8_t* destination, int type, int offset, int count, const float* values)
{
    uint8_t* out = destination + offset;
    for (int i = 0; i < count; ++i)
        switch (type)
        {
        case 0: std::memcpy(out + 4 * i, &values[i], 4); break;
        case 2: out[i] = values[i] != 0.0f ? 1 : 0; break;
        case 3:
        {
            const uint16_t h = FloatToHalf(values[i]);
            std::memcpy(out + 2 * i, &h, 2);
            break;
        }
        case 4:
        {
            const int16_t s = int16_t(values[i]);
            std::memcpy(out + 2 * i, &s, 2);
            break;
        }
        default:
        {
            // The cast cuts toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
            const int32_t v = int32_t(values[i]);
            std::memcpy(out + 4 * i, &v, 4);
            break;
        }
        }
}

void WriteMetalProgramValues(const GpuProgramParameters& params, uint8_t* destination, const uint8_t** cursor)
{
    if (params.GetConstantBuffers().empty() || params.GetConstantBuffers()[0].m_ValueParams.empty())
        return;
    const BuiltinShaderParamValues& builtins = GetRealGfxDevice().GetBuiltinParamValues();
    for (const GpuProgramParameters::ValueParameter& p : params.GetConstantBuffers()[0].m_ValueParams)
    {
        const int count = p.m_RowCount == 1 ? p.m_ColCount : 16;
        const float* values;
        float local[16];
        if (cursor)
        {
            if (p.m_RowCount == 1)
            {
                // Four floats are always stored, but only m_ColCount of them are written out: a
                // float2 reads 16 bytes and writes 8.
                std::memcpy(local, *cursor, 16);
                *cursor += 16;
            }
            else
            {
                int32_t stored;
                std::memcpy(&stored, *cursor, 4);
                std::memset(local, 0, sizeof(local));
                // Copies at most 16 floats and leaves the rest zero, while the cursor moves by the
                // full stored count: a count of 20 copies 16 floats and advances 84 bytes.
                std::memcpy(local, *cursor + 4, 4 * size_t(std::min(16, std::max(0, stored))));
                *cursor += 4 + 4 * size_t(std::max(0, stored));
            }
            values = local;
        }
        else
        {
            // Without the flag bits the name is an index into the device's built-in tables. An
            // index past the table's end skips the parameter, and the destination keeps its
            // earlier bytes.
            const int index = p.m_Name & ~kShaderPropBuiltinMask;
            if (p.m_RowCount == 1)
                values = index < kBuiltinVectorParamCount ? &builtins.GetVector(index).x : nullptr;
            else
                values = index < kBuiltinMatrixParamCount ? builtins.GetMatrix(index).GetPtr() : nullptr;
            if (!values)
                continue;
        }
        WriteMetalConstant(destination, p.m_Type, p.m_Index, std::min(count, 16), values);
    }
}
