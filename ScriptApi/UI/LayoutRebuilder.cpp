/*
 * Queues layout work, carries it out and answers what sizes a rect asks for. MarkLayoutForRebuild
 * climbs from a changed rect to the topmost enclosing layout group and queues an entry for it. At
 * the layout stage Rebuild measures children before parents and then places parents before
 * children, first for widths and then for heights. Size queries repeat many times within those
 * walks, so components are cached for each rect while a rebuild runs. Layout methods are looked up
 * by name on the interfaces and called virtually, so the names used at both ends must agree.
 */
#include "ScriptApi/UI/LayoutRebuilder.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"

namespace ZanthEngine::UI
{
typedef System::Collections::Generic::List<System::Object*> ObjectList;

namespace
{
// Lists borrowed from the shared component list pool.
ObjectList* TakeList()
{
    return Collections::ComponentListPool::Get();
}

// Pairs with TakeList; the list must not be used once it is back in the pool.
void GiveList(ObjectList* list)
{
    Collections::ComponentListPool::Release(list);
}

// A component with the layout interfaces it implements and whether it is an enabled, active behaviour
// (or no behaviour at all).
struct LayoutComponent
{
    System::Object* object;
    const Script::Class* klass;
    uint32_t interfaces; // bits of LayoutInterfaces()
    bool usable;
};

// The layout interfaces, in the order of the bits of LayoutComponent::interfaces.
const Script::Class* const* LayoutInterfaces()
{
    // ILayoutElement has to stay first, because the size queries test bit 0 directly. The number
    // of entries must match kLayoutInterfaceCount.
    static const Script::Class* const s_Interfaces[] = {
        Script::ClassOf<ILayoutElement>(), Script::ClassOf<ILayoutController>(), Script::ClassOf<ILayoutSelfController>(),
        Script::ClassOf<ILayoutGroup>(), Script::ClassOf<ILayoutIgnorer>()};
    return s_Interfaces;
}
constexpr int kLayoutInterfaceCount = 5;

// Which layout interfaces the class implements, worked out once per class.
uint32_t InterfacesOf(const Script::Class* klass)
{
    // Entries are never dropped, so a class must have its interfaces in place before the first
    // query about it.
    static std::unordered_map<const Script::Class*, uint32_t> s_Known;
    auto found = s_Known.find(klass);
    if (found != s_Known.end())
        return found->second;
    uint32_t bits = 0;
    for (int i = 0; i < kLayoutInterfaceCount; ++i)
        if (Script::IsSubclassOf(klass, LayoutInterfaces()[i]))
            bits |= 1u << i;
    s_Known.emplace(klass, bits);
    return bits;
}

// While a layout pass runs, each rect's components are read from the scene once: the pass asks the same
// rects for their sizes many times. The components stay alive in the scene for the length of the pass.
struct ComponentCache
{
    // Number of rebuilds under way; the cache is in use while it is above 0.
    int depth = 0;
    std::unordered_map<const void*, std::vector<LayoutComponent>> components;
    // The pass asks about one rect several times in a row.
    const void* lastKey = nullptr;
    // Points into components. An unordered_map keeps its elements in place when it grows, so the
    // pointer holds until the map is cleared.
    const std::vector<LayoutComponent>* last = nullptr;
};
ComponentCache s_ComponentCache;

// Opens the cache for a scope. Only the outermost scope empties it, so a nested rebuild keeps
// using what the outer one has read; a component enabled or added meanwhile goes unseen on rects
// already read.
struct CachedPass
{
    CachedPass() { ++s_ComponentCache.depth; }
    ~CachedPass()
    {
        if (--s_ComponentCache.depth == 0)
        {
            s_ComponentCache.components.clear();
            s_ComponentCache.lastKey = nullptr;
            s_ComponentCache.last = nullptr;
        }
    }
};

// A component that is not a behaviour has no enabled state and counts as usable.
bool Usable(System::Object* component)
{
    if (Behaviour* behaviour = Script::As<Behaviour>(component))
        return behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
    return true;
}

void ReadComponents(Transform* rect, std::vector<LayoutComponent>& out)
{
    ObjectList* list = TakeList();
    rect->get_gameObject()->GetComponents<Component>(list);
    out.clear();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        System::Object* component = list->get_Item(i);
        out.push_back({component, component->GetClass(), InterfacesOf(component->GetClass()), Usable(component)});
    }
    GiveList(list);
}

// The components of rect's game object, from the pass's cache while one runs.
const std::vector<LayoutComponent>& ComponentsOf(Transform* rect, std::vector<LayoutComponent>& scratch)
{
    // Outside a rebuild the result is the caller's scratch vector, read afresh, so the reference
    // is good only as long as scratch lives.
    if (s_ComponentCache.depth == 0)
    {
        ReadComponents(rect, scratch);
        return scratch;
    }
    if (s_ComponentCache.lastKey == rect)
        return *s_ComponentCache.last;
    auto found = s_ComponentCache.components.find(rect);
    if (found == s_ComponentCache.components.end())
    {
        found = s_ComponentCache.components.emplace(rect, std::vector<LayoutComponent>()).first;
        ReadComponents(rect, found->second);
    }
    s_ComponentCache.lastKey = rect;
    s_ComponentCache.last = &found->second;
    return found->second;
}

// Whether the component implements the interface (a layout interface, or any other).
bool Implements(const LayoutComponent& component, const Script::Class* interface)
{
    // Layout interfaces are answered from the stored bits; another interface needs the slower
    // class query below.
    for (int i = 0; i < kLayoutInterfaceCount; ++i)
        if (LayoutInterfaces()[i] == interface)
            return (component.interfaces & (1u << i)) != 0;
    return Script::IsSubclassOf(component.klass, interface);
}

// A rect's components of one interface, behaviours that are not enabled and active taken out.
struct LayoutComponents
{
    LayoutComponents(RectTransform* rect, const Script::Class* interface)
    {
        // The object pointers are copied into list, so scratch can end with the constructor.
        std::vector<LayoutComponent> scratch;
        for (const LayoutComponent& component : ComponentsOf(rect, scratch))
            if (component.usable && Implements(component, interface))
                list.push_back(component.object);
    }
    int32_t count() const { return int32_t(list.size()); }
    System::Object* operator[](int32_t i) const { return list[size_t(i)]; }
    std::vector<System::Object*> list;
};

const Script::Method* InterfaceMethod(const Script::Class* interface, const char* name)
{
    return Script::FindMethod(interface, name, 0);
}

struct LayoutMethods
{
    const Script::Method* inputHorizontal = InterfaceMethod(Script::ClassOf<ILayoutElement>(), "CalculateLayoutInputHorizontal");
    const Script::Method* inputVertical = InterfaceMethod(Script::ClassOf<ILayoutElement>(), "CalculateLayoutInputVertical");
    const Script::Method* setHorizontal = InterfaceMethod(Script::ClassOf<ILayoutController>(), "SetLayoutHorizontal");
    const Script::Method* setVertical = InterfaceMethod(Script::ClassOf<ILayoutController>(), "SetLayoutVertical");
    const Script::Method* priority = InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_layoutPriority");
    // Indexed by LayoutProperty. GetSizes adds 0, 1 or 2 to the first entry of an axis, so each
    // group of three must stay in the order minimum, preferred, flexible.
    const Script::Method* properties[6] = {
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_minWidth"),
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_preferredWidth"),
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_flexibleWidth"),
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_minHeight"),
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_preferredHeight"),
        InterfaceMethod(Script::ClassOf<ILayoutElement>(), "get_flexibleHeight"),
    };
};
const LayoutMethods& Methods()
{
    // The lookups are done once, on first use, so the interfaces must be registered before the
    // first size query.
    static const LayoutMethods s_Methods;
    return s_Methods;
}

RectTransform* ChildRect(RectTransform* rect, int32_t index)
{
    // Null when the child's transform is not a RectTransform, which the walks below skip.
    return Script::As<RectTransform>(rect->GetChild(index));
}

void CalculationPass(RectTransform* rect, const Script::Method* call)
{
    if (rect == nullptr)
        return;
    // A rect without a usable layout element ends the walk here, and whatever lies below it is not
    // measured.
    LayoutComponents elements(rect, Script::ClassOf<ILayoutElement>());
    if (elements.count() == 0)
        return;
    // Children come first, because a group adds up the sizes its children have just computed.
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        if (RectTransform* child = ChildRect(rect, i))
            CalculationPass(child, call);
    for (int32_t i = 0; i < elements.count(); ++i)
        Script::CallVirtual<void>(elements[i], call);
}

// Works from the top down, opposite to CalculationPass, as a child's space is known only after its
// parent has placed it.
void ControlPass(RectTransform* rect, const Script::Method* call)
{
    if (rect == nullptr)
        return;
    LayoutComponents controllers(rect, Script::ClassOf<ILayoutController>());
    if (controllers.count() == 0)
        return;
    const Script::Class* self = Script::ClassOf<ILayoutSelfController>();
    // Self controllers change the size of their own rect, so they run before the groups, which
    // divide that size among the children.
    for (int32_t i = 0; i < controllers.count(); ++i)
        if (Script::IsInstance(controllers[i], self))
            Script::CallVirtual<void>(controllers[i], call);
    for (int32_t i = 0; i < controllers.count(); ++i)
        if (!Script::IsInstance(controllers[i], self))
            Script::CallVirtual<void>(controllers[i], call);
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        if (RectTransform* child = ChildRect(rect, i))
            ControlPass(child, call);
}
} // namespace

System::Collections::Generic::Dictionary<System::Object*, System::Object*>* LayoutRebuilder::s_Queued = nullptr;

void LayoutRebuilder::ForgetQueued()
{
    // Empties the lookup table alone; the canvas registry's queue is not touched here.
    if (s_Queued != nullptr)
        s_Queued->Clear();
}

namespace
{
// Whether the rect has an enabled, active component of the interface. Outside a layout pass most
// rects asked (every rect turned on or off) have none at all, which the first-match query answers
// without reading every component into a list.
bool HasUsable(RectTransform* rect, const Script::Class* interface)
{
    if (s_ComponentCache.depth == 0)
    {
        Component* first = rect->GetComponent(Script::TypeOf(interface));
        if (first == nullptr)
            return false;
        if (Usable(first))
            return true;
    }
    // The first match may be disabled while a second component of the same interface is enabled,
    // so the full list decides.
    LayoutComponents found(rect, interface);
    return found.count() > 0;
}
} // namespace

bool LayoutRebuilder::ValidLayoutGroup(RectTransform* parent)
{
    return parent != nullptr && HasUsable(parent, Script::ClassOf<ILayoutGroup>());
}

bool LayoutRebuilder::ValidController(RectTransform* layoutRoot)
{
    return layoutRoot != nullptr && HasUsable(layoutRoot, Script::ClassOf<ILayoutController>());
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (ZanthEngine::Object::op_Equality(rect, nullptr))
        return;
    RectTransform* root = rect;
    // Climbs while the parent has an active layout group, since a changed child can alter each
    // group above it. For a label in a row in a column, the root is the column.
    for (;;)
    {
        RectTransform* parent = Script::As<RectTransform>(root->get_parent());
        if (!ValidLayoutGroup(parent))
            break;
        root = parent;
    }
    // After a climb, root is known to carry a layout group, which is itself a controller. Only a
    // rect that stayed its own root has to be checked for something that would drive it.
    if (root == rect && !ValidController(rect))
        return;
    if (s_Queued == nullptr)
        s_Queued = Script::New<System::Collections::Generic::Dictionary<System::Object*, System::Object*>>();
    System::Object* queued = nullptr;
    // An entry can outlast its place in the registry's queue, so a hit counts only if the queue
    // still contains it. Otherwise the new entry takes its place in s_Queued.
    if (s_Queued->TryGetValue(root, &queued) &&
        CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->Contains(queued))
        return; // an equal entry is queued already
    LayoutRebuilder* entry = Script::New<LayoutRebuilder>();
    entry->m_ToRebuild = root;
    entry->m_CachedHashFromTransform = root->GetInstanceID();
    s_Queued->set_Item(root, entry);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(entry);
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    // The other stages of a canvas update are ignored.
    if (executing != Layout)
        return;
    // One cache spans all four walks, which visit largely the same rects.
    CachedPass cached;
    const LayoutMethods& m = Methods();
    // Widths are settled completely before heights are measured, because a height can depend on
    // the width: an unconstrained grid counts its rows from the width it was given.
    CalculationPass(m_ToRebuild, m.inputHorizontal);
    ControlPass(m_ToRebuild, m.setHorizontal);
    CalculationPass(m_ToRebuild, m.inputVertical);
    ControlPass(m_ToRebuild, m.setVertical);
}

// Two entries are equal when they stand for the same rect, even as separate instances, so a second
// request for one root can be recognised.
bool LayoutRebuilder::Equals(System::Object* other)
{
    LayoutRebuilder* entry = Script::As<LayoutRebuilder>(other);
    return entry != nullptr && ZanthEngine::Object::op_Equality(m_ToRebuild, entry->m_ToRebuild);
}

System::String* LayoutRebuilder::ToString()
{
    // The string from ToUTF8 is a temporary that lives to the end of this statement, long enough
    // for its characters to be copied into text.
    const std::string text = std::string("(Layout Rebuilder for) ") +
                             (m_ToRebuild != nullptr ? Script::ToUTF8(m_ToRebuild->ToString()).c_str() : "null");
    return Script::NewString(text.c_str());
}

void LayoutRebuilder::Initialize()
{
    // Without the flag a repeated call would add a second handler to the event.
    static bool subscribed = false;
    if (subscribed)
        return;
    subscribed = true;
    const Script::Method* handler =
        Script::FindMethod(Script::ClassOf<LayoutRebuilder>(), "ReapplyDrivenProperties", 1);
    RectTransform::add_reapplyDrivenProperties(static_cast<RectTransform::ReapplyDrivenProperties*>(
        Script::CreateDelegate(Script::ClassOf<RectTransform::ReapplyDrivenProperties>(), nullptr, handler)));
}

// ----- LayoutUtility --------------------------------------------------------------------------------

float LayoutUtility::GetMinSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

// For each size the highest priority with a non-negative value wins, and among equal priorities
// the larger value. A group of priority 0 with minimum 120 and a LayoutElement of priority 1 with
// minimum 80 give 80; if the element holds -1, the group's 120 stands.
void LayoutUtility::GetSizes(RectTransform* rect, int32_t axis, float& min, float& preferred, float& flexible)
{
    // The three sizes of one axis in one walk of the components; each picks its own source as
    // GetLayoutProperty does.
    float value[3] = {0, 0, 0};
    min = preferred = flexible = 0;
    if (rect == nullptr)
        return;
    int32_t best[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::min()};
    const int32_t first = axis == 0 ? kMinWidth : kMinHeight;
    const LayoutMethods& m = Methods();
    std::vector<LayoutComponent> scratch;
    for (const LayoutComponent& entry : ComponentsOf(rect, scratch))
    {
        if (!entry.usable || (entry.interfaces & 1u) == 0)
            continue;
        const int32_t p = Script::CallVirtual<int32_t>(entry.object, m.priority);
        for (int k = 0; k < 3; ++k)
        {
            if (p < best[k])
                continue;
            const float v = Script::CallVirtual<float>(entry.object, m.properties[first + k]);
            // Skipped before best is raised, so a component without an opinion does not shut out
            // one of lower priority.
            if (v < 0)
                continue;
            if (p > best[k])
            {
                value[k] = v;
                best[k] = p;
            }
            else if (v > value[k])
                value[k] = v;
        }
    }
    min = value[0];
    // A preferred size below the minimum is lifted to it: 50 with a minimum of 80 is reported as
    // 80.
    preferred = std::max(value[0], value[1]);
    flexible = value[2];
}

float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    return std::max(GetLayoutProperty(rect, kMinWidth, 0), GetLayoutProperty(rect, kPreferredWidth, 0));
}

float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    return std::max(GetLayoutProperty(rect, kMinHeight, 0), GetLayoutProperty(rect, kPreferredHeight, 0));
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue)
{
    System::Object* source = nullptr;
    return GetLayoutProperty(rect, property, defaultValue, source);
}

// source receives the component whose value was taken and stays null when the default is returned.
// A null rect gives 0, whatever the default.
float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                       System::Object*& source)
{
    source = nullptr;
    if (rect == nullptr)
        return 0;
    float value = defaultValue;
    int32_t best = std::numeric_limits<int32_t>::min();
    const LayoutMethods& m = Methods();
    std::vector<LayoutComponent> scratch;
    for (const LayoutComponent& entry : ComponentsOf(rect, scratch))
    {
        if (!entry.usable || (entry.interfaces & 1u) == 0)
            continue;
        System::Object* component = entry.object;
        const int32_t p = Script::CallVirtual<int32_t>(component, m.priority);
        if (p < best)
            continue;
        const float v = Script::CallVirtual<float>(component, m.properties[property]);
        if (v < 0)
            continue;
        if (p > best)
        {
            value = v;
            best = p;
            source = component;
        }
        else if (v > value)
        {
            // Reached on equal priority with a larger value; when the values are equal too, the
            // earlier component stays the source.
            value = v;
            source = component;
        }
    }
    return value;
}

// Does not look at usable, so a disabled component is returned as well; callers that need an
// enabled one have to use HasUsable or LayoutComponents.
System::Object* LayoutUtility::FirstImplementing(Transform* rect, const Script::Class* interface)
{
    if (rect == nullptr)
        return nullptr;
    std::vector<LayoutComponent> scratch;
    for (const LayoutComponent& entry : ComponentsOf(rect, scratch))
        if (Implements(entry, interface))
            return entry.object;
    return nullptr;
}

void RegisterLayoutClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // These names must match the strings in LayoutMethods, which looks them up on this interface
    // with no parameters.
    Script::RegisterClass<ILayoutElement>(image, [](ClassBuilder<ILayoutElement>& c) {
        c.Name("ZanthEngine.UI", "ILayoutElement").Interface();
        c.AbstractMethod<void()>("CalculateLayoutInputHorizontal");
        c.AbstractMethod<void()>("CalculateLayoutInputVertical");
        c.AbstractMethod<float()>("get_minWidth");
        c.AbstractMethod<float()>("get_preferredWidth");
        c.AbstractMethod<float()>("get_flexibleWidth");
        c.AbstractMethod<float()>("get_minHeight");
        c.AbstractMethod<float()>("get_preferredHeight");
        c.AbstractMethod<float()>("get_flexibleHeight");
        c.AbstractMethod<int32_t()>("get_layoutPriority");
    });
    Script::RegisterClass<ILayoutController>(image, [](ClassBuilder<ILayoutController>& c) {
        c.Name("ZanthEngine.UI", "ILayoutController").Interface();
        c.AbstractMethod<void()>("SetLayoutHorizontal");
        c.AbstractMethod<void()>("SetLayoutVertical");
    });
    Script::RegisterClass<ILayoutGroup>(image, [](ClassBuilder<ILayoutGroup>& c) {
        // A group is thereby a controller too, so ControlPass and ValidController find it without
        // a separate case.
        c.Name("ZanthEngine.UI", "ILayoutGroup").Interface().Implements<ILayoutController>();
    });
    Script::RegisterClass<ILayoutSelfController>(image, [](ClassBuilder<ILayoutSelfController>& c) {
        c.Name("ZanthEngine.UI", "ILayoutSelfController").Interface().Implements<ILayoutController>();
    });
    Script::RegisterClass<ILayoutIgnorer>(image, [](ClassBuilder<ILayoutIgnorer>& c) {
        c.Name("ZanthEngine.UI", "ILayoutIgnorer").Interface();
        c.AbstractMethod<bool()>("get_ignoreLayout");
    });
    Script::RegisterClass<LayoutRebuilder>(image, [](ClassBuilder<LayoutRebuilder>& c) {
        c.Name("ZanthEngine.UI", "LayoutRebuilder").Implements<ICanvasElement>();
        ZANTH_PRIVATE_FIELD(m_ToRebuild);
        ZANTH_PRIVATE_FIELD(m_CachedHashFromTransform);
        c.StaticField("s_Queued", &LayoutRebuilder::s_Queued, Script::kFieldPrivate);
        ZANTH_METHOD(MarkLayoutForRebuild);
        // Initialize looks this method up by name with one parameter, so it has to stay registered
        // under that name.
        ZANTH_METHOD(ReapplyDrivenProperties);
        ZANTH_METHOD(Rebuild);
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(IsDestroyed);
        // These overrides let entries be compared by their rect instead of by instance.
        c.Virtual<&LayoutRebuilder::Equals>("Equals");
        c.Virtual<&LayoutRebuilder::GetHashCode>("GetHashCode");
        c.Virtual<&LayoutRebuilder::ToString>("ToString");
    });
    Script::RegisterClass<LayoutUtility>(image, [](ClassBuilder<LayoutUtility>& c) {
        // GetSizes, GetLayoutProperty and FirstImplementing are not in this table; they serve C++
        // callers.
        c.Name("ZanthEngine.UI", "LayoutUtility").Sealed();
        ZANTH_METHOD(GetMinSize);
        ZANTH_METHOD(GetPreferredSize);
        ZANTH_METHOD(GetFlexibleSize);
        ZANTH_METHOD(GetMinWidth);
        ZANTH_METHOD(GetMinHeight);
        ZANTH_METHOD(GetPreferredWidth);
        ZANTH_METHOD(GetPreferredHeight);
        ZANTH_METHOD(GetFlexibleWidth);
        ZANTH_METHOD(GetFlexibleHeight);
    });
}
} // namespace ZanthEngine::UI
