#pragma once

// Small helpers the retained UI shares: an ordered set with constant-time membership, object pools
// that spare the collected heap during rebuilds, the property setters that decide what counts as a
// change, and the coroutine-driven colour tween with which graphics fade.

#include <cstdint>
#include <cstring>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/ZanthEvents.h"

namespace ZanthEngine
{
struct ScriptBehaviour;
}

namespace ZanthEngine::UI::Collections
{
typedef System::Collections::Generic::List<System::Object*> ItemList;
typedef System::Collections::Generic::Dictionary<System::Object*, int32_t> IndexMap;

// Elements are references: membership is the dictionary's (the elements' own equality and hash).
struct IndexedSet : System::Object
{
    ItemList* m_List;
    IndexMap* m_Dictionary;

    void Ctor();
    static IndexedSet* New();
    void Add(System::Object* item);
    bool Remove(System::Object* item);
    void RemoveAt(int32_t index);
    bool Contains(System::Object* item) { return m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(System::Object* item);
    System::Object* get_Item(int32_t index) { return m_List->get_Item(index); }
    // Replaces the element at index; an element already in the set is refused (ArgumentException)
    // before anything changes.
    void set_Item(int32_t index, System::Object* value);
    int32_t get_Count() { return m_List->get_Count(); }
    bool get_IsReadOnly() { return false; }
    void Clear();
    void CopyTo(System::Array* array, int32_t arrayIndex);
    // NotSupportedException: random insertion breaks the recorded indices.
    void Insert(int32_t index, System::Object* item);
    // NotImplementedException: iterate by index.
    System::Object* GetEnumerator();
    template<class P>
    void RemoveAll(P match)
    {
        int32_t i = 0;
        while (i < m_List->get_Count())
        {
            System::Object* item = m_List->get_Item(i);
            if (match(item))
                Remove(item); // the last element moves into slot i and is tested next
            else
                ++i;
        }
    }
    // Sorts by the comparison (negative: a first), then records every index again.
    void Sort(int32_t (*comparison)(System::Object* a, System::Object* b));
};

// A pool of objects of one class made with their parameterless constructor; the actions (ZanthAction
// forms of one reference argument, either may be null) run on every get and release.
struct ObjectPool : System::Object
{
    System::Collections::Stack* m_Stack;
    System::Delegate* m_ActionOnGet;
    System::Delegate* m_ActionOnRelease;
    int32_t m_CountAll;
    const Script::Class* m_ElementClass; // not a managed reference

    static ObjectPool* New(const Script::Class* elementClass, System::Delegate* actionOnGet,
                           System::Delegate* actionOnRelease);
    System::Object* Get();
    // An element already in the pool is refused with a logged error: it never stands twice.
    void Release(System::Object* element);
    int32_t get_countAll() { return m_CountAll; }
    int32_t get_countActive() { return m_CountAll - get_countInactive(); }
    int32_t get_countInactive() { return m_Stack->get_Count(); }

    // Native release hook for the list pools (clears the list); used instead of a delegate.
    bool m_ClearsLists;
};

// Class-wide pools of lists that come back empty.
struct CanvasListPool
{
    static ObjectPool* s_CanvasListPool;
    static ItemList* Get();
    static void Release(ItemList* toRelease);
};
struct ComponentListPool
{
    static ObjectPool* s_ComponentListPool;
    static ItemList* Get();
    static void Release(ItemList* toRelease);
};

// Store the new value when it counts as a change; return whether it did.
struct SetPropertyUtility
{
    // Any component differing (a NaN always differs).
    static bool SetColor(Color& currentValue, Color newValue);
    // The value type's own equality: here, its bytes.
    template<class T>
    static bool SetStruct(T& currentValue, T newValue)
    {
        if (memcmp(&currentValue, &newValue, sizeof(T)) == 0)
            return false;
        currentValue = newValue;
        return true;
    }
    // Plain reference tests for null, then the object's own Equals.
    static bool SetClass(System::Object*& currentValue, System::Object* newValue);
    template<class T>
    static bool SetClass(T*& currentValue, T* newValue)
    {
        System::Object* current = currentValue;
        const bool changed = SetClass(current, static_cast<System::Object*>(newValue));
        currentValue = static_cast<T*>(current);
        return changed;
    }
};
} // namespace ZanthEngine::UI::Collections

namespace ZanthEngine::UI::CoroutineTween
{
enum ColorTweenMode : int32_t
{
    kColorTweenAll = 0,
    kColorTweenRGB = 1,
    kColorTweenAlpha = 2,
};

// ZanthEvent<Color>.
struct ColorTweenCallback : Events::ZanthEventColor
{
    void Ctor() { Events::ZanthEventColor::Ctor(); }
};

struct ColorTween
{
    ColorTweenCallback* m_Target;
    Color m_StartColor;
    Color m_TargetColor;
    int32_t m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    int32_t get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(int32_t value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    void TweenValue(float floatPercentage);
    bool ValidTarget() const { return m_Target != nullptr; }
    void AddOnChangedCallback(Events::ZanthActionColor* callback);
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
};

// Runs one colour tween at a time on its host behaviour's coroutines.
struct ColorTweenRunner : System::Object
{
    ScriptBehaviour* m_CoroutineContainer;
    System::Collections::IEnumerator* m_Tween;

    static ColorTweenRunner* New();
    void Init(ScriptBehaviour* coroutineContainer) { m_CoroutineContainer = coroutineContainer; }
    void StartTween(ColorTween info);
};
} // namespace ZanthEngine::UI::CoroutineTween

void RegisterUICollectionClasses(Script::Image* image);
