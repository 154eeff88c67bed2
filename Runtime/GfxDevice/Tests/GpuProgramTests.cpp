/*
 * Follows shader program data from text to packed bytes. The first tests feed program strings to
 * the factory, where a fake builder replaces the real ones and shows which text it was handed. The
 * parameter tests then register names as typed parameters, which are sorted by property id and
 * written into one flat buffer with values from a property sheet, the global sheet or the device's
 * builtins. Property ids, the global sheet, the current device and the installed builders are
 * process-wide, so expected offsets depend on the order in which names are first looked up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserChannelBindings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/TexEnv.h"

using Prismol::PropertySheet;

namespace
{
// A GLSL program stand-in that remembers the text it was built from.
class FakeProgram : public GpuProgramGL
{
public:
    // Keeping the text lets a test see exactly what the factory passed on, with or without its
    // prefix. The same type also serves for Metal programs.
    explicit FakeProgram(const EngineString& text) { m_SourceCode = text; m_ImplType = kGpuProgramGLSLES; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

class FakeProgramBuilder : public IGpuProgramBuilder
{
public:
    // Building never fails, so a null program in these tests means that the factory refused the
    // text before reaching the builder. The caller receives a new object and has to destroy it.
    GpuProgram* Build(const EngineString& text, CreateGpuProgramOutput&) override { return new FakeProgram(text); }
};
// Holds no state, so a single instance can stand in for both the GLSL and the Metal builder.
FakeProgramBuilder gFakeProgramBuilder;

struct GpuProgramTestDevice
{
    RecordingGfxDevice device;
    // The device is fully built with the requested kind before the body makes it current. The
    // destructor withdraws the device and both builders, so nothing carries over to the next case.
    explicit GpuProgramTestDevice(GfxDeviceRenderer kind) : device(kind)
    {
        SetGfxDevice(&device);
        SetIGlslProgramBuilder(&gFakeProgramBuilder);
        SetIMetalProgramBuilder(&gFakeProgramBuilder);
    }
    ~GpuProgramTestDevice()
    {
        SetGfxDevice(nullptr);
        SetIGlslProgramBuilder(nullptr);
        SetIMetalProgramBuilder(nullptr);
    }
};

int Id(const char* name)
{
    // The same name gives the same id each time, so ids taken here match those the parameters look
    // up by name.
    return FastPropertyName().Init(name);
}

template<class T>
T Read(const uint8_t* p)
{
    // The packed bytes are copied out, because reading them through a cast pointer would break the
    // aliasing rules and might be misaligned.
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}
}

TEST(GpuProgramFactory, PrefixTableWithItsMessages)
{
    struct Case
    {
        GfxDeviceRenderer kind;
        const char* text;
        const char* builtFrom; // null: no program
        const char* error;     // expected error entry, or null
        const char* console;   // expected console text, or null
    };
    // The longer prefix must be tried first: on a GLES 2 device "!!GLES3void main(){}" has to be
    // refused, not built as "3void main(){}". GLES prefixes are stripped, while Metal text is
    // passed on whole. A known prefix of another kind is refused silently. Unknown text is quoted
    // up to ten characters, so "0123456789ABCDEF" appears as "0123456789 ...", and "!!error"
    // counts only as an exact match.
    const Case cases[] = {
        {kGfxRendererOpenGLES30, "!!GLES3void main(){}", "void main(){}", nullptr, nullptr},
        {kGfxRendererOpenGLES20, "!!GLES3void main(){}", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES20, "!!GLESvoid main(){}", "void main(){}", nullptr, nullptr},
        {kGfxRendererOpenGLES20Desktop, "!!GLESx", "x", nullptr, nullptr},
        {kGfxRendererOpenGLES30, "!!GLESvoid main(){}", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "!!ARBvp1.0 MOV", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "3.0-!!ARBfp1.0", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "!!GLSL", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "vs_2_0 dcl", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "sce_gs", nullptr, nullptr, nullptr},
        {kGfxRendererOpenGLES30, "metal_vs text", nullptr, nullptr, nullptr},
        {kGfxRendererMetal, "metal_fs text", "metal_fs text", nullptr, nullptr},
        {kGfxRendererOpenGLES30, "!!ATIfs1.0",  nullptr, nullptr,
         "@TODO: found ATIfs1.0 shader; those are not supported anymore\n"},
        {kGfxRendererOpenGLES30, "!!error", nullptr, nullptr, "Shader had programs with errors, disabling subshader\n"},
        {kGfxRendererOpenGLES30, "!!errorx", nullptr, "Unrecognized program string: !!errorx ...", nullptr},
        {kGfxRendererOpenGLES30, "abc", nullptr, "Unrecognized program string: abc ...", nullptr},
        {kGfxRendererOpenGLES30, "0123456789ABCDEF", nullptr, "Unrecognized program string: 0123456789 ...", nullptr},
        {kGfxRendererOpenGLES30, "", nullptr, "Empty program string", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The kind is fixed when a device is built, so each case gets a new one. The new log
        // capture likewise keeps console text from one case out of the next.
        GpuProgramTestDevice current(c.kind);
        LogCapture log;
        CreateGpuProgramOutput output;
        GpuProgram* program = current.device.CreateGpuProgram(EngineString(c.text), output);
        if (c.builtFrom)
        {
            ASSERT_NE(program, nullptr);
            const GpuProgramGL* text = dynamic_cast<GpuProgramGL*>(program);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetSourceCode(), c.builtFrom);
        }
        else
            EXPECT_EQ(program, nullptr);
        // Also runs for refused texts, where program is null.
        current.device.DestroyGpuProgram(program);
        if (c.error)
        {
            // The error list exists only once something was reported; without errors GetErrors
            // returns null rather than an empty list.
            ASSERT_NE(output.GetErrors(), nullptr);
            ASSERT_EQ(output.GetErrors()->size(), 1u);
            EXPECT_EQ((*output.GetErrors())[0].message, c.error);
            // The message concerns the string as a whole, so its line is -1.
            EXPECT_EQ((*output.GetErrors())[0].line, -1);
        }
        else
            EXPECT_EQ(output.GetErrors(), nullptr);
        EXPECT_EQ(log.Console(), c.console ? c.console : "");
    }
}

TEST(GpuProgramFactory, CanUseByDeviceKind)
{
    struct Case
    {
        GfxDeviceRenderer kind;
        const char* text;
        bool usable;
    };
    // Only a known prefix of another kind rules a program out. Unknown text such as "anything"
    // counts as usable here, although creating a program from it reports an error, and the null
    // device accepts even an ARB program.
    const Case cases[] = {
        {kGfxRendererNull, "!!ARBvp1.0", true},       {kGfxRendererOpenGLES30, "!!GLES3", true},
        {kGfxRendererOpenGLES20, "!!GLES3", false},   {kGfxRendererOpenGLES20, "!!GLES", true},
        {kGfxRendererOpenGLES30, "!!GLES", false},    {kGfxRendererOpenGLES30, "ps_3_0", false},
        {kGfxRendererMetal, "metal_vs", true},        {kGfxRendererOpenGLES30, "metal_fs", false},
        {kGfxRendererOpenGLES30, "anything", true},   {kGfxRendererOpenGLES30, "!!GLSL", false},
    };
    for (const Case& c : cases)
    {
        // CanUseGpuProgram receives only the text and takes the kind from the current device, so
        // one has to be installed for each case.
        GpuProgramTestDevice current(c.kind);
        EXPECT_EQ(CanUseGpuProgram(c.text), c.usable) << c.text << " on " << int(c.kind);
    }
}

TEST(ChannelBindings, DirectOnlyWhileEverySourceFeedsItsDefaultTarget)
{
    ChannelBindings bindings;
    // Without any binding, no source feeds a wrong target, so the empty set counts as direct.
    EXPECT_TRUE(bindings.IsDirectlyWired());
    // 0xFF marks a target that has no source.
    EXPECT_EQ(bindings.GetSourceForTarget(3), 0xFF);
    bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
    EXPECT_TRUE(bindings.IsDirectlyWired());
    // Normal now feeds a second target besides its default one. That alone ends direct wiring,
    // even though the default pair is still bound.
    bindings.Bind(kShaderChannelNormal, kVertexCompColor);
    EXPECT_FALSE(bindings.IsDirectlyWired());
    EXPECT_EQ(bindings.GetTargetMask(), (1u << 3) | (1u << 2));
    // Unbinding goes by target, so the pair of normal with its default target survives and the
    // wiring is direct again.
    bindings.Unbind(kVertexCompColor);
    EXPECT_TRUE(bindings.IsDirectlyWired());

    ChannelBindings sourceOnly;
    // With target 0 the source is noted but feeds nothing: its bit appears in the source mask, the
    // target mask stays 0, and the set no longer counts as direct.
    sourceOnly.Bind(kShaderChannelVertex, 0);
    EXPECT_FALSE(sourceOnly.IsDirectlyWired());
    EXPECT_EQ(sourceOnly.GetSourceMask(), 1u);
    EXPECT_EQ(sourceOnly.GetTargetMask(), 0u);

    EXPECT_EQ(GetShaderChannelFromName("texcoord1"), kShaderChannelTexCoord1);
    EXPECT_EQ(GetShaderChannelFromName("BINORMAL"), -1);
}

TEST(GpuProgramParameters, PackedSizesAndLayout)
{
    GpuProgramTestDevice current(kGfxRendererOpenGLES30);
    PropertySheet* sheet = new PropertySheet();
    // Initialized from left to right, so names not seen before get rising ids in this order. The
    // offsets checked below build on that.
    int f = Id("_Float"), v = Id("_Vec"), m = Id("_Mat"), t = Id("_Tex"), b = Id("_Buf");
    sheet->SetFloat(f, 0.25f);
    sheet->SetVector(v, Vector4f(1, 2, 3, 4));
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    sheet->SetArray(m, 16, matrix);
    sheet->SetBuffer(b, 99);
    sheet->GetOrCreateTexEnv(t).texEnv->SetTextureIdDirect(1234, 1, 1);
    sheet->GetOrCreateTexEnv(t).texEnv->m_TextureID = 1234;
    sheet->GetOrCreateTexEnv(t).texEnv->m_Dimension = kTexDim2D;

    GpuProgramParameters params;
    GpuProgramPropertyUsage usage;
    // Added out of id order: packing follows the id order.
    params.AddMatrixParam(3, 0, "_Mat", 4, 4, -1, &usage);
    params.AddVectorParam(1, 0, 1, "_Float", -1, &usage);
    params.AddVectorParam(2, 0, 4, "_Vec", -1, &usage);
    params.AddTextureParam(4, 0, "_Tex", kTexDim2D, &usage);
    params.AddBufferParam(5, "_Buf", &usage);
    params.AddVectorParam(6, 0, 4, "_Vec", -1, &usage); // same id twice counts once in the usage
    // A vector takes 16 bytes whether it has one component or four, a matrix 4 + 64 = 68, a
    // texture 80 and a buffer 4. With the second _Vec that makes 200.
    EXPECT_EQ(params.GetValuesSize(), 16 + 16 + 68 + 80 + 4 + 16);
    EXPECT_EQ(usage.ids.size(), 5u);
    // The repeated _Vec is packed twice but counted once here, so the usage is 184 bytes against
    // 200 in the buffer.
    EXPECT_EQ(usage.byteCount, 16 + 16 + 68 + 80 + 4);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);

    // Filled with a non-zero pattern, so the zeros read back later must have been written by the
    // packing.
    std::vector<uint8_t> buffer(size_t(params.GetValuesSize()), 0xCD);
    // Sorts the changed parameters itself before writing, which turns the status to ready, and
    // returns the address just past the last byte.
    uint8_t* end = params.PrepareValues(sheet, buffer.data());
    EXPECT_EQ(end - buffer.data(), params.GetValuesSize());
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);

    // _Float, _Vec, _Vec, _Mat were registered in that order of ids.
    const uint8_t* p = buffer.data();
    EXPECT_EQ(Read<float>(p), 0.25f);
    // The unused components of a single float are written as zeros.
    EXPECT_EQ(Read<float>(p + 4), 0.0f);
    EXPECT_EQ(Read<float>(p + 12), 0.0f);
    p += 16;
    EXPECT_EQ(Read<float>(p + 12), 4.0f);
    // Skips both copies of _Vec, which sit side by side because they share an id.
    p += 32;
    // A matrix starts with its element count, 16, and the floats follow. The last one is at byte 4
    // + 15 * 4 = 64.
    EXPECT_EQ(Read<int32_t>(p), 16);
    EXPECT_EQ(Read<float>(p + 4 + 15 * 4), 15.0f);
    p += 68;
    // Textures come after all plain values, and buffers after the textures, whatever order they
    // were added in. The record holds the texture id, then the property id at byte 4.
    EXPECT_EQ(Read<int32_t>(p), 1234);
    EXPECT_EQ(Read<int32_t>(p + 4), t);
    // The dimension and the flags share one 16-bit field. The identity flag is set because no
    // texture matrix was given.
    EXPECT_EQ(Read<uint16_t>(p + 12), int(kTexDim2D) | kTexEnvFlagIdentityMatrix);
    p += 80;
    // This value sits at byte 16 + 32 + 68 + 80 = 196 and fills the last 4 of the 200.
    EXPECT_EQ(Read<uint32_t>(p), 99u);

    const GpuProgramParameters::ValueParameter* found = params.FindParam(m);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_Index, 3);
    // A texture is found only when both id and dimension match, so asking for a cube map under the
    // same name gives null.
    EXPECT_EQ(params.FindTextureParam(t, kTexDimCUBE), nullptr);
    EXPECT_NE(params.FindTextureParam(t, kTexDim2D), nullptr);
    // The sheet is given up through Release, not delete.
    sheet->Release();
}

TEST(GpuProgramParameters, PerDrawBuiltinsGoToTheBuiltinIndices)
{
    GpuProgramParameters params;
    // Per-draw names are recognized as they are added and go into a fixed table of GPU indices.
    // They take no room in the packed values, so the size stays 0.
    params.AddMatrixParam(7, 0, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    params.AddVectorParam(8, 0, 4, "zanth_Scale", -1, nullptr);
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_EQ(params.GetBuiltinParams().mat[0].gpuIndex, 7);
    EXPECT_EQ(params.GetBuiltinParams().mat[0].rows, 4);
    EXPECT_EQ(params.GetBuiltinParams().vec[0].gpuIndex, 8);
    // An index of -1 marks a builtin that the program does not use.
    EXPECT_EQ(params.GetBuiltinParams().mat[1].gpuIndex, -1);

    // A built-in (non per-draw) matrix is an ordinary parameter read from the device.
    params.AddMatrixParam(9, 0, "zanth_MatrixV", 4, 4, -1, nullptr);
    EXPECT_EQ(params.GetValuesSize(), 68);
}

TEST(GpuProgramParameters, PackingReadsSheetGlobalBuiltinsAndPatchesChangeableSources)
{
    GpuProgramTestDevice current(kGfxRendererOpenGLES30);
    PropertySheet* sheet = new PropertySheet();
    int own = Id("_OwnColor"), shared = Id("_SharedColor"), none = Id("_Unset");
    // Each source gets a different colour channel, red, green or blue, so the reads below can tell
    // which one supplied a value.
    sheet->SetVector(own, Vector4f(1, 0, 0, 1));
    GetGlobalProperties().SetVector(shared, Vector4f(0, 1, 0, 1));
    current.device.GetBuiltinParamValues().SetVector(kShaderVecFogColor, 0, 0, 1, 1);

    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 4, "_OwnColor", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_SharedColor", -1, nullptr);
    params.AddVectorParam(2, 0, 4, "zanth_FogColor", -1, nullptr);
    params.AddVectorParam(3, 0, 4, "_Unset", -1, nullptr);
    std::vector<uint8_t> buffer(size_t(params.GetValuesSize()));
    GfxPatchInfo patches;
    // The buffer start is passed a second time as the base from which patch offsets are measured.
    params.PrepareValues(sheet, buffer.data(), buffer.data(), &patches, nullptr);

    // Packed in id order: plain ids first (own, shared, unset), then the built-in.
    ASSERT_LT(own, shared);
    EXPECT_EQ(Read<float>(buffer.data()), 1.0f);
    EXPECT_EQ(Read<float>(buffer.data() + 16 + 4), 1.0f);
    // A name found nowhere packs as zeros instead of failing or leaving its bytes unwritten.
    EXPECT_EQ(Read<float>(buffer.data() + 32), 0.0f);
    EXPECT_EQ(Read<float>(buffer.data() + 48 + 8), 1.0f);
    ASSERT_EQ(patches.vectorPatches.size(), 3u); // global, default and built-in sources can change
    // The sheet's own value is settled once packed, so _OwnColor gets no entry and the list begins
    // with the global one.
    EXPECT_EQ(patches.vectorPatches[0].nameIndex, shared);
    EXPECT_EQ(patches.vectorPatches[0].source, kPropertySourceGlobal);
    EXPECT_EQ(patches.vectorPatches[1].nameIndex, none);
    // _Unset is the third value, behind two of 16 bytes each, so its offset is 32.
    EXPECT_EQ(patches.vectorPatches[1].patchOffset, 32u);
    EXPECT_EQ(patches.vectorPatches[2].source, kPropertySourceBuiltin);
    patches.Clear();
    EXPECT_TRUE(patches.vectorPatches.empty());
    sheet->Release();
}

TEST(GpuProgramParameters, AddingAfterUseRebuildsTheIndex)
{
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 4, "_B", -1, nullptr);
    params.MakeReady();
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);
    // Adding to a ready set puts it back to changed, since the sorted order no longer covers the
    // new entry. MakeReady has to run again before the lookup.
    params.AddVectorParam(1, 0, 4, "_A", -1, nullptr);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);
    params.MakeReady();
    EXPECT_NE(params.FindParam(Id("_A")), nullptr);
    // Neither a buffer index nor the -1 that stands for no buffer, so the last check shows that
    // FindParam really wrote it.
    int cb = -2;
    int buffer = params.AddConstantBuffer("_CB", 32, 0);
    // The index returned by AddConstantBuffer places the parameter inside that buffer. FindParam
    // searches there too and reports which buffer held the match.
    params.AddVectorParam(2, 0, 4, "_InBuffer", buffer, nullptr);
    params.MakeReady();
    EXPECT_NE(params.FindParam(Id("_InBuffer"), &cb), nullptr);
    EXPECT_EQ(cb, buffer);
}
