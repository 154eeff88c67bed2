#include "Runtime/Materials/Shader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

using Prismol::PropertySheet;


// --- Subshaders and the parsed form ---

void ShaderSubShaderRecord::ComputeRenderPathFlags()
{
    int flags = 0;
    bool hasAlways = false;
    for (int mode : passLightModes)
    {
        switch (mode)
        {
        case 0: hasAlways = true; break;
        case 1: flags |= 1; break;
        case 2:
        case 3: flags |= 2; break;
        case 4: flags |= 4; break;
        case 6:
        case 7: flags |= 8; break;
        default: break;
        }
    }
    renderPathFlags = (flags == 0 && hasAlways) ? 5 : flags;
}

ParsedShader::ParsedShader() : defaultProperties(new PropertySheet()) {}

ParsedShader::~ParsedShader()
{
    if (defaultProperties)
        defaultProperties->Release();
}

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
    for (ShaderSubShaderRecord& subShader : subShaders)
        subShader.ComputeRenderPathFlags();
    const int limit = maximumLOD == -1 ? GetGlobalMaximumShaderLOD() : maximumLOD;
    const int count = int(subShaders.size());

    activeSubShader = 0;
    for (int i = 0; i < count; ++i)
        if (subShaders[size_t(i)].LOD <= limit)
        {
            activeSubShader = i;
            break;
        }
    for (int slot = 0; slot < 4; ++slot)
    {
        const int flag = 1 << slot;
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (subShaders[size_t(i)].LOD <= limit && (subShaders[size_t(i)].renderPathFlags & flag))
            {
                found = i;
                break;
            }
        // Forward and deferred give way to an earlier path that a smaller subshader index already serves.
        if (slot >= 2 && found != -1)
            for (int earlier = 0; earlier < slot; ++earlier)
                if (subShaderIndexPerPath[earlier] != -1 && subShaderIndexPerPath[earlier] < found)
                {
                    found = -1;
                    break;
                }
        subShaderIndexPerPath[slot] = found;
    }

    renderQueue = 2000;
    ignoreProjector = false;
    if (count == 0)
        return;
    const ShaderSubShaderRecord& active = subShaders[size_t(activeSubShader)];
    std::map<int, int>::const_iterator queueTag = active.tags.find(GetShaderTagID("QUEUE"));
    if (queueTag != active.tags.end())
    {
        const char* text = GetShaderTagName(queueTag->second);
        int queue = 2000;
        if (ParseQueueName(text, queue))
            renderQueue = queue;
        else
            ZANTH_LOG_ERROR("Undefined Queue: '%s'", text);
    }
    std::map<int, int>::const_iterator projector = active.tags.find(GetShaderTagID("IGNOREPROJECTOR"));
    ignoreProjector = projector != active.tags.end() && projector->second == GetShaderTagID("true");
}

int ParsedShader::GetTag(int tagID, bool activeOnly) const
{
    if (activeOnly)
    {
        if (activeSubShader < 0 || activeSubShader >= int(subShaders.size()))
            return -1;
        const std::map<int, int>& tags = subShaders[size_t(activeSubShader)].tags;
        std::map<int, int>::const_iterator it = tags.find(tagID);
        return it != tags.end() ? it->second : -1;
    }
    for (const ShaderSubShaderRecord& subShader : subShaders)
    {
        std::map<int, int>::const_iterator it = subShader.tags.find(tagID);
        if (it != subShader.tags.end())
            return it->second;
    }
    return -1;
}

int ParsedShader::GetSubShaderQueue(int subShader) const
{
    const int own = subShaders[size_t(subShader)].queue;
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

void Shader::RegisterClass() { RegisterObjectClass<Shader>(kConcreteClass); }

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

Shader::~Shader()
{
    delete m_Parsed;
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Dependencies);
    // Stored shaders are always baked: their dependencies are resolved through the list above.
    bool baked = m_ShaderIsBaked;
    if constexpr (TransferFunction::kIsWriting)
        baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if constexpr (TransferFunction::kIsReading)
        m_ShaderIsBaked = baked;
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Shader)

void Shader::SetParsedForm(ParsedShader* parsed)
{
    if (parsed != m_Parsed)
        delete m_Parsed;
    m_Parsed = parsed;
    if (m_Parsed)
    {
        m_ShaderName = m_Parsed->name;
        m_Parsed->ChooseSubShaders();
    }
}

PropertySheet* Shader::MakeProperties() const
{
    if (m_Parsed == nullptr)
        return nullptr;
    return new PropertySheet(*m_Parsed->defaultProperties);
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_Parsed == nullptr)
        return -1;
    for (size_t i = 0; i < m_Parsed->subShaders.size(); ++i)
    {
        const std::map<int, int>& tags = m_Parsed->subShaders[i].tags;
        std::map<int, int>::const_iterator it = tags.find(tagID);
        if (it != tags.end() && it->second == valueID)
            return int(i);
    }
    return -1;
}

Shader* Shader::GetErrorShader()
{
    static PPtr<Shader> errorShader;
    if (Shader* shader = errorShader)
        return shader;
    Shader* shader = static_cast<Shader*>(GetBuiltinResourceTable().GetResource(kClassID, "Internal-ErrorShader.shader"));
    errorShader = PPtr<Shader>(shader);
    return shader;
}
