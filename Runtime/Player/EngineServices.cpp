/*
 * Gathers small services that do not depend on each other: shader property ids for scripts,
 * ownership of an input event's command name, vertex welding, native plugin render events and
 * platform answers. The only lasting state is the plugin list and the device hooks, which
 * CallPluginRenderEvents brings together.
 */
#include "Runtime/Player/EngineServices.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The copy belongs to the caller and is released with ZANTH_FREE under kMemInput. Null stays null,
// while an empty name gets a block of its own for the terminator.
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ZANTH_MALLOC(kMemInput, length));
    std::memcpy(copy, name, length);
    return copy;
}

PluginDeviceHooks gPluginDevice = {};
} // namespace

int ScriptingPropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    EngineString text = ScriptingStringToUTF8(name);
    FastPropertyName property;
    return property.Init(text.c_str());
}

// The name is duplicated because each event frees its own in the destructor; sharing the pointer
// would free it twice.
InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      floatValue(other.floatValue), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), commandName(CopyName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // The copy is made before the old name goes: the source may be this event.
    char* name = CopyName(other.commandName);
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    floatValue = other.floatValue;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    ZANTH_FREE(kMemInput, commandName);
    commandName = name;
    return *this;
}

InputEvent::~InputEvent() { ZANTH_FREE(kMemInput, commandName); }

// Copying before freeing lets the caller pass this event's current name; null removes the name.
void InputEvent::SetCommandName(const char* name)
{
    char* copy = CopyName(name);
    ZANTH_FREE(kMemInput, commandName);
    commandName = copy;
}

// Merges vertices with equal positions, keeping the first of each. Positions A, B, A, C give the
// remap 0, 1, 0, 2 and shrink to A, B, C. The remap is filled even when false is returned, and is
// then the identity. Its entries are 16 bits wide, so at most 65536 positions fit.
bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap)
{
    const uint32_t count = uint32_t(positions.size());
    // The smallest power of two not below the count, so the mask can replace a modulo: 5 vertices
    // give 8 buckets and mask 7, none gives 1 and 0.
    uint32_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    const uint32_t mask = buckets - 1;
    // One block holds the chain heads, then one link per vertex, then a spare entry.
    int32_t* table = static_cast<int32_t*>(ZANTH_MALLOC(kMemTempAlloc, sizeof(int32_t) * (buckets + count + 1)));
    int32_t* heads = table;
    int32_t* links = table + buckets;
    for (uint32_t b = 0; b < buckets; ++b)
        heads[b] = -1;

    remap.resize(count);
    uint32_t unique = 0;
    for (uint32_t v = 0; v < count; ++v)
    {
        const Vector3f p = positions[v];
        uint32_t bits[3];
        std::memcpy(&bits[0], &p.x, 4);
        std::memcpy(&bits[1], &p.y, 4);
        std::memcpy(&bits[2], &p.z, 4);
        // The factors are odd, so a sign bit affects only the top bit, which the mask drops. 0.0
        // and -0.0 therefore share a bucket and the comparison below merges them.
        uint32_t h = (bits[0] + 11u * bits[1] - 17u * bits[2]) & 0x7FFFFFFFu;
        h = h ^ (h >> 12) ^ (h >> 22);
        uint32_t bucket = h & mask;
        int32_t match = -1;
        for (int32_t d = heads[bucket]; d != -1; d = links[d])
            if (positions[d].x == p.x && positions[d].y == p.y && positions[d].z == p.z)
            {
                match = d;
                break;
            }
        if (match >= 0)
            remap[v] = uint16_t(match);
        else
        {
            remap[v] = uint16_t(unique);
            // Compacts in place: unique never exceeds v, so no position still to be read is
            // overwritten.
            positions[unique] = p;
            links[unique] = heads[bucket];
            heads[bucket] = int32_t(unique);
            ++unique;
        }
    }
    ZANTH_FREE(kMemTempAlloc, table);
    if (unique == count)
        return false;
    positions.resize(unique);
    // Indices still count in the old numbering, so each must be below the old vertex count.
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

DynamicArray<NativePluginRecord>& GetNativePlugins()
{
    static DynamicArray<NativePluginRecord> plugins(kMemDynamicArray);
    return plugins;
}

void SetPluginDeviceHooks(const PluginDeviceHooks& hooks) { gPluginDevice = hooks; }

void CallPluginRenderEvents(int32_t eventID)
{
    if (gPluginDevice.getRealGfxDevice == nullptr)
        return;
    void* device = gPluginDevice.getRealGfxDevice();
    if (device == nullptr)
        return;
    DynamicArray<NativePluginRecord>& plugins = GetNativePlugins();
    // The size and record are read anew each turn, so a plugin added by a callback is still
    // reached in this pass.
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (plugins[i].renderEvent == nullptr)
            continue;
        if (gPluginDevice.beforePluginEvent != nullptr)
            gPluginDevice.beforePluginEvent(device);
        plugins[i].renderEvent(eventID);
        if (gPluginDevice.afterPluginEvent != nullptr)
            gPluginDevice.afterPluginEvent(device);
    }
}

int32_t GetRuntimePlatform() { return 8; }
int32_t GetDeviceType() { return 1; }
bool IsWebPlayerPlatform(int32_t platform) { return platform == 3 || platform == 5; }
