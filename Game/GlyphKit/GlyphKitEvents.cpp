/*
 * Holds the storage for the event lists and the helpers that compare or search values. The lists
 * are static members, so every caller in the process adds to, removes from and raises the same
 * ones, and each starts empty. The comparisons share one rule: components are scaled, truncated
 * and compared as integers, so small differences do not count as a change.
 */
#include "Game/GlyphKit/GlyphKitEvents.h"

#include <cmath>

#include "Platform/ScriptRuntime/Array.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Quaternion.h"

namespace GlyphKit
{
GlyphKitEvent<void*, const Compute_DT_EventArgs&> GlyphKit_EventManager::COMPUTE_DT_EVENT;
GlyphKitEvent<bool, ZanthEngine::Material*> GlyphKit_EventManager::MATERIAL_PROPERTY_EVENT;
GlyphKitEvent<bool, GlyphTextFont*> GlyphKit_EventManager::FONT_PROPERTY_EVENT;
GlyphKitEvent<bool, ZanthEngine::Object*> GlyphKit_EventManager::SPRITE_ASSET_PROPERTY_EVENT;
GlyphKitEvent<bool, GlyphText*> GlyphKit_EventManager::GLYPHTEXT_PROPERTY_EVENT;
GlyphKitEvent<ZanthEngine::GameObject*, ZanthEngine::Material*, ZanthEngine::Material*>
    GlyphKit_EventManager::DRAG_AND_DROP_MATERIAL_EVENT;
GlyphKitEvent<bool, GlyphTextUI*> GlyphKit_EventManager::GLYPHTEXT_ZGUI_PROPERTY_EVENT;
GlyphKitEvent<ZanthEngine::Material*> GlyphKit_EventManager::BASE_MATERIAL_EVENT;
GlyphKitEvent<> GlyphKit_EventManager::OnPreRenderObject_Event;

std::u16string GlyphKit_ExtensionMethods::ArrayToString(const char16_t* chars, size_t length)
{
    std::u16string out;
    if (chars == nullptr)
        return out;
    for (size_t i = 0; i < length && chars[i] != 0; ++i)
        out.push_back(chars[i]);
    return out;
}

std::u16string GlyphKit_ExtensionMethods::ArrayToString(const System::Array* chars)
{
    if (chars == nullptr)
        return std::u16string();
    // Reads the elements as 16-bit characters without checking their type, so the array must be a
    // character array.
    return ArrayToString(static_cast<const char16_t*>(chars->Data()), size_t(chars->get_Length()));
}

namespace
{
// With accuracy 1, 0.2 and 0.9 both become 0 and match, while 0.9 and 1.0 do not. Truncation goes
// toward zero, so -0.5 and 0.5 match as well. The scaled value must fit in int32_t.
bool SameTruncated(float a, float b, int32_t accuracy)
{
    return int32_t(a * float(accuracy)) == int32_t(b * float(accuracy));
}
} // namespace

bool GlyphKit_ExtensionMethods::Compare(Vector3 a, Vector3 b, int32_t accuracy)
{
    return SameTruncated(a.x, b.x, accuracy) && SameTruncated(a.y, b.y, accuracy) && SameTruncated(a.z, b.z, accuracy);
}

// Compares components, not rotations: q and -q turn an object the same way but generally count as
// different.
bool GlyphKit_ExtensionMethods::Compare(const ZanthEngine::Quaternion& a, const ZanthEngine::Quaternion& b, int32_t accuracy)
{
    return SameTruncated(a.x, b.x, accuracy) && SameTruncated(a.y, b.y, accuracy) && SameTruncated(a.z, b.z, accuracy) &&
           SameTruncated(a.w, b.w, accuracy);
}

// Null entries are skipped but still hold their place: in a list of null and A, searching for A
// gives 1.
int32_t GlyphKit_ExtensionMethods::FindInstanceID(const std::vector<ZanthEngine::Object*>& list, ZanthEngine::Object* target)
{
    if (target == nullptr)
        return -1;
    const int32_t id = target->GetInstanceID();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr && list[i]->GetInstanceID() == id)
            return int32_t(i);
    return -1;
}
} // namespace GlyphKit
