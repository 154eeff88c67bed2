/*
 * Implements the set, pools, setters and colour tween that the UI shares, and registers their
 * classes. The set keeps a list for order and a dictionary from element to index, and a change to
 * one must be matched in the other. Pools hand out the last released object and create one only
 * when their stack is empty; the two list pools are made on first use. A tween publishes blended
 * colours through its event: the runner needs Init first, then StartTween replaces the running
 * coroutine, which advances by one step for each resume.
 */
#include "ScriptApi/UICollections/UICollections.h"

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine::UI::Collections
{
// ----- IndexedSet -----------------------------------------------------------------------------------

void IndexedSet::Ctor()
{
    // Adding, removing and looking up use both fields without a null check, so this has to run
    // first.
    m_List = Script::New<ItemList>();
    m_Dictionary = Script::New<IndexMap>();
}

IndexedSet* IndexedSet::New()
{
    IndexedSet* set = Script::New<IndexedSet>();
    set->Ctor();
    return set;
}

// Ignores an element that is already a member, which keeps its position. Membership follows the
// dictionary's equality, not the reference alone.
void IndexedSet::Add(System::Object* item)
{
    if (m_Dictionary->ContainsKey(item))
        return;
    m_List->Add(item);
    // The list has already grown, so Count - 1 is the new element's index: the third element is
    // recorded at 2.
    m_Dictionary->Add(item, m_List->get_Count() - 1);
}

// Takes the index from the dictionary instead of searching the list. An element that isn't a
// member leaves the set unchanged.
bool IndexedSet::Remove(System::Object* item)
{
    int32_t index = -1;
    if (!m_Dictionary->TryGetValue(item, &index))
        return false;
    RemoveAt(index);
    return true;
}

// Fills the gap with the last element instead of shifting the rest, so only one recorded index
// needs changing, at the price of the order. Removing index 1 from {A, B, C, D} gives {A, D, C},
// with D recorded at 1.
void IndexedSet::RemoveAt(int32_t index)
{
    System::Object* item = m_List->get_Item(index);
    m_Dictionary->Remove(item);
    const int32_t last = m_List->get_Count() - 1;
    // If the removed element is itself the last, this step must be skipped: moved would be that
    // same element, and set_Item would enter it in the dictionary again.
    if (index != last)
    {
        System::Object* moved = m_List->get_Item(last);
        m_List->set_Item(index, moved);
        m_Dictionary->set_Item(moved, index);
    }
    // Dropping the end slot shifts nothing, so the other recorded indices stay valid.
    m_List->RemoveAt(last);
}

// Gives -1 for an element that isn't in the set.
int32_t IndexedSet::IndexOf(System::Object* item)
{
    int32_t index = -1;
    return m_Dictionary->TryGetValue(item, &index) ? index : -1;
}

void IndexedSet::set_Item(int32_t index, System::Object* value)
{
    System::Object* old = m_List->get_Item(index); // range check first
    // Assigning the reference already at this index is allowed. The test on old compares
    // references while the dictionary uses the elements' equality, so a different object equal to
    // a member is refused, even one equal to old.
    if (old != value && m_Dictionary->ContainsKey(value))
        Script::ThrowNew<System::ArgumentException>("An element with the same key already exists in the set.");
    // The old key goes before the new one is recorded. When old and value are the same reference,
    // the last line enters it again at the same index.
    m_Dictionary->Remove(old);
    m_List->set_Item(index, value);
    m_Dictionary->set_Item(value, index);
}

// Both must be emptied: a key left in the dictionary would make a later Add ignore that element.
void IndexedSet::Clear()
{
    m_List->Clear();
    m_Dictionary->Clear();
}

void IndexedSet::CopyTo(System::Array* array, int32_t arrayIndex)
{
    Script::ThrowIfNull(array);
    const int32_t count = m_List->get_Count();
    // Subtracting the count, rather than adding it to arrayIndex, avoids integer overflow. With
    // length 5 and 3 elements the highest start is 2; with length 2 the limit is -1, so every
    // start is refused.
    if (arrayIndex < 0 || arrayIndex > array->get_Length() - count)
        Script::ThrowNew<System::ArgumentException>("Destination array was not long enough.");
    for (int32_t i = 0; i < count; ++i)
        array->Elements<System::Object*>()[arrayIndex + i] = m_List->get_Item(i);
}

void IndexedSet::Insert(int32_t, System::Object*)
{
    Script::ThrowNew<System::NotSupportedException>("Random Access is not allowed on an IndexedSet.");
}

System::Object* IndexedSet::GetEnumerator()
{
    Script::ThrowNew<System::NotSupportedException>("The method or operation is not implemented: iterate by index.");
}

// The comparison must order elements consistently, as std::stable_sort requires; elements that
// compare as 0 keep their current order.
void IndexedSet::Sort(int32_t (*comparison)(System::Object* a, System::Object* b))
{
    const int32_t count = m_List->get_Count();
    // Sorting works on a copy, so the comparison never sees a half-sorted set.
    std::vector<System::Object*> items;
    items.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(m_List->get_Item(i));
    std::stable_sort(items.begin(), items.end(),
                     [comparison](System::Object* a, System::Object* b) { return comparison(a, b) < 0; });
    // The members stay the same, so the dictionary only gets new indices for existing keys.
    for (int32_t i = 0; i < count; ++i)
    {
        m_List->set_Item(i, items[size_t(i)]);
        m_Dictionary->set_Item(items[size_t(i)], i);
    }
}

// ----- pools ----------------------------------------------------------------------------------------

ObjectPool* ObjectPool::New(const Script::Class* elementClass, System::Delegate* actionOnGet,
                            System::Delegate* actionOnRelease)
{
    ObjectPool* pool = Script::New<ObjectPool>();
    pool->m_Stack = Script::New<System::Collections::Stack>();
    pool->m_ActionOnGet = actionOnGet;
    pool->m_ActionOnRelease = actionOnRelease;
    pool->m_ElementClass = elementClass;
    return pool;
}

namespace
{
// A missing action is simply skipped. The reference itself goes into the argument slot, not its
// address.
void RunAction(System::Delegate* action, System::Object* element)
{
    if (action == nullptr)
        return;
    void* args[1] = {element};
    Script::InvokeDelegate(action, args);
}

// Compares references over the occupied part of the stack's array, so the cost of a release grows
// with the number of pooled elements.
bool IsPooled(System::Collections::Stack* stack, System::Object* element)
{
    for (int32_t i = 0; i < stack->get_Count(); ++i)
        if (stack->_array->Elements<System::Object*>()[i] == element)
            return true;
    return false;
}
} // namespace

// Counts an element only when it is created, so the active number is what was created minus what
// is pooled. Two gets from an empty pool and one release give 2 in all, 1 inactive and 1 active.
System::Object* ObjectPool::Get()
{
    System::Object* element;
    if (m_Stack->get_Count() == 0)
    {
        element = System::Activator::CreateInstance(Script::TypeOf(m_ElementClass));
        ++m_CountAll;
    }
    else
        element = m_Stack->Pop();
    // Runs for new and reused elements alike.
    RunAction(m_ActionOnGet, element);
    return element;
}

void ObjectPool::Release(System::Object* element)
{
    // Any element already pooled, not only the top one: twice on the stack it would be handed out twice.
    if (IsPooled(m_Stack, element))
    {
        Debug::LogError(Script::NewString("Internal error. Trying to release an object that is already released to the pool."));
        return;
    }
    // Clearing before the push means the next Get receives an empty list and a pooled list doesn't
    // keep its former items referenced. The cast requires ItemList elements, so the flag belongs
    // only on pools of that class.
    if (m_ClearsLists)
        reinterpret_cast<ItemList*>(element)->Clear();
    // The element isn't on the stack yet, so an action that calls Get on this pool can't be handed
    // the same one.
    RunAction(m_ActionOnRelease, element);
    m_Stack->Push(element);
}

ObjectPool* CanvasListPool::s_CanvasListPool = nullptr;
ObjectPool* ComponentListPool::s_ComponentListPool = nullptr;

namespace
{
// Takes the static by reference so that one function can create either pool on first use and store
// it where later calls find it.
ObjectPool* ListPool(ObjectPool*& slot)
{
    if (slot == nullptr)
    {
        // No actions are needed, because the flag below makes Release clear the list itself.
        slot = ObjectPool::New(Script::ClassOf<ItemList>(), nullptr, nullptr);
        slot->m_ClearsLists = true;
    }
    return slot;
}
} // namespace

ItemList* CanvasListPool::Get()
{
    return reinterpret_cast<ItemList*>(ListPool(s_CanvasListPool)->Get());
}

void CanvasListPool::Release(ItemList* toRelease)
{
    ListPool(s_CanvasListPool)->Release(toRelease);
}

ItemList* ComponentListPool::Get()
{
    return reinterpret_cast<ItemList*>(ListPool(s_ComponentListPool)->Get());
}

void ComponentListPool::Release(ItemList* toRelease)
{
    ListPool(s_ComponentListPool)->Release(toRelease);
}

// ----- property setters -----------------------------------------------------------------------------

bool SetPropertyUtility::SetColor(Color& currentValue, Color newValue)
{
    // The comparison is exact, without tolerance, though +0 and -0 count as the same.
    if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b &&
        currentValue.a == newValue.a)
        return false;
    currentValue = newValue;
    return true;
}

// An equal but different object doesn't replace the current one: false is returned and the old
// reference stays.
bool SetPropertyUtility::SetClass(System::Object*& currentValue, System::Object* newValue)
{
    if (currentValue == nullptr && newValue == nullptr)
        return false;
    // With no current value there is nothing to call Equals on, and the new value is then known to
    // be non-null, so it is stored directly.
    if (currentValue != nullptr)
    {
        // Looked up once and kept; the virtual call then reaches the override of the current
        // object's class.
        static const Script::Method* s_Equals = Script::FindMethod(Script::ClassOf<System::Object>(), "Equals", 1);
        if (s_Equals != nullptr && Script::CallVirtual<bool>(currentValue, s_Equals, newValue))
            return false;
        // If the method can't be found, identity of the references decides.
        if (s_Equals == nullptr && currentValue == newValue)
            return false;
    }
    currentValue = newValue;
    return true;
}
} // namespace ZanthEngine::UI::Collections

// ----- tweens ---------------------------------------------------------------------------------------

namespace ZanthEngine::UI::CoroutineTween
{
// Blends all four channels, then puts back the start channels that the mode leaves alone. A mode
// other than alpha or RGB keeps the full blend. Without a target it does nothing.
void ColorTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    Color c = Color::Lerp(m_StartColor, m_TargetColor, floatPercentage);
    if (m_TweenMode == kColorTweenAlpha)
    {
        c.r = m_StartColor.r;
        c.g = m_StartColor.g;
        c.b = m_StartColor.b;
    }
    else if (m_TweenMode == kColorTweenRGB)
        c.a = m_StartColor.a;
    m_Target->Invoke(c);
}

// Creates the event on first use, which is what makes ValidTarget true. The tween is passed by
// value, so call this before StartTween: an event created afterwards would not be in the runner's
// copy.
void ColorTween::AddOnChangedCallback(Events::ZanthActionColor* callback)
{
    if (m_Target == nullptr)
        m_Target = Events::NewEvent<ColorTweenCallback>();
    m_Target->AddListener(callback);
}

ColorTweenRunner* ColorTweenRunner::New()
{
    return Script::New<ColorTweenRunner>();
}

namespace
{
// Taking the tween by value stores a copy in the coroutine's frame, so it outlives the StartTween
// call and later changes to the caller's fields don't reach it.
Script::Generator Start(ColorTween tweenInfo)
{
    if (!tweenInfo.ValidTarget())
        co_return;
    float elapsed = 0.0f;
    // A duration of zero or less skips the loop and goes straight to the target, which also keeps
    // the division below from meeting zero.
    while (elapsed < tweenInfo.get_duration())
    {
        // Time is added before publishing, so the first step is already past the start: 0.02 s of
        // 0.1 s gives 0.2. With scaled time, a delta of zero holds the tween at its current value.
        elapsed += tweenInfo.get_ignoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
        float percentage = elapsed / tweenInfo.get_duration();
        // The last step usually overshoots: 0.12 s of 0.1 s would be 1.2 and is held at 1.
        percentage = percentage < 0.0f ? 0.0f : (percentage > 1.0f ? 1.0f : percentage);
        tweenInfo.TweenValue(percentage);
        co_yield nullptr;
    }
    // Gives a tween without duration its only value. After a run through the loop it repeats the
    // target, which the last step already reached.
    tweenInfo.TweenValue(1.0f);
}
} // namespace

void ColorTweenRunner::StartTween(ColorTween info)
{
    if (m_CoroutineContainer == nullptr)
    {
        Debug::LogWarning(Script::NewString("Coroutine container not configured... did you forget to call Init?"));
        return;
    }
    // The previous tween is stopped before the new one starts, or both could write the same
    // property in turn. This also comes before the activity check, so an old tween can't resume
    // after the jump below.
    if (m_Tween != nullptr)
    {
        m_CoroutineContainer->StopCoroutine(m_Tween);
        m_Tween = nullptr;
    }
    // With an inactive host the end value is delivered at once, so listeners still reach the
    // target.
    if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
    {
        info.TweenValue(1.0f);
        return;
    }
    // Kept so that the next StartTween can stop it; it isn't reset when the tween finishes by
    // itself.
    m_Tween = Start(info);
    m_CoroutineContainer->StartCoroutine(m_Tween);
}
} // namespace ZanthEngine::UI::CoroutineTween

// One table: each shared collection, pool, setter and tween class of the image and its members.
void RegisterUICollectionClasses(Script::Image* image)
{
    using namespace ZanthEngine::UI::Collections;
    using namespace ZanthEngine::UI::CoroutineTween;
    using Script::ClassBuilder;
    // The dictionary type may already have been registered elsewhere, so it is added only when it
    // has no class yet, ahead of the set that has a field of it.
    if (Script::ClassOf<IndexMap>() == nullptr)
        Script::RegisterDictionary<System::Object*, int32_t>(image);
    Script::RegisterClass<IndexedSet>(image, [](ClassBuilder<IndexedSet>& c) {
        // The suffix `1 marks a generic type with one parameter; a single class over object
        // references stands for it.
        c.Name("ZanthEngine.UI.Collections", "IndexedSet`1");
        ZANTH_PRIVATE_FIELD(m_List);
        ZANTH_PRIVATE_FIELD(m_Dictionary);
        // The script name of a constructor isn't a C++ identifier, so the name is given
        // separately.
        ZANTH_METHOD_AS(".ctor", &IndexedSet::Ctor);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Remove);
        ZANTH_METHOD(RemoveAt);
        ZANTH_METHOD(Contains);
        ZANTH_METHOD(IndexOf);
        ZANTH_METHOD(get_Item);
        ZANTH_METHOD(set_Item);
        ZANTH_METHOD(get_Count);
        ZANTH_METHOD(get_IsReadOnly);
        ZANTH_METHOD(Clear);
        ZANTH_METHOD(CopyTo);
        ZANTH_METHOD(Insert);
    });
    Script::RegisterClass<ObjectPool>(image, [](ClassBuilder<ObjectPool>& c) {
        c.Name("ZanthEngine.UI", "ObjectPool`1");
        ZANTH_PRIVATE_FIELD(m_Stack);
        ZANTH_PRIVATE_FIELD(m_ActionOnGet);
        ZANTH_PRIVATE_FIELD(m_ActionOnRelease);
        ZANTH_PRIVATE_FIELD(m_CountAll);
        ZANTH_PRIVATE_FIELD(m_ClearsLists);
        ZANTH_METHOD(Get);
        ZANTH_METHOD(Release);
        ZANTH_METHOD(get_countAll);
        ZANTH_METHOD(get_countActive);
        ZANTH_METHOD(get_countInactive);
    });
    Script::RegisterClass<CanvasListPool>(image, [](ClassBuilder<CanvasListPool>& c) {
        c.Name("ZanthEngine.UI", "CanvasListPool").Sealed();
        c.StaticField("s_CanvasListPool", &CanvasListPool::s_CanvasListPool, Script::kFieldPrivate);
        ZANTH_METHOD(Get);
        ZANTH_METHOD(Release);
    });
    Script::RegisterClass<ComponentListPool>(image, [](ClassBuilder<ComponentListPool>& c) {
        c.Name("ZanthEngine.UI", "ComponentListPool").Sealed();
        c.StaticField("s_ComponentListPool", &ComponentListPool::s_ComponentListPool, Script::kFieldPrivate);
        ZANTH_METHOD(Get);
        ZANTH_METHOD(Release);
    });
    Script::RegisterClass<ColorTweenMode>(image, [](ClassBuilder<ColorTweenMode>& c) {
        // The slash marks a type nested in ColorTween.
        c.Name("ZanthEngine.UI.CoroutineTween", "ColorTween/ColorTweenMode");
    });
    Script::RegisterClass<ColorTweenCallback>(image, [](ClassBuilder<ColorTweenCallback>& c) {
        c.Name("ZanthEngine.UI.CoroutineTween", "ColorTween/ColorTweenCallback")
            .Parent<ZanthEngine::Events::ZanthEventColor>()
            .Serializable();
        ZANTH_METHOD_AS(".ctor", &ColorTweenCallback::Ctor);
    });
    Script::RegisterClass<ColorTween>(image, [](ClassBuilder<ColorTween>& c) {
        c.Name("ZanthEngine.UI.CoroutineTween", "ColorTween");
        ZANTH_PRIVATE_FIELD(m_Target);
        ZANTH_PRIVATE_FIELD(m_StartColor);
        ZANTH_PRIVATE_FIELD(m_TargetColor);
        ZANTH_PRIVATE_FIELD(m_TweenMode);
        ZANTH_PRIVATE_FIELD(m_Duration);
        ZANTH_PRIVATE_FIELD(m_IgnoreTimeScale);
        ZANTH_METHOD(TweenValue);
        ZANTH_METHOD(ValidTarget);
        ZANTH_METHOD(AddOnChangedCallback);
    });
    Script::RegisterClass<ColorTweenRunner>(image, [](ClassBuilder<ColorTweenRunner>& c) {
        // The script side sees this class under a generic name that differs from the C++ one.
        c.Name("ZanthEngine.UI.CoroutineTween", "TweenRunner`1");
        ZANTH_PRIVATE_FIELD(m_CoroutineContainer);
        ZANTH_PRIVATE_FIELD(m_Tween);
        ZANTH_METHOD(Init);
        ZANTH_METHOD(StartTween);
    });
}
