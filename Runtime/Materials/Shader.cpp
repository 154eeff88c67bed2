/*
 * Turns shader text into a form of subshaders and passes, and answers what rendering asks of it,
 * such as the active subshader, the shadow passes and the render queue. Parse builds the form from
 * the script text and PostLoad then chooses subshaders and shadow passes, so the two run in that
 * order. A shader whose text gives no usable form points at the error shader's form instead, and
 * ownership tests tell this borrowed form from one the shader must delete. The error shader, the
 * clear shader and the list of failed shaders are shared by all shaders.
 */
#include "Runtime/Materials/Shader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ShaderBuild.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderParseContext.h"

using Prismol::PropertySheet;


// --- Subshaders and the parsed form ---

ParsedShader::ParsedShader() : stateProperties(kMemDynamicArray), defaultProperties(new PropertySheet()) {}

ParsedShader::~ParsedShader()
{
    for (SubShader* subShader : subShaders)
        delete subShader;
    if (defaultProperties)
        defaultProperties->Release();
}

void ParsedShader::AppendFallbackSubShaders(ShaderDependencies& deps, bool onlyListed)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindShaderForBuild(fallbackName, deps, onlyListed);
    const ParsedShader* parsed = fallback ? fallback->GetParsedForm() : nullptr;
    if (parsed == nullptr || fallback == nullptr || !fallback->IsSupported())
    {
        if (parsed == nullptr || fallback == nullptr)
        {
            PrintConsole("Shader '%s': fallback shader '%s' not found\n", GetShaderParseContext().shaderName.c_str(),
                         fallbackName.c_str());
            return;
        }
    }
    // Copies go behind the subshaders already present, so ChooseSubShaders, which takes the first
    // that fits, reaches them last. Being copies, they can be deleted with this form.
    for (const SubShader* subShader : parsed->subShaders)
        subShaders.push_back(SubShader::CreateCopy(*subShader));
}

void ParsedShader::FinishBuild(ShaderDependencies& deps, bool onlyListed)
{
    const char* current = GetShaderParseContext().shaderName.c_str();
    for (const std::pair<EngineString, EngineString>& dependency : dependencies)
        if (FindShaderForBuild(dependency.second, deps, onlyListed) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", GetShaderParseContext().shaderName.c_str(),
                         dependency.first.c_str(), dependency.second.c_str());
    const EngineString shaderName = current;
    // Runs from the back so that erasing one leaves the indexes still to come unchanged. It
    // precedes the flags and dependencies below, which then see only subshaders that stay. All may
    // go, and Parse treats a form without subshaders as failed.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->ValidatePasses(defaultProperties, shaderName.c_str()))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + std::ptrdiff_t(i));
        }
    for (SubShader* subShader : subShaders)
    {
        subShader->UpdatePassFlags(defaultProperties);
        for (int i = 0; i < subShader->GetUsablePassCount() && i < subShader->GetPassCount(); ++i)
        {
            Pass* pass = subShader->GetPass(i);
            if (pass->GetKind() == Pass::kNormal)
                pass->GetState().CollectPropertyDependencies(*defaultProperties, stateProperties);
        }
    }
}

Pass* ParsedShader::FindPassWithLightMode(int lightMode) const
{
    // Subshaders are searched in order, without regard to LOD or to which one is active, so the
    // pass may belong to a subshader that is not the chosen one.
    for (const SubShader* subShader : subShaders)
    {
        const int index = subShader->FindPassWithLightMode(lightMode);
        if (index >= 0)
            return subShader->GetPass(index);
    }
    return nullptr;
}

void ParsedShader::PreparePassStates(uint32_t key, const PropertySheet* sheet)
{
    for (SubShader* subShader : subShaders)
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            if (subShader->GetPass(i)->GetKind() == Pass::kNormal)
                subShader->GetPass(i)->GetState().GetOrCreateDeviceStates(key, sheet);
}

void ParsedShader::ReleaseDeviceResources()
{
    for (SubShader* subShader : subShaders)
        subShader->ReleaseDeviceResources();
}

// Accepts a queue name in any case, alone or followed by an offset: "Geometry+100" gives 2100 and
// "Transparent-10" gives 2990. outQueue is written only on success, so the caller's default
// survives a bad name.
bool ParseQueueName(const char* text, int& outQueue)
{
    static const struct
    {
        const char* name;
        int value;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    std::string upper(text ? text : "");
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& queue : kQueues)
    {
        const size_t length = std::strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outQueue = queue.value;
            return true;
        }
        // strtol reads the sign with the digits and stops at the first other character, leaving
        // end at rest when there is no number. "GEOMETRYX" thus fails, while "GEOMETRY+5X" gives
        // 2005.
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end != rest)
        {
            outQueue = queue.value + int(offset);
            return true;
        }
    }
    return false;
}

void ParsedShader::ChooseSubShaders()
{
    for (SubShader* subShader : subShaders)
        subShader->ComputeLightModeInfo();
    const int limit = maximumLOD == -1 ? GetGlobalMaximumShaderLOD() : maximumLOD;
    const int count = int(subShaders.size());

    // The first subshader within the limit becomes active, so order decides, not the highest LOD.
    // With LODs 600, 300 and 200 and a limit of 400, the index is 1. When none fits, index 0
    // stays.
    activeSubShader = 0;
    for (int i = 0; i < count; ++i)
        if (subShaders[size_t(i)]->GetLOD() <= limit)
        {
            activeSubShader = i;
            break;
        }
    // Each slot looks for the first subshader within the limit that has the slot's light mode bit;
    // -1 means that no subshader was chosen for the path.
    for (int slot = 0; slot < 4; ++slot)
    {
        const int flag = 1 << slot;
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (subShaders[size_t(i)]->GetLOD() <= limit && (subShaders[size_t(i)]->GetLightModeFlags() & flag))
            {
                found = i;
                break;
            }
        // Forward and deferred give way to an earlier path that a smaller subshader index already serves.
        if (slot >= 2 && found != -1)
            for (int earlier = 0; earlier < slot; ++earlier)
                if (subShaderIndexPerPath[earlier] != -1 && subShaderIndexPerPath[earlier] < found)
                {
                    // With slot 0 at subshader 0 and slot 2 at subshader 1, slot 2 ends as -1. An
                    // equal index does not count, so one subshader can serve several paths.
                    found = -1;
                    break;
                }
        subShaderIndexPerPath[slot] = found;
    }

    renderQueue = 2000;
    ignoreProjector = false;
    if (count == 0)
        return;
    const ParserTagMap& activeTags = subShaders[size_t(activeSubShader)]->GetTags();
    ParserTagMap::const_iterator queueTag = activeTags.find(GetShaderTagID("QUEUE"));
    if (queueTag != activeTags.end())
    {
        const char* text = GetShaderTagName(queueTag->second);
        int queue = 2000;
        if (ParseQueueName(text, queue))
            renderQueue = queue;
        else
            ZANTH_LOG_ERROR("Undefined Queue: '%s'", text);
    }
    ParserTagMap::const_iterator projector = activeTags.find(GetShaderTagID("IGNOREPROJECTOR"));
    ignoreProjector = projector != activeTags.end() && projector->second == GetShaderTagID("true");
}

int ParsedShader::GetTag(int tagID, bool activeOnly) const
{
    if (activeOnly)
    {
        if (activeSubShader < 0 || activeSubShader >= int(subShaders.size()))
            return -1;
        const ParserTagMap& tags = subShaders[size_t(activeSubShader)]->GetTags();
        ParserTagMap::const_iterator it = tags.find(tagID);
        return it != tags.end() ? it->second : -1;
    }
    for (const SubShader* subShader : subShaders)
    {
        ParserTagMap::const_iterator it = subShader->GetTags().find(tagID);
        if (it != subShader->GetTags().end())
            return it->second;
    }
    return -1;
}

int ParsedShader::GetSubShaderQueue(int subShader) const
{
    // -1 marks a subshader without a queue of its own; it takes the one ChooseSubShaders read from
    // the active subshader's tags. The index must be in range.
    const int own = subShaders[size_t(subShader)]->GetRenderQueue();
    return own != -1 ? own : renderQueue;
}

const char* ParsedShader::FindDependencyName(const char* dependency) const
{
    for (const std::pair<EngineString, EngineString>& entry : dependencies)
        if (entry.first == dependency)
            return entry.second.c_str();
    return nullptr;
}

// --- Shader ---

namespace
{
// Plain pointers: a shader being destroyed no longer resolves through its instance id.
Shader* gErrorShader = nullptr;
Shader* gClearShader = nullptr;
bool gClearShaderLooked = false;
// Holds ids rather than pointers, so that a shader destroyed in between resolves to null in
// DeleteAllParsedShaders.
DynamicArray<InstanceID> gFailedShaders(kMemShader);

Shader* LoadBuiltinShader(const char* name)
{
    return static_cast<Shader*>(GetBuiltinResourceTable().GetResource(Shader::kClassID, name));
}

// Every loaded shader.
std::vector<Shader*> AllShaders()
{
    DynamicArray<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Shader::kClassID, &objects, false);
    std::vector<Shader*> shaders;
    for (Object* object : objects)
        shaders.push_back(static_cast<Shader*>(object));
    return shaders;
}

// Materials keep sheets built from a shader's defaults: they rebuild after the shader changed.
void RebuildMaterialProperties()
{
    DynamicArray<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Material::kClassID, &objects, false);
    for (Object* object : objects)
        static_cast<Material*>(object)->BuildProperties();
}

ParsedShader* ErrorForm()
{
    return gErrorShader ? gErrorShader->GetParsedForm() : nullptr;
}
} // namespace

void Shader::RegisterClass() { RegisterObjectClass<Shader>(kConcreteClass); }

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

Shader::~Shader()
{
    // Frees the form of an ordinary shader and leaves a borrowed one alone. For the error shader
    // it does nothing, as others may still point at that form; the block below clears their
    // pointers before the delete.
    DropParsedForm();
    if (gErrorShader == this)
    {
        // Shaders standing in with this one's form lose it with it.
        for (Shader* shader : AllShaders())
            if (shader != this && shader->m_Parsed == m_Parsed)
            {
                shader->m_Parsed = nullptr;
                shader->m_ShadowCasterPass = shader->m_ShadowCollectorPass = nullptr;
            }
        delete m_Parsed;
        m_Parsed = nullptr;
        gErrorShader = nullptr;
    }
    if (gClearShader == this)
        gClearShader = nullptr;
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Dependencies);
    // Stored shaders are always baked: their dependencies are resolved through the list above.
    bool baked = m_ShaderIsBaked;
    // While writing, only the local copy is forced to true; the live shader keeps its own flag.
    if constexpr (TransferFunction::kIsWriting)
        baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if constexpr (TransferFunction::kIsReading)
        m_ShaderIsBaked = baked;
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Shader)

bool Shader::OwnsParsedForm() const
{
    // The error shader owns the error form; any other shader pointing at it borrows it and must
    // not delete it.
    return m_Parsed != nullptr && (m_Parsed != ErrorForm() || gErrorShader == this);
}

void Shader::DropParsedForm()
{
    if (gErrorShader == this)
        return; // the error shader's form is freed with it
    if (OwnsParsedForm())
        delete m_Parsed;
    m_Parsed = nullptr;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
}

bool Shader::IsSupported() const
{
    // A shader standing in with the error form has passes to draw with but is not supported; the
    // error shader itself is.
    return m_Parsed != nullptr && (m_Parsed != ErrorForm() || gErrorShader == this);
}

void Shader::AwakeFromLoadThreaded()
{
    // Lets go of a borrowed form without deleting it. The parse is only marked as due here;
    // AwakeFromLoad or ParseIfPending carries it out.
    if (m_Parsed != nullptr && m_Parsed == ErrorForm() && gErrorShader != this)
    {
        m_Parsed = nullptr;
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    }
    m_ParsePending = true;
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Parse(m_Script.c_str(), m_Script.size());
    PostLoad();
}

void Shader::MainThreadCleanup()
{
    // A borrowed form is left alone, since the error shader and others standing in with it share
    // its device resources.
    if (OwnsParsedForm())
        m_Parsed->ReleaseDeviceResources();
}

bool Shader::SetScriptText(const EngineString& text, int extra)
{
    Super::SetScriptText(text, extra);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script.c_str(), m_Script.size());
    PostLoad();
    return IsSupported();
}

void Shader::ParseIfPending()
{
    if (!m_ParsePending)
        return;
    // The name in the shared parse context is copied and put back, so that a build already under
    // way goes on reporting under its own name.
    const EngineString current = GetShaderParseContext().shaderName;
    Parse(m_Script.c_str(), m_Script.size());
    PostLoad();
    GetShaderParseContext().shaderName = current;
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the work begins, so a ParseIfPending reached during it returns at once
    // instead of parsing again.
    m_ParsePending = false;
    if (gErrorShader == this)
    {
        delete m_Parsed; // the error shader is parsed again: its old form goes
        m_Parsed = nullptr;
        for (Shader* shader : AllShaders())
            if (shader != this && shader->m_Parsed != nullptr && !shader->OwnsParsedForm())
                shader->m_Parsed = nullptr;
    }
    else
        DropParsedForm();

    ParserShader* tree = nullptr;
    const int renderer = int(GetGfxDevice().GetRenderer());
    // A null form can still come with a tree. Its name is taken either way, so that the messages
    // below name the shader as its text does, and the tree is freed once the name is copied.
    ParsedShader* parsed = ParseShader(text, length, m_Dependencies, m_ShaderIsBaked, &tree, m_Errors, renderer, this);
    if (tree)
        m_ShaderName = tree->name;
    DestroyParserShader(tree);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    for (const ShaderParseError& report : m_Errors)
    {
        if (report.warning)
            ZANTH_LOG_WARNING("Shader warning in '%s': %s at line %d", m_ShaderName.c_str(), report.message.c_str(), report.line);
        else
            ZANTH_LOG_ERROR("Shader error in '%s': %s at line %d", m_ShaderName.c_str(), report.message.c_str(), report.line);
    }

    // Without fixed function, an active subshader that has only shadow passes gets the error
    // shader's first pass in front, so that it has something to draw with.
    Shader* error = gErrorShader;
    if (!gGraphicsCaps.hasFixedFunction && parsed && error && error != this && error->GetFirstPass() &&
        !parsed->subShaders.empty())
    {
        // Has to run before activeSubShader is read; PostLoad runs it again on the finished form.
        parsed->ChooseSubShaders();
        SubShader* active = parsed->subShaders[size_t(parsed->activeSubShader)];
        if (active->HasOnlyShadowPasses())
        {
            PrintConsole("WARNING: Shader ");
            PrintConsole("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
            active->InsertPassAtFront(error->GetFirstPass());
        }
    }
    if (parsed == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // The error shader cannot stand in for itself, so a failure there leaves it with no form.
        m_Parsed = error != this ? ErrorForm() : nullptr;
        return;
    }
    if (parsed->subShaders.empty())
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        ZANTH_LOG_ERROR("No valid subshaders in '%.255s'.shader", m_ShaderName.c_str());
        // The form is not stored in m_Parsed yet, so nothing else would free it.
        delete parsed;
        m_Parsed = error != this ? ErrorForm() : nullptr;
        return;
    }
    m_Parsed = parsed;
}

void Shader::PostLoad()
{
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    if (m_Parsed == nullptr)
        return;
    m_Parsed->ChooseSubShaders();
    // These are shader-wide substitutes: GetShadowCasterPass and GetShadowCollectorPass hand them
    // out for a subshader that has no such pass of its own.
    m_ShadowCasterPass = m_Parsed->FindPassWithLightMode(8);
    m_ShadowCollectorPass = m_Parsed->FindPassWithLightMode(9);
}

void Shader::SetParsedForm(ParsedShader* parsed)
{
    // Handing in the form already held must not drop it, as it would be deleted and then used.
    if (parsed != m_Parsed)
        DropParsedForm();
    m_Parsed = parsed;
    if (m_Parsed)
        m_ShaderName = m_Parsed->name;
    PostLoad();
}

PropertySheet* Shader::MakeProperties() const
{
    if (m_Parsed == nullptr)
        return nullptr;
    // A copy, so the caller can change values without touching the defaults. It has to be given
    // back with Release.
    return new PropertySheet(*m_Parsed->defaultProperties);
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_Parsed == nullptr)
        return -1;
    for (size_t i = 0; i < m_Parsed->subShaders.size(); ++i)
    {
        const ParserTagMap& tags = m_Parsed->subShaders[i]->GetTags();
        ParserTagMap::const_iterator it = tags.find(tagID);
        if (it != tags.end() && it->second == valueID)
            return int(i);
    }
    return -1;
}

SubShader* Shader::GetActiveSubShader() const
{
    if (m_Parsed == nullptr || m_Parsed->subShaders.empty())
        return nullptr;
    return m_Parsed->subShaders[size_t(m_Parsed->activeSubShader)];
}

int Shader::GetPassCount(int subShader) const
{
    if (m_Parsed == nullptr || subShader < 0 || subShader >= int(m_Parsed->subShaders.size()))
        return 0;
    return m_Parsed->subShaders[size_t(subShader)]->GetPassCount();
}

Pass* Shader::GetFirstPass() const
{
    // Looks at subshader 0, not the active one; if that has no passes the result is null, even
    // when later subshaders have some.
    if (m_Parsed == nullptr || m_Parsed->subShaders.empty() || m_Parsed->subShaders[0]->GetPassCount() == 0)
        return nullptr;
    return m_Parsed->subShaders[0]->GetPass(0);
}

const ChannelBindings* Shader::SetPass(int subShader, int pass, uint32_t stateKey, const PropertySheet* sheet)
{
    if (m_Parsed == nullptr || subShader < 0 || subShader >= int(m_Parsed->subShaders.size()))
        return nullptr;
    SubShader& sub = *m_Parsed->subShaders[size_t(subShader)];
    if (pass < 0 || pass >= sub.GetPassCount())
        return nullptr;
    return sub.GetPass(pass)->ApplyPass(stateKey, sheet, this);
}

Pass* Shader::GetShadowCasterPass(int subShader) const
{
    if (m_Parsed == nullptr || subShader < 0 || subShader >= int(m_Parsed->subShaders.size()))
        return nullptr;
    const SubShader& sub = *m_Parsed->subShaders[size_t(subShader)];
    // This test comes first, so a subshader that casts no shadows gets null even when a
    // shader-wide caster pass exists.
    if (!sub.GetCastsShadows())
        return nullptr;
    return sub.GetShadowCasterPassIndex() >= 0 ? sub.GetPass(sub.GetShadowCasterPassIndex()) : m_ShadowCasterPass;
}

Pass* Shader::GetShadowCollectorPass(int subShader) const
{
    if (m_Parsed == nullptr || subShader < 0 || subShader >= int(m_Parsed->subShaders.size()))
        return nullptr;
    const SubShader& sub = *m_Parsed->subShaders[size_t(subShader)];
    // Does not depend on GetCastsShadows: a subshader that casts no shadows can still have a
    // collector pass.
    return sub.GetShadowCollectorPassIndex() >= 0 ? sub.GetPass(sub.GetShadowCollectorPassIndex()) : m_ShadowCollectorPass;
}

Shader* Shader::GetDependency(const EngineString& name)
{
    if (m_Parsed == nullptr)
        return nullptr;
    const char* shaderName = m_Parsed->FindDependencyName(name.c_str());
    if (shaderName == nullptr || *shaderName == '\0')
        return nullptr;
    return FindShaderForBuild(shaderName, m_Dependencies, m_ShaderIsBaked);
}

Shader* Shader::GetErrorShader()
{
    if (Shader* shader = gErrorShader)
        return shader;
    // A failed load is not remembered, so the next call tries again, unlike in GetClearShader.
    Shader* shader = LoadBuiltinShader("Internal-ErrorShader.shader");
    gErrorShader = shader;
    return shader;
}

Shader* Shader::GetClearShader()
{
    if (Shader* shader = gClearShader)
        return shader;
    if (gClearShaderLooked)
        return nullptr;
    gClearShaderLooked = true;
    Shader* shader = LoadBuiltinShader("Internal-Clear.shader");
    gClearShader = shader;
    return shader;
}

void Shader::SetBuiltinShaders(Shader* errorShader, Shader* clearShader)
{
    gErrorShader = errorShader;
    gClearShader = clearShader;
    // Counts as looked up, so a null clear shader passed in stays null instead of being loaded on
    // demand.
    gClearShaderLooked = true;
}

void Shader::LoadDefaultShaders()
{
    GetErrorShader();
}

void Shader::RecordErrorFallback(Shader* shader)
{
    if (shader == nullptr)
        return;
    const InstanceID id = shader->GetInstanceID();
    if (std::find(gFailedShaders.begin(), gFailedShaders.end(), id) == gFailedShaders.end())
        gFailedShaders.push_back(id);
}

size_t Shader::GetFailedShaderCount()
{
    return gFailedShaders.size();
}

// Acts only on the shaders RecordErrorFallback listed: each gives up its own form and stands in
// with the error shader's. Destroyed shaders, those without a form of their own and the error
// shader are passed over.
void Shader::DeleteAllParsedShaders()
{
    if (gFailedShaders.empty())
        return;
    for (InstanceID id : gFailedShaders)
    {
        Shader* shader = PPtr<Shader>(id);
        if (shader == nullptr || !shader->OwnsParsedForm() || shader == gErrorShader)
            continue;
        shader->DropParsedForm();
        shader->m_Parsed = ErrorForm();
    }
    gFailedShaders.clear();
    RebuildMaterialProperties();
}

void Shader::ReloadAllShaders()
{
    std::vector<Shader*> shaders = AllShaders();
    // All these forms go before the first parse, so no shader can take fallback subshaders from a
    // form due for replacement. Shaders standing in with the error form are not marked here and
    // are parsed below only if already pending.
    for (Shader* shader : shaders)
        if (shader->OwnsParsedForm() && shader != gErrorShader)
        {
            shader->DropParsedForm();
            shader->m_ParsePending = true;
        }
    RebuildMaterialProperties();
    // The flag is tested again here because parsing one shader may already have parsed another.
    for (Shader* shader : shaders)
        if (shader->m_ParsePending)
            shader->ParseIfPending();
    RebuildMaterialProperties();
}

void Shader::UnloadDefaultParsedShader()
{
    gErrorShader = nullptr;
    gClearShader = nullptr;
    // Without this GetClearShader would go on returning null, as the pointer is gone but the
    // lookup would still count as done.
    gClearShaderLooked = false;
    gFailedShaders.clear();
}
