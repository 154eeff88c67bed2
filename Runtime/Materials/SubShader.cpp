/*
 * Builds subshaders from parse nodes or as copies, drops passes the device cannot run and derives
 * the data used for choosing passes. Passes are reference counted and can be shared between
 * subshaders, through UsePass or CreateCopy, so each list holds its own reference. ValidatePasses
 * decides whether a subshader survives, and ComputeLightModeInfo reads the passes and tags left to
 * set the light mode flags, shadow pass indices and queue. Those indices are positions in the pass
 * list, so changes to the list make them stale.
 */
#include "Runtime/Materials/SubShader.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderBuild.h"
#include "Runtime/Shaders/ParserPass.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Indexed by light mode number, so the order must match the list in ParseLightMode.
const char* const kLightModeNames[] = {"ALWAYS",      "VERTEX",     "VERTEXLM",    "VERTEXLMRGBM", "FORWARDBASE",
                                       "FORWARDADD",  "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};

// A pass without the tag (-1) matches no mode, not even ALWAYS.
bool PassHasLightMode(const Pass& pass, const char* name)
{
    const int value = pass.GetLightModeTagValue();
    return value != -1 && strcasecmp(GetShaderTagName(value), name) == 0;
}

bool IsShadowPass(const Pass& pass)
{
    return PassHasLightMode(pass, "SHADOWCASTER") || PassHasLightMode(pass, "SHADOWCOLLECTOR");
}

void WarnUnsupported(const char* format, const char* a, const char* b = nullptr)
{
    PrintConsole("WARNING: Shader ");
    PrintConsole(format, a, b);
}
} // namespace

SubShader::SubShader() : m_PropertyIDs(kMemDynamicArray) {}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Returns null when a UsePass brings in no pass, because the subshader would lack a pass its text
// asks for. Passes from UsePass are shared with the other shader, not rebuilt.
SubShader* SubShader::CreateFromParserSubShader(const ParserSubShader& node, ShaderDependencies& dependencies,
                                                bool onlyListed, ShaderParseErrors& errors, Shader* shader)
{
    SubShader* sub = new SubShader();
    sub->m_Passes.reserve(node.passes.size());
    for (const Prismol::ParserBasePass* base : node.passes)
    {
        switch (base->kind)
        {
        case Prismol::kParserPassNormal:
            sub->m_Passes.push_back(Pass::CreateFromParserPass(static_cast<const Prismol::ParserPass&>(*base), errors,
                                                               sub->m_PropertyIDs, shader));
            ++sub->m_UsablePassCount;
            break;
        case Prismol::kParserPassGrab:
            sub->m_Passes.push_back(Pass::CreateGrabPass(static_cast<const Prismol::ParserGrabPass&>(*base)));
            ++sub->m_UsablePassCount;
            break;
        case Prismol::kParserPassUse:
        {
            const EngineString& text = static_cast<const Prismol::ParserUsePass&>(*base).name;
            // Split at the last slash, since shader names contain slashes themselves:
            // "Group/Name/BASE" gives shader "Group/Name" and pass "BASE".
            const size_t slash = text.rfind('/');
            size_t added = 0;
            if (slash == EngineString::npos || slash == 0)
                errors.AddError(("UsePass: unable to separate shader/passname part in '" + text + "'").c_str(), -1, false);
            else
            {
                // A name longer than the shader-name storage is cut there rather than overrun.
                const EngineString shaderName = text.substr(0, std::min<size_t>(slash, 255));
                const EngineString passName = text.substr(slash + 1);
                Shader* used = FindShaderForBuild(shaderName, dependencies, onlyListed);
                const ParsedShader* parsed = used ? used->GetParsedForm() : nullptr;
                if (parsed && !parsed->subShaders.empty())
                {
                    const size_t before = sub->m_Passes.size();
                    // Only the first subshader of the used shader is searched.
                    AddPassesNamed(*parsed->subShaders[0], passName.c_str(), sub->m_Passes);
                    added = sub->m_Passes.size() - before;
                }
            }
            sub->m_UsablePassCount += int(added);
            if (added == 0)
            {
                // The destructor releases the passes gathered so far.
                delete sub;
                return nullptr;
            }
            break;
        }
        default:
            break;
        }
    }
    sub->m_Tags = node.tags;
    sub->m_LOD = node.LOD;
    return sub;
}

// Shares the passes instead of cloning them, with one more reference each. The light mode flags
// and the render queue are not copied; ComputeLightModeInfo derives them.
SubShader* SubShader::CreateCopy(const SubShader& source)
{
    SubShader* copy = new SubShader();
    copy->m_Passes = source.m_Passes;
    for (Pass* pass : copy->m_Passes)
        pass->Retain();
    // Counts the whole list again, even if validation had lowered the source's count.
    copy->m_UsablePassCount = int(source.m_Passes.size());
    copy->m_Tags = source.m_Tags;
    copy->m_PassFlags = source.m_PassFlags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    copy->m_ShadowCollectorPass = source.m_ShadowCollectorPass;
    return copy;
}

// The match is exact and case-sensitive, and several passes with the same name are all added. The
// owner of out must release each one.
void SubShader::AddPassesNamed(const SubShader& source, const char* name, std::vector<Pass*>& out)
{
    const size_t length = std::strlen(name);
    for (Pass* pass : source.m_Passes)
        if (pass->GetName().size() == length && std::memcmp(pass->GetName().c_str(), name, length) == 0)
        {
            pass->Retain();
            out.push_back(pass);
        }
}

// Returns whether the subshader can be kept. On false the list may already have lost passes, so
// the subshader is not meant to be used further.
bool SubShader::ValidatePasses(const Prismol::PropertySheet* sheet, const char* shaderName)
{
    if (m_Passes.empty())
        return true;
    const char* name = shaderName ? shaderName : "";
    bool removed = false;
    // The index advances only when a pass stays; after an erase the next pass has moved into slot
    // i.
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet, name))
        {
            ++i;
            continue;
        }
        // An unsupported shadow pass stays in the list and lowers only the usable count, so it
        // does not cost the subshader its other passes.
        if (IsShadowPass(*pass))
        {
            --m_UsablePassCount;
            ++i;
            continue;
        }
        // Without strict support the pass is removed with a warning and the verdict follows after
        // the loop. With it, one unsupported pass rejects the subshader at once, except a
        // VertexLMRGBM pass, which is dropped silently and leaves removed false.
        if (!gGraphicsCaps.strictPassSupport)
        {
            WarnUnsupported("Unsupported: '%s' - Pass '%s' removed.\n", name, pass->GetName().c_str());
            removed = true;
        }
        else if (!PassHasLightMode(*pass, "VertexLMRGBM"))
            return false;
        pass->Release();
        m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(i));
        --m_UsablePassCount;
    }
    if (!removed)
        return true;
    if (m_Passes.empty())
    {
        WarnUnsupported("Unsupported: '%s' - All passes removed\n", name);
        return false;
    }
    // After a removal the subshader survives only if nothing but shadow passes is left. Losing
    // FORWARDADD beside a working FORWARDBASE rejects it; losing the sole FORWARDBASE beside a
    // SHADOWCASTER keeps it for its shadows.
    for (Pass* pass : m_Passes)
        if (!IsShadowPass(*pass))
        {
            WarnUnsupported("Unsupported: '%s' - Has unsupported passes\n", name);
            return false;
        }
    m_OnlyShadowPasses = true;
    return true;
}

// Gathers one bit per kind of lighting: 1 vertex lit, 2 lightmapped vertex lit, 4 forward base, 8
// prepass. Forward add and shadow passes set no bit.
void SubShader::ComputeLightModeInfo()
{
    m_LightModeFlags = 0;
    m_ForwardAddShadows = false;
    bool always = false;
    static const int kShadowSupportTag = GetShaderTagID("SHADOWSUPPORT");
    for (Pass* pass : m_Passes)
    {
        switch (pass->GetLightMode())
        {
        case 0: always = true; break;
        case 1: m_LightModeFlags |= 1; break;
        case 2:
        case 3: m_LightModeFlags |= 2; break;
        case 4: m_LightModeFlags |= 4; break;
        case 5:
            m_ForwardAddPresent = true;
            m_ForwardAddShadows |= pass->GetState().HasShadowVariants() || pass->GetTags().count(kShadowSupportTag) != 0;
            break;
        case 6:
        case 7: m_LightModeFlags |= 8; break;
        default: break;
        }
    }
    // ALWAYS passes count only when no other mode set a bit; the subshader then qualifies as both
    // vertex lit and forward (1 | 4 = 5).
    if (m_LightModeFlags == 0 && always)
        m_LightModeFlags = 5;
    m_ShadowCasterPass = FindPassWithLightMode(8);
    m_ShadowCollectorPass = FindPassWithLightMode(9);

    static const int kNoShadowsTag = GetShaderTagID("ForceNoShadowCasting");
    static const int kTrue = GetShaderTagID("true");
    static const int kQueueTag = GetShaderTagID("QUEUE");
    ParserTagMap::const_iterator noShadows = m_Tags.find(kNoShadowsTag);
    if (noShadows != m_Tags.end() && noShadows->second == kTrue)
        m_CastsShadows = false;
    // Remains -1 when there is no queue tag or its name is unknown.
    m_RenderQueue = -1;
    ParserTagMap::const_iterator queue = m_Tags.find(kQueueTag);
    if (queue != m_Tags.end())
    {
        const char* text = GetShaderTagName(queue->second);
        int value = 0;
        if (ParseQueueName(text, value))
            m_RenderQueue = value;
        else
            ZANTH_LOG_ERROR("Undefined Queue: '%s'", text);
    }
}

// Gives a position in m_Passes, or -1. The search ends at the usable count, which can be smaller
// than the list after ValidatePasses.
int SubShader::FindPassWithLightMode(int lightMode) const
{
    if (lightMode < 0 || lightMode > 9)
        return -1;
    for (int i = 0; i < m_UsablePassCount && i < int(m_Passes.size()); ++i)
        if (PassHasLightMode(*m_Passes[size_t(i)], kLightModeNames[lightMode]))
            return i;
    return -1;
}

void SubShader::UpdatePassFlags(const Prismol::PropertySheet* sheet)
{
    m_PassFlags = 0;
    for (Pass* pass : m_Passes)
        m_PassFlags |= pass->GetPassFlags(sheet);
}

// Takes its own reference, so the caller keeps its own. Other passes move up by one, which leaves
// the stored shadow pass indices one short until ComputeLightModeInfo runs again.
void SubShader::InsertPassAtFront(Pass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_UsablePassCount;
}

// Passes may be shared, so this also affects other subshaders holding the same ones.
void SubShader::ReleaseDeviceResources()
{
    for (Pass* pass : m_Passes)
        pass->ReleaseDeviceResources();
}
