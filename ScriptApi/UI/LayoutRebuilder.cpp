#include "ScriptApi/UI/LayoutRebuilder.h"

#include <limits>
#include <string>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"

namespace ZanthEngine::UI
{
typedef System::Collections::Generic::List<System::Object*> ObjectList;

namespace
{
// A rect's components of one interface, behaviours that are not enabled and active taken out.
struct LayoutComponents
{
    LayoutComponents(RectTransform* rect, const Script::Class* interface) : list(Collections::ComponentListPool::Get())
    {
        rect->get_gameObject()->GetComponents<Component>(list);
        for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        {
            System::Object* component = list->get_Item(i);
            bool keep = Script::IsInstance(component, interface);
            if (keep)
                if (Behaviour* behaviour = Script::As<Behaviour>(component))
                    keep = behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
            if (!keep)
                list->RemoveAt(i);
        }
    }
    ~LayoutComponents() { Collections::ComponentListPool::Release(list); }
    int32_t count() const { return list->get_Count(); }
    System::Object* operator[](int32_t i) const { return list->get_Item(i); }
    ObjectList* list;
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
    static const LayoutMethods s_Methods;
    return s_Methods;
}

RectTransform* ChildRect(RectTransform* rect, int32_t index)
{
    return Script::As<RectTransform>(rect->GetChild(index));
}

void CalculationPass(RectTransform* rect, const Script::Method* call)
{
    if (rect == nullptr)
        return;
    LayoutComponents elements(rect, Script::ClassOf<ILayoutElement>());
    if (elements.count() == 0)
        return;
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        if (RectTransform* child = ChildRect(rect, i))
            CalculationPass(child, call);
    for (int32_t i = 0; i < elements.count(); ++i)
        Script::CallVirtual<void>(elements[i], call);
}

void ControlPass(RectTransform* rect, const Script::Method* call)
{
    if (rect == nullptr)
        return;
    LayoutComponents controllers(rect, Script::ClassOf<ILayoutController>());
    if (controllers.count() == 0)
        return;
    const Script::Class* self = Script::ClassOf<ILayoutSelfController>();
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
    if (s_Queued != nullptr)
        s_Queued->Clear();
}

bool LayoutRebuilder::ValidLayoutGroup(RectTransform* parent)
{
    if (parent == nullptr)
        return false;
    LayoutComponents groups(parent, Script::ClassOf<ILayoutGroup>());
    return groups.count() > 0;
}

bool LayoutRebuilder::ValidController(RectTransform* layoutRoot)
{
    if (layoutRoot == nullptr)
        return false;
    LayoutComponents controllers(layoutRoot, Script::ClassOf<ILayoutController>());
    return controllers.count() > 0;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (ZanthEngine::Object::op_Equality(rect, nullptr))
        return;
    RectTransform* root = rect;
    for (;;)
    {
        RectTransform* parent = Script::As<RectTransform>(root->get_parent());
        if (!ValidLayoutGroup(parent))
            break;
        root = parent;
    }
    if (root == rect && !ValidController(rect))
        return;
    if (s_Queued == nullptr)
        s_Queued = Script::New<System::Collections::Generic::Dictionary<System::Object*, System::Object*>>();
    System::Object* queued = nullptr;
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
    if (executing != Layout)
        return;
    const LayoutMethods& m = Methods();
    CalculationPass(m_ToRebuild, m.inputHorizontal);
    ControlPass(m_ToRebuild, m.setHorizontal);
    CalculationPass(m_ToRebuild, m.inputVertical);
    ControlPass(m_ToRebuild, m.setVertical);
}

bool LayoutRebuilder::Equals(System::Object* other)
{
    LayoutRebuilder* entry = Script::As<LayoutRebuilder>(other);
    return entry != nullptr && ZanthEngine::Object::op_Equality(m_ToRebuild, entry->m_ToRebuild);
}

System::String* LayoutRebuilder::ToString()
{
    const std::string text = std::string("(Layout Rebuilder for) ") +
                             (m_ToRebuild != nullptr ? Script::ToUTF8(m_ToRebuild->ToString()).c_str() : "null");
    return Script::NewString(text.c_str());
}

void LayoutRebuilder::Initialize()
{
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

float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty property, float defaultValue,
                                       System::Object*& source)
{
    source = nullptr;
    if (rect == nullptr)
        return 0;
    float value = defaultValue;
    int32_t best = std::numeric_limits<int32_t>::min();
    const LayoutMethods& m = Methods();
    ObjectList* all = Script::New<ObjectList>();
    rect->get_gameObject()->GetComponents<Component>(all);
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        System::Object* component = all->get_Item(i);
        if (!Script::IsInstance(component, Script::ClassOf<ILayoutElement>()))
            continue;
        if (Behaviour* behaviour = Script::As<Behaviour>(component))
            if (!behaviour->get_enabled() || !behaviour->get_isActiveAndEnabled())
                continue;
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
            value = v;
            source = component;
        }
    }
    return value;
}

void RegisterLayoutClasses(Script::Image* image)
{
    using Script::ClassBuilder;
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
        ZANTH_METHOD(ReapplyDrivenProperties);
        ZANTH_METHOD(Rebuild);
        ZANTH_METHOD(get_transform);
        ZANTH_METHOD(IsDestroyed);
        c.Virtual<&LayoutRebuilder::Equals>("Equals");
        c.Virtual<&LayoutRebuilder::GetHashCode>("GetHashCode");
        c.Virtual<&LayoutRebuilder::ToString>("ToString");
    });
    Script::RegisterClass<LayoutUtility>(image, [](ClassBuilder<LayoutUtility>& c) {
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
