/*
 * Collects UI elements that need a layout or graphic rebuild and rebuilds them together just
 * before canvases render. Elements register through static calls that reach one shared registry,
 * created on first use, which subscribes its PerformUpdate to the canvas event. PerformUpdate
 * sweeps out dead elements, runs the layout stages and then the graphic stages, and empties each
 * queue. Two flags mark the pass in progress, and the registration methods use them to refuse
 * changes that would disturb it. Elements are reached by script interface dispatch, so any class
 * implementing ICanvasElement can take part.
 */
#include "ScriptApi/UI/CanvasUpdateRegistry.h"

#include <string>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/UI/LayoutRebuilder.h"
#include "ScriptApi/UIApi.h"

namespace ZanthEngine::UI
{
CanvasUpdateRegistry* CanvasUpdateRegistry::s_Instance = nullptr;

namespace
{
// The name and parameter count must match the abstract methods declared for ICanvasElement in
// RegisterCanvasUpdateRegistry.
const Script::Method* ElementMethod(const char* name, int parameters)
{
    return Script::FindMethod(Script::ClassOf<ICanvasElement>(), name, parameters);
}

// How an element is named in the registry's complaints: its game object's name, else its class.
std::string ElementName(System::Object* element)
{
    if (Component* component = Script::As<Component>(element))
        if (Object::op_Implicit(component))
            return std::string(Script::ToUTF8(component->get_gameObject()->get_name()).c_str()) + " (" +
                   element->klass->name + ")";
    return element->klass->name;
}
} // namespace

void CanvasElementRebuild(System::Object* element, CanvasUpdate executing)
{
    // Looked up once, on the first call, and kept; ICanvasElement must therefore be registered
    // before any element is rebuilt.
    static const Script::Method* s_Method = ElementMethod("Rebuild", 1);
    Script::CallVirtual<void>(element, s_Method, executing);
}

Transform* CanvasElementTransform(System::Object* element)
{
    static const Script::Method* s_Method = ElementMethod("get_transform", 0);
    return Script::CallVirtual<Transform*>(element, s_Method);
}

bool CanvasElementIsDestroyed(System::Object* element)
{
    static const Script::Method* s_Method = ElementMethod("IsDestroyed", 0);
    return Script::CallVirtual<bool>(element, s_Method);
}

// ----- the registry ---------------------------------------------------------------------------------

void CanvasUpdateRegistry::Ctor()
{
    m_LayoutRebuildQueue = IndexedSet::New();
    m_GraphicRebuildQueue = IndexedSet::New();
    // Found by name, so PerformUpdate has to remain among the methods registered at the end.
    const Script::Method* perform = Script::FindMethod(Script::ClassOf<CanvasUpdateRegistry>(), "PerformUpdate", 0);
    Canvas::add_willRenderCanvases(static_cast<Canvas::WillRenderCanvases*>(
        Script::CreateDelegate(Script::ClassOf<Canvas::WillRenderCanvases>(), this, perform)));
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        // Stored before Ctor runs, so a nested get_instance call would find this object instead of
        // creating and subscribing a second one.
        s_Instance = Script::New<CanvasUpdateRegistry>();
        s_Instance->Ctor();
    }
    return s_Instance;
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(System::Object* element)
{
    get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(System::Object* element)
{
    get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

// Each queue checks its own flag: during the graphic pass, the layout removal still goes through
// while the graphic one is refused and logged.
void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(System::Object* element)
{
    CanvasUpdateRegistry* registry = get_instance();
    registry->InternalUnRegisterCanvasElementForLayoutRebuild(element);
    registry->InternalUnRegisterCanvasElementForGraphicRebuild(element);
}

// Unlike the graphic version, this accepts elements during its own pass; RunStages reads the count
// on each step, so it also walks entries added meanwhile.
void CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(System::Object* element)
{
    if (element != nullptr)
        m_LayoutRebuildQueue->Add(element);
}

void CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(System::Object* element)
{
    if (element == nullptr)
        return;
    // The request is logged and dropped, not postponed. Registering during the layout pass is
    // fine, because the graphic queue runs after it.
    if (m_PerformingGraphicUpdate)
    {
        const std::string message = "Trying to add " + ElementName(element) +
                                    " for graphic rebuild while we are already inside a graphic rebuild loop. "
                                    "This is not supported.";
        Debug::LogError(Script::NewString(message.c_str()));
        return;
    }
    m_GraphicRebuildQueue->Add(element);
}

namespace
{
void LogRemovalDuringRebuild(System::Object* element)
{
    const std::string message = "Trying to remove " + ElementName(element) +
                                " from rebuild list while we are already inside a rebuild loop. This is not supported.";
    Debug::LogError(Script::NewString(message.c_str()));
}
} // namespace

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(System::Object* element)
{
    if (element == nullptr)
        return;
    // RunStages walks the queue by index, and a removal could move entries under it. The queue is
    // emptied when the pass ends anyway.
    if (m_PerformingLayoutUpdate)
    {
        LogRemovalDuringRebuild(element);
        return;
    }
    m_LayoutRebuildQueue->Remove(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(System::Object* element)
{
    if (element == nullptr)
        return;
    if (m_PerformingGraphicUpdate)
    {
        LogRemovalDuringRebuild(element);
        return;
    }
    m_GraphicRebuildQueue->Remove(element);
}

bool CanvasUpdateRegistry::ObjectValidForUpdate(System::Object* element)
{
    if (element == nullptr)
        return false;
    // Engine objects can be dead while the pointer is still set, so they get a further test; for
    // other script objects a non-null pointer is enough.
    if (ZanthEngine::Object* engineObject = Script::As<ZanthEngine::Object>(element))
        return ZanthEngine::Object::op_Implicit(engineObject);
    return true;
}

// Depth in the hierarchy: 0 for a root or for null, 2 for a grandchild of the root.
int32_t CanvasUpdateRegistry::ParentCount(Transform* child)
{
    if (child == nullptr)
        return 0;
    int32_t count = 0;
    for (Transform* parent = child->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

// Negative when x is nearer the root, so parents are laid out before their children: depths 1 and
// 3 give -2.
int32_t CanvasUpdateRegistry::SortLayoutList(System::Object* x, System::Object* y)
{
    return ParentCount(CanvasElementTransform(x)) - ParentCount(CanvasElementTransform(y));
}

// The stage is the outer loop, so all elements finish one stage before any begins the next.
void CanvasUpdateRegistry::RunStages(IndexedSet* queue, CanvasUpdate first, CanvasUpdate last)
{
    for (int32_t stage = first; stage <= last; ++stage)
        for (int32_t j = 0; j < queue->get_Count(); ++j)
        {
            System::Object* element = queue->get_Item(j);
            // One element's exception must not stop the others. It must not leave PerformUpdate
            // either, or the performing flag would stay set and later requests would be refused.
            try
            {
                // Tested again here because an earlier element's rebuild may have destroyed this
                // one since the sweep in PerformUpdate.
                if (ObjectValidForUpdate(element))
                    CanvasElementRebuild(element, CanvasUpdate(stage));
            }
            catch (System::Exception* exception)
            {
                Transform* context = nullptr;
                // Asking a failing element for its transform may throw as well; the first
                // exception is then logged without a context.
                try
                {
                    context = CanvasElementTransform(element);
                }
                catch (System::Exception*)
                {
                }
                Debug::LogException(exception, context);
            }
        }
}

void CanvasUpdateRegistry::PerformUpdate()
{
    // The null test comes first, as the destroyed test calls a method on the element. The sweep
    // must precede the sort, which asks every layout element for its transform.
    auto missing = [](System::Object* element) { return element == nullptr || CanvasElementIsDestroyed(element); };
    m_LayoutRebuildQueue->RemoveAll(missing);
    m_GraphicRebuildQueue->RemoveAll(missing);

    m_PerformingLayoutUpdate = true;
    m_LayoutRebuildQueue->Sort(&SortLayoutList);
    RunStages(m_LayoutRebuildQueue, Prelayout, PostLayout);
    // Emptied while the flag is still set; an element that needs another rebuild has to register
    // again.
    m_LayoutRebuildQueue->Clear();
    LayoutRebuilder::ForgetQueued();
    m_PerformingLayoutUpdate = false;

    // Graphics follow layout, so graphic requests made by layout rebuilds are served in this same
    // update. This queue is not sorted.
    m_PerformingGraphicUpdate = true;
    RunStages(m_GraphicRebuildQueue, PreRender, LatePreRender);
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
}

void RegisterCanvasUpdateRegistry(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<CanvasUpdate>(image, [](ClassBuilder<CanvasUpdate>& c) {
        c.Name("ZanthEngine.UI", "CanvasUpdate");
    });
    Script::RegisterClass<ICanvasElement>(image, [](ClassBuilder<ICanvasElement>& c) {
        c.Name("ZanthEngine.UI", "ICanvasElement").Interface();
        // These names and signatures are what the CanvasElement helpers above search for and call,
        // so both sides must change together.
        c.AbstractMethod<void(CanvasUpdate)>("Rebuild");
        c.AbstractMethod<Transform*()>("get_transform");
        c.AbstractMethod<bool()>("IsDestroyed");
    });
    Script::RegisterClass<CanvasUpdateRegistry>(image, [](ClassBuilder<CanvasUpdateRegistry>& c) {
        c.Name("ZanthEngine.UI", "CanvasUpdateRegistry");
        ZANTH_PRIVATE_FIELD(m_PerformingLayoutUpdate);
        ZANTH_PRIVATE_FIELD(m_PerformingGraphicUpdate);
        ZANTH_PRIVATE_FIELD(m_LayoutRebuildQueue);
        ZANTH_PRIVATE_FIELD(m_GraphicRebuildQueue);
        c.StaticField("s_Instance", &CanvasUpdateRegistry::s_Instance, Script::kFieldPrivate);
        ZANTH_METHOD(get_instance);
        ZANTH_METHOD(RegisterCanvasElementForLayoutRebuild);
        ZANTH_METHOD(RegisterCanvasElementForGraphicRebuild);
        ZANTH_METHOD(UnRegisterCanvasElementForRebuild);
        ZANTH_METHOD(IsRebuildingLayout);
        ZANTH_METHOD(IsRebuildingGraphics);
        ZANTH_METHOD(PerformUpdate);
    });
}
} // namespace ZanthEngine::UI
