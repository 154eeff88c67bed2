/*
 * Turns a parsed shader pass into render state and applies it to the graphics device at draw time.
 * Creation copies the parser's values, each a constant or a property id, and records which
 * properties the pass reads; device state objects are built from them and cached under a key.
 * Applying sets fog, programs and fixed-function colours, then the cached states. Grab passes
 * instead copy the camera's rectangle into pooled textures tracked by file-level records.
 * CollectPropertyDependencies has to run after creation, as it decides whether states are keyed
 * per draw.
 */
#include "Runtime/Materials/Pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderBuild.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserPass.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

using Prismol::PropertySheet;

namespace
{
// The id -1 marks a constant. Ids with either of the top two bits set are refused as well, so
// 0x3FFFFFFF passes and 0x40000000 does not.
bool IsPlainID(int id)
{
    return id != -1 && (uint32_t(id) & 0xC0000000u) == 0;
}

// Integer fields take the value truncated toward zero and clamped to their range.
int ReadInt(const ParserValue& value, const PropertySheet* sheet, int maximum)
{
    const float v = ResolveValue(value, sheet);
    // Written as a negated comparison so that NaN, which fails every ordered comparison, gives 0
    // together with the negatives and never reaches the integer cast.
    if (!(v >= 0.0f))
        return 0;
    // Comparing before the cast keeps huge values and infinity away from an out-of-range
    // conversion. With a maximum of 10, 12.7 gives 10 and 3.9 gives 3.
    if (v >= float(maximum))
        return maximum;
    return int(v);
}

// A value bound to a property is rebuilt from its id alone, so a constant the parser left in val
// is not carried over; a plain constant is copied whole.
void CopyValue(ParserValue& to, const ParserValue& from)
{
    to = from.id == -1 ? from : ParserValue::Property(from.id);
}

// A colour is either one vector property or four separate components. In the first case the
// components stay at their defaults, so ids the source had in its components are dropped.
void CopyColor(ParserColor& to, const ParserColor& from)
{
    to = ParserColor();
    if (from.propertyID != -1)
    {
        to.propertyID = from.propertyID;
        return;
    }
    for (int i = 0; i < 4; ++i)
        CopyValue(to.components[i], from.components[i]);
}

// Counts 16 bytes, four floats, for a whole-colour property, or 4 bytes for each component bound
// to a property of its own. Constant components carry the id -1, which RegisterPassDependency
// ignores.
void RegisterColor(const ParserColor& color, DynamicArray<int>& ids, PassDependencies& dependencies)
{
    if (color.propertyID != -1)
    {
        RegisterPassDependency(color.propertyID, 16, dependencies, &ids);
        return;
    }
    for (const ParserValue& component : color.components)
        RegisterPassDependency(component.id, 4, dependencies, &ids);
}

// Keeps the constant and the property id side by side and unresolved, because the recording calls
// receive the sheet along with them.
GfxRecordedValue Recorded(const ParserValue& value)
{
    GfxRecordedValue recorded;
    recorded.value = value.val;
    recorded.propertyID = value.id;
    return recorded;
}

void RecordedColor(const ParserColor& color, GfxRecordedValue out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = Recorded(color.components[i]);
}

// A side counts as set unless its four fields are exactly the constants 8, 0, 0 and 0. A field
// bound to a property makes the side set whatever the property holds, since no sheet is consulted
// here.
bool IsStencilSideSet(const PassState::StencilSide& side)
{
    auto is = [](const ParserValue& value, float v) { return value.val == v && value.id == -1; };
    return !(is(side.compare, 8.0f) && is(side.pass, 0.0f) && is(side.fail, 0.0f) && is(side.zfail, 0.0f));
}

} // namespace

// The sheet is consulted only for a value bound to a property, so a constant resolves the same
// with a null sheet.
float ResolveValue(const ParserValue& value, const PropertySheet* sheet)
{
    if (value.id == -1)
        return value.val;
    return *PropertySheet::FindFloat(sheet, value.id, nullptr);
}

// A whole-colour property takes precedence and fills all four channels from one vector. Otherwise
// each component is resolved by itself, so constants and properties can be mixed within one
// colour.
void ResolveColor(const ParserColor& color, const PropertySheet* sheet, float out[4])
{
    if (color.propertyID != -1)
    {
        const Vector4f& v = *PropertySheet::FindVector(sheet, color.propertyID, nullptr);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = ResolveValue(color.components[i], sheet);
}

// Notes that a pass reads a property. The pass's set counts the bytes of an id once, at the size
// given on first registration, while the optional list keeps first-seen order. Ids that IsPlainID
// refuses, among them the -1 of constants, are ignored, so callers need not filter.
void RegisterPassDependency(int id, int bytes, PassDependencies& dependencies, DynamicArray<int>* subShaderIDs)
{
    if (!IsPlainID(id))
        return;
    // The second member of insert's result is true only when the id is new. A property used for
    // both shininess and fog density therefore adds 4 bytes, not 8.
    if (dependencies.ids.insert(id).second)
        dependencies.byteCount = int(unsigned(float(unsigned(dependencies.byteCount)) + float(bytes)));
    // Tested apart from the pass's set: the caller's list is a separate container, so an id new to
    // the pass may already be in it.
    if (subShaderIDs && std::find(subShaderIDs->begin(), subShaderIDs->end(), id) == subShaderIDs->end())
        subShaderIDs->push_back(id);
}

// --- Fixed-function helpers ---

void ApplyBlendStateWithAlphaRef(const DeviceBlendState* state, const ParserValue& alphaRef, const PropertySheet* sheet)
{
    // While the device records, the alpha reference goes in as a constant-or-property pair with
    // the sheet; otherwise its number is looked up now.
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
        device.RecordSetBlendState(state, Recorded(alphaRef), sheet);
    else
        device.SetBlendState(state, ResolveValue(alphaRef, sheet));
}

void ApplyMaterialColors(const ParserColor& ambient, const ParserColor& diffuse, const ParserColor& specular,
                         const ParserColor& emission, const ParserValue& shininess, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        GfxRecordedValue a[4], d[4], s[4], e[4];
        RecordedColor(ambient, a);
        RecordedColor(diffuse, d);
        RecordedColor(specular, s);
        RecordedColor(emission, e);
        device.RecordSetMaterial(a, d, s, e, Recorded(shininess), sheet);
        return;
    }
    // With no recording in progress the sheet is read now, and the device gets plain floats.
    float a[4], d[4], s[4], e[4];
    ResolveColor(ambient, sheet, a);
    ResolveColor(diffuse, sheet, d);
    ResolveColor(specular, sheet, s);
    ResolveColor(emission, sheet, e);
    device.SetMaterial(a, d, s, e, ResolveValue(shininess, sheet));
}

void ApplyColor(const ParserColor& color, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        GfxRecordedValue c[4];
        RecordedColor(color, c);
        device.RecordSetColor(c, sheet);
        return;
    }
    float c[4];
    ResolveColor(color, sheet, c);
    device.SetColor(c);
}

// The mode comes as an argument because PassState::Apply may have replaced the pass's own mode
// with the global one. It is cast to FogMode unchecked, so callers must settle the -1 that stands
// for the global setting first.
void ApplyFog(int mode, const ParserValue& start, const ParserValue& end, const ParserValue& density,
              const ParserColor& color, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        GfxRecordedValue c[4];
        RecordedColor(color, c);
        device.RecordEnableFog(FogMode(mode), Recorded(start), Recorded(end), Recorded(density), c, sheet);
        return;
    }
    GfxFogParams fog;
    fog.mode = FogMode(mode);
    ResolveColor(color, sheet, fog.color);
    fog.start = ResolveValue(start, sheet);
    fog.end = ResolveValue(end, sheet);
    fog.density = ResolveValue(density, sheet);
    device.EnableFog(fog);
}

// --- PassState ---

PassState::PassState() : m_DeviceStates(kMemDynamicArray), m_StateProperties(kMemDynamicArray) {}

PassState::~PassState()
{
    ReleasePrograms();
}

// Drops the references InstallProgram took. Clearing each slot makes a second call harmless, which
// matters because Pass::ReleaseDeviceResources can run before the destructor does the same work.
void PassState::ReleasePrograms()
{
    for (Prismol::Program*& program : m_Programs)
    {
        if (program)
            program->Release();
        program = nullptr;
    }
}

// Copies the parsed state, registers the properties that are read while applying, and builds the
// first device state record. Properties behind blend, depth, cull and similar settings are not
// registered here; CollectPropertyDependencies gathers those.
void PassState::CreateFromParserState(const ParserState& state, DynamicArray<int>& ids, PassDependencies& deps)
{
    CopyValue(m_AlphaTestReference, state.alphaTestReference);
    CopyValue(m_Shininess, state.shininess);
    CopyColor(m_Color, state.color);
    CopyColor(m_Diffuse, state.diffuse);
    CopyColor(m_Ambient, state.ambient);
    CopyColor(m_Specular, state.specular);
    CopyColor(m_Emission, state.emission);
    CopyValue(m_StencilReference, state.stencilReference);
    m_Lighting = state.lighting;
    m_SeparateSpecular = state.separateSpecular;
    CopyValue(m_FogStart, state.fogStart);
    CopyValue(m_FogEnd, state.fogEnd);
    CopyValue(m_FogDensity, state.fogDensity);
    CopyColor(m_FogColor, state.fogColor);
    m_FogMode = state.fogMode;
    m_ColorMaterialMode = state.colorMaterialMode;

    CopyValue(m_BlendSource, state.blendSource);
    CopyValue(m_BlendDestination, state.blendDestination);
    CopyValue(m_BlendSourceAlpha, state.blendSourceAlpha);
    CopyValue(m_BlendDestinationAlpha, state.blendDestinationAlpha);
    CopyValue(m_BlendOperation, state.blendOperation);
    CopyValue(m_BlendOperationAlpha, state.blendOperationAlpha);
    CopyValue(m_ColorMask, state.colorMask);
    CopyValue(m_AlphaTestFunction, state.alphaTestFunction);
    CopyValue(m_AlphaToMask, state.alphaToMask);
    CopyValue(m_DepthWrite, state.depthWrite);
    CopyValue(m_DepthTest, state.depthTest);
    CopyValue(m_CullMode, state.cullMode);
    CopyValue(m_OffsetUnits, state.offsetUnits);
    CopyValue(m_OffsetFactor, state.offsetFactor);
    CopyValue(m_StencilReadMask, state.stencilReadMask);
    CopyValue(m_StencilWriteMask, state.stencilWriteMask);
    // The rows match the indices of m_StencilSides: 0 holds the settings shared by both faces, 1
    // the front and 2 the back. The columns run compare, pass, fail, zfail, the order the loop
    // below relies on.
    const ParserValue* sides[3][4] = {
        {&state.stencilCompare, &state.stencilPass, &state.stencilFail, &state.stencilZFail},
        {&state.stencilCompareFront, &state.stencilPassFront, &state.stencilFailFront, &state.stencilZFailFront},
        {&state.stencilCompareBack, &state.stencilPassBack, &state.stencilFailBack, &state.stencilZFailBack}};
    for (int i = 0; i < 3; ++i)
    {
        CopyValue(m_StencilSides[i].compare, *sides[i][0]);
        CopyValue(m_StencilSides[i].pass, *sides[i][1]);
        CopyValue(m_StencilSides[i].fail, *sides[i][2]);
        CopyValue(m_StencilSides[i].zfail, *sides[i][3]);
    }

    // These values are resolved when the pass is applied rather than baked into a device state
    // object, so they count towards the bytes the pass depends on.
    for (const ParserValue* value : {&m_Shininess, &m_AlphaTestReference, &m_StencilReference, &m_FogStart, &m_FogEnd, &m_FogDensity})
        RegisterPassDependency(value->id, 4, deps, &ids);
    for (const ParserColor* color : {&m_Color, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission, &m_FogColor})
        RegisterColor(*color, ids, deps);

    // Has to follow the copies, because evaluation reads the members. The record is built under
    // key 0 without a sheet, and as the first entry it is the one Apply falls back on when no key
    // matches.
    GetOrCreateDeviceStates(0, nullptr);
}

// Clamping keeps a property with a wild value from yielding an enum outside the range: a source
// factor of 25 becomes 10 and -3 becomes 0. The colour mask is clamped rather than masked, so 16
// becomes 15, not 0.
GfxBlendState PassState::EvaluateBlend(const PropertySheet* sheet) const
{
    GfxBlendState blend;
    blend.srcBlend = BlendMode(ReadInt(m_BlendSource, sheet, 10));
    blend.dstBlend = BlendMode(ReadInt(m_BlendDestination, sheet, 10));
    blend.srcBlendAlpha = BlendMode(ReadInt(m_BlendSourceAlpha, sheet, 10));
    blend.dstBlendAlpha = BlendMode(ReadInt(m_BlendDestinationAlpha, sheet, 10));
    blend.blendOp = BlendOp(ReadInt(m_BlendOperation, sheet, 20));
    blend.blendOpAlpha = BlendOp(ReadInt(m_BlendOperationAlpha, sheet, 20));
    blend.renderTargetWriteMask = uint32_t(ReadInt(m_ColorMask, sheet, 15));
    blend.alphaTest = CompareFunction(ReadInt(m_AlphaTestFunction, sheet, 8));
    blend.alphaToMask = ResolveValue(m_AlphaToMask, sheet) != 0.0f ? 1 : 0;
    return blend;
}

GfxDepthState PassState::EvaluateDepth(const PropertySheet* sheet) const
{
    GfxDepthState depth;
    depth.depthWrite = ResolveValue(m_DepthWrite, sheet) != 0.0f;
    depth.depthFunc = CompareFunction(ReadInt(m_DepthTest, sheet, 8));
    return depth;
}

GfxRasterState PassState::EvaluateRaster(const PropertySheet* sheet) const
{
    GfxRasterState raster;
    raster.cullMode = CullMode(ReadInt(m_CullMode, sheet, 2));
    const float units = ResolveValue(m_OffsetUnits, sheet);
    // The bias is an integer, so the units are clamped and then truncated. The upper bound is the
    // largest float below 2^31; 2147483647 would round up to 2^31 as a float and overflow the
    // cast. Infinities and NaN give 0.
    raster.depthBias = std::isfinite(units) ? int32_t(std::max(-2147483648.0f, std::min(2147483520.0f, units))) : 0;
    raster.slopeScaledDepthBias = ResolveValue(m_OffsetFactor, sheet);
    return raster;
}

// Builds the two faces from three sets of settings. A shared set that differs from its defaults
// replaces the front or back set for the faces culling leaves visible. A face for which no set is
// chosen keeps the initial values of GfxStencilState.
GfxStencilState PassState::EvaluateStencil(const PropertySheet* sheet) const
{
    GfxStencilState stencil;
    stencil.readMask = uint8_t(int(ResolveValue(m_StencilReadMask, sheet)));
    stencil.writeMask = uint8_t(int(ResolveValue(m_StencilWriteMask, sheet)));
    const int cull = ReadInt(m_CullMode, sheet, 2);
    const StencilSide* front = IsStencilSideSet(m_StencilSides[1]) ? &m_StencilSides[1] : nullptr;
    const StencilSide* back = IsStencilSideSet(m_StencilSides[2]) ? &m_StencilSides[2] : nullptr;
    // With cull 0 both faces take the shared set, with 1 only the back does, and with 2 only the
    // front. The culled face keeps its own set if it has one.
    if (IsStencilSideSet(m_StencilSides[0]))
    {
        // Cull front: only the back faces are drawn, and the other way round.
        if (cull != 1)
            front = &m_StencilSides[0];
        if (cull != 2)
            back = &m_StencilSides[0];
    }
    // Either face having settings is enough to enable the stencil test; if neither has, the enable
    // flag keeps its initial value.
    if (front)
    {
        stencil.stencilFuncFront = CompareFunction(ReadInt(front->compare, sheet, 8));
        stencil.stencilPassOpFront = StencilOp(ReadInt(front->pass, sheet, 7));
        stencil.stencilFailOpFront = StencilOp(ReadInt(front->fail, sheet, 7));
        stencil.stencilZFailOpFront = StencilOp(ReadInt(front->zfail, sheet, 7));
        stencil.stencilEnable = 1;
    }
    if (back)
    {
        stencil.stencilFuncBack = CompareFunction(ReadInt(back->compare, sheet, 8));
        stencil.stencilPassOpBack = StencilOp(ReadInt(back->pass, sheet, 7));
        stencil.stencilFailOpBack = StencilOp(ReadInt(back->fail, sheet, 7));
        stencil.stencilZFailOpBack = StencilOp(ReadInt(back->zfail, sheet, 7));
        stencil.stencilEnable = 1;
    }
    return stencil;
}

// Builds the four state objects for a key unless a record for it exists, so later draws with the
// same key reuse them. The sheet matters only on the first call for a key, because the key is
// assumed to stand for its values.
void PassState::GetOrCreateDeviceStates(uint32_t key, const PropertySheet* sheet)
{
    // States are made for a real device only: a device made later would not know the null device's.
    if (FindDeviceStates(key) != nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceStates record;
    record.key = key;
    record.blend = device.CreateBlendState(EvaluateBlend(sheet));
    record.depth = device.CreateDepthState(EvaluateDepth(sheet));
    record.raster = device.CreateRasterState(EvaluateRaster(sheet));
    record.stencil = device.CreateStencilState(EvaluateStencil(sheet));
    m_DeviceStates.push_back(record);
}

// The result points into m_DeviceStates and is good only until the next record is added, since
// growing the array can move its elements. Apply therefore looks the record up after
// GetOrCreateDeviceStates, not before.
const PassState::DeviceStates* PassState::FindDeviceStates(uint32_t key) const
{
    for (const DeviceStates& record : m_DeviceStates)
        if (record.key == key)
            return &record;
    return nullptr;
}

// Finds the properties that the cached device states depend on and decides how Apply picks a
// record. If each of them has a float in the defaults, Apply uses the key its caller passes;
// otherwise it hashes the current values at each draw. The earlier result is discarded first, so
// this can be run again when the defaults change.
void PassState::CollectPropertyDependencies(const PropertySheet& defaults, DynamicArray<int>& shaderIDs)
{
    m_StateProperties.clear();
    m_PerDrawKey = false;
    auto note = [&](const ParserValue& value) {
        if (!IsPlainID(value.id))
            return;
        if (std::find(m_StateProperties.begin(), m_StateProperties.end(), value.id) == m_StateProperties.end())
            m_StateProperties.push_back(value.id);
        // One property without a default switches the whole pass to per-draw keys, because all its
        // state values share a single key.
        if (defaults.GetFloatsMap().count(value.id) == 0)
            m_PerDrawKey = true;
    };
    for (const ParserValue* value : {&m_AlphaTestFunction, &m_BlendSource, &m_BlendDestination, &m_BlendSourceAlpha,
                                     &m_BlendDestinationAlpha, &m_ColorMask, &m_AlphaToMask, &m_BlendOperation,
                                     &m_BlendOperationAlpha, &m_DepthWrite, &m_DepthTest, &m_CullMode, &m_OffsetUnits,
                                     &m_OffsetFactor, &m_StencilReadMask, &m_StencilWriteMask})
        note(*value);
    for (const StencilSide& side : m_StencilSides)
        for (const ParserValue* value : {&side.compare, &side.pass, &side.fail, &side.zfail})
            note(*value);
    // Adds to the caller's list without clearing it, so ids gathered from other passes stay, and
    // an id already present is not added again.
    for (int id : m_StateProperties)
        if (std::find(shaderIDs.begin(), shaderIDs.end(), id) == shaderIDs.end())
            shaderIDs.push_back(id);
}

// Takes its own reference to a valid program and returns its variant flags, or 0 when nothing is
// installed. The caller keeps its reference and must still release it. An invalid program is not
// stored but marks the state as failed, which makes IsBlendSupported refuse the pass from then on.
int PassState::InstallProgram(int slot, Prismol::Program* program, Shader*)
{
    if (program == nullptr || slot < 0 || slot >= kShaderTypeCount)
        return 0;
    if (!program->IsValid())
    {
        m_ProgramFailed = true;
        return 0;
    }
    // Referencing the new program before releasing the old one keeps it alive when the same
    // program is installed again in its slot.
    program->AddRef();
    if (m_Programs[slot])
        m_Programs[slot]->Release();
    m_Programs[slot] = program;
    return program->GetVariantFlags();
}

// Besides the blend capabilities this reports a program that failed to install. The blend tested
// comes from the first state record, or is evaluated without a sheet when there is none, so a
// material's own values play no part in the answer.
bool PassState::IsBlendSupported() const
{
    if (m_ProgramFailed)
        return false;
    const DeviceStates* record = m_DeviceStates.empty() ? nullptr : &m_DeviceStates[0];
    const GfxBlendState blend = record && record->blend ? record->blend->sourceState : EvaluateBlend(nullptr);
    const GraphicsCaps& caps = gGraphicsCaps;
    const int src = blend.srcBlend, dst = blend.dstBlend;
    if ((src == 3 || src == 6 || dst == 2 || dst == 4) && !caps.hasBlendSrcColorFactors)
        return false;
    // Separate alpha support matters only if alpha blends differently from colour. A pass with
    // equal factors and the same operation for both is accepted without it.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend || blend.blendOpAlpha != blend.blendOp))
        return false;
    for (int op : {int(blend.blendOp), int(blend.blendOpAlpha)})
    {
        if ((op == 1 || op == 2) && !caps.hasBlendSubtract)
            return false;
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (blend.blendOp >= 5 && !caps.hasBlendLogicOps)
        return false;
    return true;
}

bool PassState::HasShadowVariants() const
{
    for (Prismol::Program* program : m_Programs)
        if (program && program->UsesShadowKeywords())
            return true;
    return false;
}

// Picks the variant of each slot for the current global keywords, with null for an empty slot. All
// entries of out are written, so the caller need not initialise the array.
void PassState::SelectProgramVariants(Shader* shader, GpuProgramFogVariants* out[kShaderTypeCount]) const
{
    const ShaderKeywordMask& keywords = GetGlobalShaderKeywordMask();
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
        out[slot] = m_Programs[slot] ? m_Programs[slot]->GetSubProgram(keywords) : nullptr;
    // The fallback covers one case: a GLSL ES program in the fragment slot while the vertex slot
    // has no variant.
    GpuProgramFogVariants* fragment = out[kShaderFragment];
    if (out[kShaderVertex] == nullptr && fragment && fragment->GetGpuProgram() &&
        fragment->GetGpuProgram()->GetImplType() == kGpuProgramGLSLES)
    {
        // A combined program in the fragment slot cannot run alone: draw with the error shader's programs.
        Shader* errorShader = Shader::GetErrorShader();
        Pass* errorPass = errorShader ? errorShader->GetFirstPass() : nullptr;
        // Each slot is overwritten, with null where the error shader has nothing, so no variant of
        // the failing pass stays mixed in. The first variant is taken without matching keywords.
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
        {
            Prismol::Program* program = errorPass ? errorPass->GetState().GetProgram(slot) : nullptr;
            out[slot] = program && program->GetSubProgramCount() > 0 ? program->GetSubProgramAt(0) : nullptr;
        }
        // Only notes the shader. The switch to the error shader is left to the module's per-frame
        // work, so this shader's pass is not replaced while it is being applied.
        Shader::RecordErrorFallback(shader);
    }
}

// Puts the whole state on the device in the order fog, programs, lighting and colours, then blend,
// depth, raster and stencil. Returns the channel bindings of the vertex variant, or null when
// there is none, in which case ApplyPass uses the pass's own.
const ChannelBindings* PassState::Apply(uint32_t key, const PropertySheet* sheet, Shader* shader)
{
    GfxDevice& device = GetGfxDevice();
    // A mode of -1 means the pass leaves fog to the global setting, and 0 from either source turns
    // fog off. Fog has to be set before the programs, because the fog variant is chosen below from
    // the mode the device reports.
    const int fogMode = m_FogMode == -1 ? GetGlobalFogMode() : m_FogMode;
    if (fogMode == 0)
        device.DisableFog();
    else
        ApplyFog(fogMode, m_FogStart, m_FogEnd, m_FogDensity, m_FogColor, sheet);

    GpuProgramFogVariants* variants[kShaderTypeCount];
    SelectProgramVariants(shader, variants);

    const GfxDeviceRenderer renderer = device.GetRenderer();
    // Renderers not listed below keep index 0, the plain variant. For the others a negative mode
    // is raised to 0, and the mask holds the index within 0 to 3.
    int fogIndex = 0;
    // The OpenGL ES kinds select a fog variant; so does the unnamed kind 0.
    if (int(renderer) == 0 || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES20Desktop ||
        renderer == kGfxRendererOpenGLES30)
        fogIndex = std::max(0, int(device.GetFogParams().mode)) & 3;
    // The static_cast checks nothing at run time, so IsThreadable must be true only for devices
    // that derive from GfxThreadableDevice.
    GfxThreadableDevice* threadable = device.IsThreadable() ? static_cast<GfxThreadableDevice*>(&device) : nullptr;
    if (threadable)
    {
        // A threadable device gets packed parameter values instead of the sheet, so what its
        // programs need from the sheet is read here, before the call. Slots without a variant keep
        // their null entries.
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        uint8_t* owned[kShaderTypeCount] = {};
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
        {
            GpuProgramFogVariants* variant = variants[slot];
            if (variant == nullptr)
                continue;
            GpuProgramParameters* set = variant->GetParameters(fogIndex);
            GpuProgramParameters* plain = variant->GetParameters(0);
            // Whether the device prepared a fog variant shows in its set being filled, not in its status:
            // a program reading only per-draw built-ins (the matrices) adds no parameter, so its set stays new
            // and the plain set's uniform locations would be sent to the fog program.
            if (set != plain && !set->IsFilled())
                threadable->CreateShaderParameters(variant, FogMode(fogIndex));
            // A fog variant the device did not prepare draws with the plain program's parameters.
            if (set != plain && !set->IsFilled())
                set = plain;
            // Comes after the fallback so that it acts on the set really used, and before that
            // set's size is read.
            set->MakeReady();
            programs[slot] = variant->GetGpuProgram();
            params[slot] = set;
            // A set without values needs no block, and its slot passes a null buffer to the
            // device.
            if (set->GetValuesSize() > 0)
            {
                owned[slot] = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemTempAlloc, size_t(set->GetValuesSize()), 16));
                set->PrepareValues(sheet, owned[slot]);
                buffers[slot] = owned[slot];
            }
        }
        threadable->SetShadersThreadable(0, programs, params, buffers);
        // The blocks are freed as soon as the call returns, so SetShadersThreadable must not keep
        // pointers to them. Null entries belong to slots that needed no block.
        for (uint8_t* block : owned)
            if (block)
                ZANTH_FREE(kMemTempAlloc, block);
    }
    else
        device.SetShadersMainThread(variants, sheet);

    device.SetFFLighting(m_Lighting, m_SeparateSpecular, m_ColorMaterialMode);
    // A vertex program is enough for the material to be sent, even with lighting off. A pass with
    // neither skips this and leaves the device's previous material as it was.
    if (m_Lighting || m_Programs[kShaderVertex])
        ApplyMaterialColors(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, sheet);
    ApplyColor(m_Color, sheet);

    // Some state property has no shader default, so the caller's key cannot stand for this draw.
    // It is replaced by a hash of the sheet's current values, and the states for a new combination
    // are made on first use.
    if (m_PerDrawKey)
    {
        key = HashPropertyValues(sheet, m_StateProperties.data(), int(m_StateProperties.size()));
        GetOrCreateDeviceStates(key, sheet);
    }
    const DeviceStates* record = FindDeviceStates(key);
    // An unknown key falls back on the first record. With no records at all, blend, depth, raster
    // and stencil are left as the device has them.
    if (record == nullptr && !m_DeviceStates.empty())
        record = &m_DeviceStates[0];
    if (record)
    {
        // The alpha and stencil references are passed beside the cached states, so a material can
        // change them without needing a new record.
        ApplyBlendStateWithAlphaRef(record->blend, m_AlphaTestReference, sheet);
        device.SetDepthState(record->depth);
        device.SetRasterState(record->raster);
        if (gGraphicsCaps.hasStencil)
            device.SetStencilState(record->stencil, int(ResolveValue(m_StencilReference, sheet)));
    }
    return variants[kShaderVertex] ? &variants[kShaderVertex]->GetChannels() : nullptr;
}

// --- Pass ---

Pass::Pass(int kind) : m_Kind(kind) {}

// The device is asked for only if combiners remain, so after ReleaseDeviceResources this
// destructor makes no device call for them.
Pass::~Pass()
{
    if (m_Combiners)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

// The pass may be destroyed here, so a caller must not touch it afterwards unless it holds another
// reference.
void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

// Gives up programs and combiners while the pass object lives on. Clearing m_Combiners prevents a
// second deletion in the destructor and lets IsSupported create them anew.
void Pass::ReleaseDeviceResources()
{
    m_State.ReleasePrograms();
    if (m_Combiners)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
    m_Combiners = nullptr;
}

// Builds a normal pass from its parsed node. Property ids met on the way go into the pass's own
// dependencies, and those of state values and colours also into ids, which the caller supplies. A
// pass is returned even if one of its programs is invalid; IsSupported reports that later.
Pass* Pass::CreateFromParserPass(const Prismol::ParserPass& node, ShaderParseErrors& errors, DynamicArray<int>& ids,
                                 Shader* shader)
{
    Pass* pass = new Pass(kNormal);
    const ParserState& state = node.state;
    pass->m_State.CreateFromParserState(state, ids, pass->m_Dependencies);

    ChannelBindings& channels = pass->m_Channels;
    // A negative source means the target is unbound. It is stored as 0xFF, the mark GetChannels
    // tests for.
    for (int target = 0; target < kVertexCompCount; ++target)
        channels.m_Channels[target] = state.channelBindings.source[target] < 0 ? 0xFF : uint8_t(state.channelBindings.source[target]);
    channels.m_TargetMask = uint32_t(state.channelBindings.targetMask);
    channels.m_SourceMask = uint32_t(state.channelBindings.sourceMask);
    // The table and masks were written directly rather than through Bind, so this refresh has to
    // wait until all of them are in place.
    channels.RecalculateIsDirect();

    pass->m_Tags = state.tags;
    pass->m_Name = state.name;

    for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
    {
        const ParserSubProgramList* list = node.programs.slots[slot];
        if (list == nullptr)
            continue;
        Prismol::Program* program = BuildProgram(*list, slot, state.gpuProgramID, errors, pass->m_Dependencies);
        pass->m_Flags |= pass->m_State.InstallProgram(slot, program, shader);
        // InstallProgram either took a reference of its own or declined the program, so the one
        // from building is given up in both cases.
        program->Release();
    }

    pass->m_Stages.resize(node.stages.size());
    for (size_t i = 0; i < node.stages.size(); ++i)
    {
        const ParserTextureStage& from = node.stages[i];
        ShaderTextureStage& to = pass->m_Stages[i];
        to.textureProperty = from.textureProperty;
        // The null list keeps texture and matrix ids out of the caller's ids; they count only
        // towards this pass's dependencies. Constant colours further down go into both.
        RegisterPassDependency(from.textureProperty, 80, pass->m_Dependencies, nullptr);
        to.matrixProperty = from.matrixProperty;
        RegisterPassDependency(from.matrixProperty, 64, pass->m_Dependencies, nullptr);
        to.colorCombiner = from.colorCombiner;
        to.alphaCombiner = from.alphaCombiner;
        if (from.hasConstantColor)
        {
            // Gathering the parser's separate parts into one ParserColor lets CopyColor apply its
            // usual rule, by which a whole-colour property overrides the components.
            ParserColor color;
            for (int c = 0; c < 4; ++c)
                color.components[c] = from.constantColor[c];
            color.propertyID = from.constantColorID;
            CopyColor(to.constantColor, color);
            RegisterColor(to.constantColor, ids, pass->m_Dependencies);
            to.hasConstantColor = true;
        }
    }
    return pass;
}

// Only a named grab pass gets a property id here. ApplyGrabPass treats the id -1 as the default
// texture, which is grabbed again on each use, while a named one is shared between passes.
Pass* Pass::CreateGrabPass(const Prismol::ParserGrabPass& node)
{
    Pass* pass = new Pass(kGrab);
    pass->m_Name = node.name;
    pass->m_Tags = node.tags;
    if (!node.textureName.empty())
        pass->m_GrabTextureID = FastPropertyName().Init(node.textureName.c_str());
    return pass;
}

// Returns the id of the tag's value, or -1 when the pass has no such tag. The tag's own id is
// looked up once and kept for later calls.
int Pass::GetLightModeTagValue() const
{
    static const int kLightModeTag = GetShaderTagID("LIGHTMODE");
    ParserTagMap::const_iterator it = m_Tags.find(kLightModeTag);
    return it != m_Tags.end() ? it->second : -1;
}

// An explicit tag wins. Without one the mode follows fixed-function lighting: 1 when it is on and
// 0 when it is off.
int Pass::GetLightMode() const
{
    const int value = GetLightModeTagValue();
    if (value == -1)
        return m_State.GetLighting() ? 1 : 0;
    return ParseLightMode(GetShaderTagName(value));
}

// Decides whether the pass can be drawn with the present capabilities, printing a warning when a
// normal pass cannot. It also has a lasting effect: it creates the texture combiners, and
// ApplyPass sets none for a pass that was never checked here.
bool Pass::IsSupported(const PropertySheet* sheet, const char* shaderName)
{
    const char* name = shaderName ? shaderName : "";
    switch (m_Kind)
    {
    case kUsePlaceholder: return false;
    case kGrab: return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.maxRenderTextureSize > 0 && gGraphicsCaps.hasGrabPass;
    default: break;
    }
    const bool programs = m_State.HasProgram(kShaderVertex) || m_State.HasProgram(kShaderFragment);
    if (!programs && !gGraphicsCaps.hasFixedFunction)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)\n", name, m_Name.c_str());
        return false;
    }
    if (!m_State.IsBlendSupported())
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' shader state not supported\n", name, m_Name.c_str());
        return false;
    }
    // Combiners made earlier are kept, so the sheet of the call that created them is the one they
    // were built with. Without a device this step is skipped and the pass still counts as
    // supported; a later call can create them.
    if (m_Combiners == nullptr && HasGfxDevice())
    {
        std::vector<TextureStageBinding> stages(m_Stages.size());
        for (size_t i = 0; i < m_Stages.size(); ++i)
        {
            const ShaderTextureStage& stage = m_Stages[i];
            stages[i].textureProperty = stage.textureProperty;
            stages[i].matrixProperty = stage.matrixProperty;
            stages[i].colorCombiner = stage.colorCombiner;
            stages[i].alphaCombiner = stage.alphaCombiner;
            for (int c = 0; c < 4; ++c)
                stages[i].constantColor[c] = Recorded(stage.constantColor.components[c]);
            stages[i].constantColorID = stage.constantColor.propertyID;
        }
        // Lighting or a vertex program counts as a source of vertex colour. Failing both, the
        // pass's own bindings must read the colour channel.
        const bool vertexColorOrLighting = m_State.GetLighting() || m_State.HasProgram(kShaderVertex) ||
                                           (m_Channels.GetSourceMask() & (1u << kShaderChannelColor)) != 0;
        m_Combiners = GetGfxDevice().CreateTextureCombiners(int(stages.size()), stages.data(), sheet,
                                                            vertexColorOrLighting, false);
        if (m_Combiners == nullptr)
        {
            PrintConsole("WARNING: Shader ");
            PrintConsole("Unsupported: '%s' - Invalid texture combiner\n", name);
            return false;
        }
    }
    return true;
}

namespace
{

// The grab textures of the camera being rendered, held by instance id: the pool may destroy them.
struct NamedGrabTexture
{
    // Property id the texture is published under. An id appears once at most, because
    // ApplyGrabPass erases a stale entry before adding its replacement.
    int nameID;
    InstanceID texture;
};
// 0 when no default texture is held.
InstanceID gDefaultGrabTexture = 0;
std::vector<NamedGrabTexture> gNamedGrabTextures;

int DefaultGrabTextureName()
{
    static const int id = FastPropertyName().Init("_GrabTexture");
    return id;
}

// The texture may have been destroyed since its id was recorded, so callers must treat null as an
// ordinary result.
RenderTexture* ResolveGrabTexture(InstanceID id)
{
    return ObjectCast<RenderTexture>(Object::IDToPointerNoLock(id));
}

void ReturnGrabTexture(InstanceID id)
{
    // Nothing is returned if the texture is already gone or the pool no longer exists.
    if (RenderTexture* texture = ResolveGrabTexture(id); texture && HasRenderBufferManager())
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}
} // namespace


// Ends the sharing of grabbed pixels: after this a named grab pass has to copy them again instead
// of reusing an earlier grab.
void Pass::ReleaseGrabTextures()
{
    ReturnGrabTexture(gDefaultGrabTexture);
    gDefaultGrabTexture = 0;
    for (const NamedGrabTexture& named : gNamedGrabTextures)
        ReturnGrabTexture(named.texture);
    gNamedGrabTextures.clear();
}

// Touches neither the textures nor the pool, so it does not matter whether either still exists
// when it is called.
void Pass::ResetGrabTextures()
{
    gDefaultGrabTexture = 0;
    gNamedGrabTextures.clear();
}

// The name -1 asks for the default texture. Null means that nothing is recorded under the name or
// that the recorded texture has since been destroyed.
RenderTexture* Pass::GetGrabTexture(int nameID)
{
    if (nameID == -1)
        return ResolveGrabTexture(gDefaultGrabTexture);
    for (const NamedGrabTexture& named : gNamedGrabTextures)
        if (named.nameID == nameID)
            return ResolveGrabTexture(named.texture);
    return nullptr;
}

// Grabs the camera's rectangle and publishes it as a global texture with a projection matrix. The
// default texture is copied on each call. A named one is copied once and reused until the records
// are cleared, so later passes with that name see the earlier pixels. Without a grab camera
// nothing happens.
void Pass::ApplyGrabPass()
{
    GrabPassCamera camera;
    if (!GetIRendering().GetGrabPassCamera(camera))
        return;
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        // Adding a half rounds to the nearest pixel, so a width of 639.6 gives 640 instead of 639.
        width = int(camera.pixelWidth + 0.5f);
        height = int(camera.pixelHeight + 0.5f);
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    auto take = [&]() { return pool.GetTempBuffer(width, height, 2, camera.hdr ? 9 : 7, 0, 0, 1); };

    RenderTexture* texture = nullptr;
    bool grab = true;
    if (m_GrabTextureID == -1)
    {
        // The previous default goes back before a new one is requested, which gives the pool the
        // chance to hand out the same buffer again.
        ReturnGrabTexture(gDefaultGrabTexture);
        texture = take();
        gDefaultGrabTexture = texture ? texture->GetInstanceID() : 0;
    }
    else
    {
        auto named = std::find_if(gNamedGrabTextures.begin(), gNamedGrabTextures.end(),
                                  [&](const NamedGrabTexture& entry) { return entry.nameID == m_GrabTextureID; });
        // A record whose texture has been destroyed resolves to null here and is treated as if
        // nothing had been grabbed under the name.
        texture = named != gNamedGrabTextures.end() ? ResolveGrabTexture(named->texture) : nullptr;
        if (texture)
            grab = false;
        else
        {
            texture = take();
            // The stale record goes even when no new texture was obtained, so the list does not
            // keep a dead id. Erasing invalidates the iterator, which is not used after this
            // point.
            if (named != gNamedGrabTextures.end())
                gNamedGrabTextures.erase(named);
            if (texture)
                gNamedGrabTextures.push_back({m_GrabTextureID, texture->GetInstanceID()});
        }
    }
    // Returning before anything is published leaves the global property as it was.
    if (texture == nullptr)
        return;
    if (grab)
    {
        RenderTexture::GrabPixels(texture, camera.renderRect[0], camera.renderRect[1], camera.renderRect[2],
                                  camera.renderRect[3]);
        RenderTexture::CorrectVerticalTexelSize(texture, false);
    }
    // From here a reused texture is treated like a fresh one: it is published again and its matrix
    // is computed from the current projection.
    texture->SetFilterMode(1);
    const int name = m_GrabTextureID == -1 ? DefaultGrabTextureName() : m_GrabTextureID;
    SetTextureGlobalProperty(texture, name);
    // Looked up only after the texture has been published, as the matrix belongs on the entry for
    // that global property.
    TexEnv* entry = GetGlobalProperties().GetTexEnv(name);
    if (entry == nullptr)
        return;
    // Clip space to texture space, the vertical sense following the device's conventions.
    const GfxDevice& device = GetGfxDevice();
    // The matrix takes -1..1 to 0..1, x becoming 0.5x + 0.5w: with w at 1, -1 gives 0 and 1 gives
    // 1. When s is -0.5 the vertical ends swap, so a y of -1 gives 1.
    const float s = device.GetInvertProjectionMatrix() || device.UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    const float bias[16] = {0.5f, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    float matrix[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            // Both matrices are stored by column, so this is bias times projection, and the
            // projection acts on a point first.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += bias[row + k * 4] * camera.projection[k + column * 4];
            matrix[row + column * 4] = sum;
        }
    entry->SetMatrix(matrix);
    entry->SetTexGen(3);
}

// Makes the pass current and returns the vertex channels to feed. Null means there is nothing to
// draw: a grab pass has only done its copy, and a placeholder does nothing.
const ChannelBindings* Pass::ApplyPass(uint32_t stateKey, const PropertySheet* sheet, Shader* shader)
{
    if (m_Kind == kGrab)
        ApplyGrabPass();
    if (m_Kind != kNormal)
        return nullptr;
    const ChannelBindings* channels = m_State.Apply(stateKey, sheet, shader);
    GfxDevice& device = GetGfxDevice();
    // Combiners belong to the fixed-function path and are set only when no fragment shader is
    // active. The test has to follow m_State.Apply, which sets the programs.
    if (!device.IsShaderActive(kShaderFragment) && m_Combiners)
        device.SetTextureCombiners(m_Combiners, sheet);
    return channels ? channels : &m_Channels;
}

// Fills in bindings for a pass that declared none: position in all cases, normals for lighting,
// colour for a colour material mode, and then what each texture stage needs.
void Pass::ComputeDefaultChannelBindings(const PropertySheet* sheet)
{
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_State.GetLighting())
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_State.GetColorMaterialMode() != 0)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (size_t i = 0; i < m_Stages.size(); ++i)
        BindTexGenChannel(m_Channels, sheet, m_Stages[i].textureProperty, int(i));
    // A fragment program without a vertex program has no vertex bindings of its own to rely on, so
    // the channels for its textures are added to the pass's.
    if (m_State.HasProgram(kShaderFragment) && !m_State.HasProgram(kShaderVertex))
        m_State.GetProgram(kShaderFragment)->BindTextureChannels(m_Channels, sheet);
}

// Returns the mask of bound targets, but first completes the bindings in place, so it changes the
// pass. The shared texture coordinate target is expanded and then unbound, which means the sheet
// given on the first call settles which stages receive coordinates.
uint32_t Pass::GetChannels(const PropertySheet* sheet)
{
    // A source bound to this target stands for the coordinates of all texture stages, and is
    // spread over them below.
    const int kAllTexCoords = 4;
    if (m_Channels.GetTargetMask() == 0)
        ComputeDefaultChannelBindings(sheet);
    else if (m_State.HasProgram(kShaderVertex))
        m_Channels.Unbind(kAllTexCoords);
    else
    {
        const uint8_t source = m_Channels.GetSourceForTarget(kAllTexCoords);
        if (source != 0xFF)
        {
            for (size_t i = 0; i < m_Stages.size(); ++i)
            {
                int dimension = -1, texGen = -1;
                PropertySheet::GetTexEnvInfo(sheet, m_Stages[i].textureProperty, &dimension, &texGen);
                // Only stages whose texGen is 0 take the shared source. The preset of -1 skips a
                // stage for which the lookup writes nothing, and the range check drops stages
                // beyond the last vertex component.
                if (texGen == 0 && kVertexCompTexCoord0 + int(i) < kVertexCompCount)
                    m_Channels.Bind(source, kVertexCompTexCoord0 + int(i));
            }
            m_Channels.Unbind(kAllTexCoords);
            m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        }
    }
    return m_Channels.GetTargetMask();
}

// Equal results are meant to mark draws with the same pass, keywords and parameter values. The
// pass's address is part of the input, so a hash has no meaning in another run or after the pass
// is destroyed.
uint32_t Pass::ComputeProgramParameterHash(const ShaderKeywordMask& keywords, const PropertySheet* sheet) const
{
    // The pass's identity, the material's keywords, then each slot's packed values.
    std::vector<uint8_t> buffer(12);
    const uint32_t words[3] = {uint32_t(reinterpret_cast<uintptr_t>(this)), keywords.words[0], keywords.words[1]};
    std::memcpy(buffer.data(), words, sizeof(words));
    // Variants are chosen by the global keywords, as in SelectProgramVariants, while the keywords
    // argument only feeds the hash.
    const ShaderKeywordMask& global = GetGlobalShaderKeywordMask();
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        Prismol::Program* program = m_State.GetProgram(slot);
        GpuProgramFogVariants* variant = program ? program->GetSubProgram(global) : nullptr;
        if (variant == nullptr)
            continue;
        GpuProgramParameters& params = *variant->GetParameters(0);
        params.MakeReady();
        // An offset is kept because resizing can move the buffer; pointers are taken afterwards.
        // The block grows by the set's size plus 16 spare bytes and is then cut back to where
        // PrepareValues stopped, so unused bytes stay out of the hash.
        const size_t at = buffer.size();
        buffer.resize(at + size_t(params.GetValuesSize()) + 16);
        uint8_t* end = params.PrepareValues(sheet, buffer.data() + at, buffer.data() + at);
        buffer.resize(size_t(end - buffer.data()));
    }
    return MurmurHash2A(buffer.data(), int(buffer.size()), 0x9747B28C);
}
