/*
 * Turns UI elements into vertices and materials for their canvas renderers, and finds the elements
 * under a pointer. A property change goes through a V-prefixed wrapper, which runs the override of
 * the object's own class; the base versions set a flag, queue the element with
 * CanvasUpdateRegistry and tell listeners. Rebuild later works off those flags in the PreRender
 * stage. GraphicRegistry keeps a set of graphics per canvas, maintained by the enable, disable and
 * reparent callbacks, and GraphicRaycaster tests that set and appends its hits topmost first. The
 * pools, the registry and the sorting lists are static, so all instances share them.
 */
#include "ScriptApi/UI/Graphic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/ZanthEvents.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/Physics2DBindings.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/LayoutRebuilder.h"

namespace ZanthEngine::UI
{
// Filled by the first get_defaultGraphicMaterial call and kept from then on.
Material* Graphic::s_DefaultUI = nullptr;
// Filled by the first base OnEnable. get_mainTexture returns it without a test, so a graphic has
// to be enabled before its texture is asked for.
Texture2D* Graphic::s_WhiteTexture = nullptr;
Collections::ObjectPool* Graphic::s_VboPool = nullptr;
GraphicRegistry* GraphicRegistry::s_Instance = nullptr;
ObjectList* GraphicRegistry::s_EmptyList = nullptr;
// Scratch list of the static Raycast, cleared on entry, so its contents last only until the next
// pointer test of any raycaster.
ObjectList* GraphicRaycaster::s_SortedGraphics = nullptr;
// Filled by the engine in pairs: an index into the canvas's graphic list at 2k, the outcome of the
// engine's test at 2k + 1.
GraphicRaycaster::HitList* GraphicRaycaster::s_CandidateHits = nullptr;

namespace
{
// The override the object's class runs for the named virtual of klass.
#define ZANTH_UI_VIRTUAL(klass, name, count)                                                 \
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<klass>(), name, count); \
    (void)0

bool SameEngineObject(Object* a, Object* b)
{
    return ZanthEngine::Object::op_Equality(a, b);
}
} // namespace

// Template for a quad's corners: white, with the normal towards -z and the tangent along +x.
// OnFillVBO overwrites position, colour and uv0 and keeps the rest.
UIVertex SimpleVert()
{
    UIVertex v;
    v.position = Vector3(0, 0, 0);
    v.normal = Vector3(0, 0, -1);
    v.color = Color32(255, 255, 255, 255);
    v.uv0 = Vector2(0, 0);
    v.uv1 = Vector2(0, 0);
    v.tangent = Vector4(1, 0, 0, -1);
    return v;
}

// ----- dispatch -------------------------------------------------------------------------------------

void Graphic::VSetAllDirty()
{
    // The static sits inside the wrapper, so the lookup by name runs once and later calls only
    // dispatch. The name and argument count are plain text to the compiler: they have to match the
    // entry in RegisterGraphicClasses. The wrappers below work the same way.
    ZANTH_UI_VIRTUAL(Graphic, "SetAllDirty", 0);
    Script::CallVirtual<void>(this, s_Method);
}
void Graphic::VSetLayoutDirty()
{
    ZANTH_UI_VIRTUAL(Graphic, "SetLayoutDirty", 0);
    Script::CallVirtual<void>(this, s_Method);
}
void Graphic::VSetVerticesDirty()
{
    ZANTH_UI_VIRTUAL(Graphic, "SetVerticesDirty", 0);
    Script::CallVirtual<void>(this, s_Method);
}
void Graphic::VSetMaterialDirty()
{
    ZANTH_UI_VIRTUAL(Graphic, "SetMaterialDirty", 0);
    Script::CallVirtual<void>(this, s_Method);
}
Material* Graphic::VMaterial()
{
    ZANTH_UI_VIRTUAL(Graphic, "get_material", 0);
    return Script::CallVirtual<Material*>(this, s_Method);
}
Material* Graphic::VDefaultMaterial()
{
    ZANTH_UI_VIRTUAL(Graphic, "get_defaultMaterial", 0);
    return Script::CallVirtual<Material*>(this, s_Method);
}
Material* Graphic::VMaterialForRendering()
{
    ZANTH_UI_VIRTUAL(Graphic, "get_materialForRendering", 0);
    return Script::CallVirtual<Material*>(this, s_Method);
}
Texture* Graphic::VMainTexture()
{
    ZANTH_UI_VIRTUAL(Graphic, "get_mainTexture", 0);
    return Script::CallVirtual<Texture*>(this, s_Method);
}
void Graphic::VUpdateGeometry()
{
    ZANTH_UI_VIRTUAL(Graphic, "UpdateGeometry", 0);
    Script::CallVirtual<void>(this, s_Method);
}
void Graphic::VUpdateMaterial()
{
    ZANTH_UI_VIRTUAL(Graphic, "UpdateMaterial", 0);
    Script::CallVirtual<void>(this, s_Method);
}
void Graphic::VOnFillVBO(VertexList* vbo)
{
    ZANTH_UI_VIRTUAL(Graphic, "OnFillVBO", 1);
    Script::CallVirtual<void>(this, s_Method, vbo);
}
bool Graphic::VRaycast(Vector2 sp, Camera* eventCamera)
{
    ZANTH_UI_VIRTUAL(Graphic, "Raycast", 2);
    return Script::CallVirtual<bool>(this, s_Method, sp, eventCamera);
}
// Looked up on UIBehaviour rather than Graphic, because IsActive belongs to the base class and
// isn't in Graphic's own table below.
bool IsActiveVirtual(EventSystems::UIBehaviour* behaviour)
{
    ZANTH_UI_VIRTUAL(EventSystems::UIBehaviour, "IsActive", 0);
    return Script::CallVirtual<bool>(behaviour, s_Method);
}

bool Graphic::VIsActive()
{
    return IsActiveVirtual(this);
}

// ----- pools ----------------------------------------------------------------------------------------

void Graphic::PrepareVbo(System::Object* list)
{
    auto* vertices = reinterpret_cast<VertexList*>(list);
    // A list that has already grown is left alone: one with capacity 1000 keeps it, while one with
    // capacity 4 is set up again with 300.
    if (vertices->get_Capacity() < 300)
        vertices->Ctor(300); // still empty: a fresh list of the capacity
}

void Graphic::ClearVbo(System::Object* list)
{
    reinterpret_cast<VertexList*>(list)->Clear();
}

Collections::ObjectPool* Graphic::VboPool()
{
    if (s_VboPool == nullptr)
    {
        // The pool calls back through script delegates, and these are built from registered
        // methods. PrepareVbo and ClearVbo therefore need their entries in RegisterGraphicClasses,
        // with one argument each.
        const Script::Class* action = Script::ClassOf<Events::ZanthActionObject>();
        static const Script::Method* s_Prepare = Script::FindMethod(Script::ClassOf<Graphic>(), "PrepareVbo", 1);
        static const Script::Method* s_Clear = Script::FindMethod(Script::ClassOf<Graphic>(), "ClearVbo", 1);
        s_VboPool = Collections::ObjectPool::New(Script::ClassOf<VertexList>(),
                                                 Script::CreateDelegate(action, nullptr, s_Prepare),
                                                 Script::CreateDelegate(action, nullptr, s_Clear));
    }
    return s_VboPool;
}

// The caller holds the list until it passes it to ReleaseVbo; PooledVbo pairs the two calls.
VertexList* Graphic::GetVbo()
{
    return reinterpret_cast<VertexList*>(VboPool()->Get());
}

void Graphic::ReleaseVbo(VertexList* list)
{
    VboPool()->Release(list);
}

// The list comes from the shared component pool, so each call needs a matching ReleaseComponents.
// The same goes for ComponentsOf.
ObjectList* Graphic::Components()
{
    ObjectList* list = Collections::ComponentListPool::Get();
    get_gameObject()->GetComponents<Component>(list);
    return list;
}

ObjectList* Graphic::ComponentsOf(const Script::Class* interface)
{
    ObjectList* list = Collections::ComponentListPool::Get();
    get_gameObject()->GetComponentsForListInternal(Script::TypeOf(interface), Script::TypeOf<Component>(), false, true,
                                                   false, list);
    return list;
}

void Graphic::ReleaseComponents(ObjectList* list)
{
    Collections::ComponentListPool::Release(list);
}

namespace
{
// A pooled component list of one game object, handed back however the scope ends.
struct GraphicComponents
{
    explicit GraphicComponents(Graphic* graphic) : list(graphic->Components()) {}
    // Only those implementing the interface (asked of the engine, which skips engine components at once).
    GraphicComponents(Graphic* graphic, const Script::Class* interface) : list(graphic->ComponentsOf(interface)) {}
    ~GraphicComponents() { Graphic::ReleaseComponents(list); }
    int32_t count() const { return list->get_Count(); }
    System::Object* operator[](int32_t i) const { return list->get_Item(i); }
    ObjectList* list;
};
// The destructor gives the list back, so UpdateGeometry needs no release of its own.
struct PooledVbo
{
    PooledVbo() : list(Graphic::GetVbo()) {}
    ~PooledVbo() { Graphic::ReleaseVbo(list); }
    VertexList* list;
};

// Calls through the interface, so the modifier's own class decides what happens. The list is
// edited in place, and the next modifier works on the result.
void ModifyVertices(System::Object* modifier, VertexList* verts)
{
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<IVertexModifier>(), "ModifyVertices", 1);
    Script::CallVirtual<void>(modifier, s_Method, verts);
}
Material* GetModifiedMaterial(System::Object* modifier, Material* baseMaterial)
{
    static const Script::Method* s_Method =
        Script::FindMethod(Script::ClassOf<IMaterialModifier>(), "GetModifiedMaterial", 1);
    return Script::CallVirtual<Material*>(modifier, s_Method, baseMaterial);
}
// Runs as the last step of OnEnable and OnDisable, when the graphic's own state is already
// settled. The components come from the graphic's game object, so the graphic itself is told too
// if its class implements the interface.
void TellSiblings(Graphic* graphic)
{
    static const Script::Method* s_Method =
        Script::FindMethod(Script::ClassOf<IGraphicEnabledDisabled>(), "OnSiblingGraphicEnabledDisabled", 0);
    GraphicComponents components(graphic, Script::ClassOf<IGraphicEnabledDisabled>());
    for (int32_t i = 0; i < components.count(); ++i)
        Script::CallVirtual<void>(components[i], s_Method);
}
} // namespace

// ----- Graphic --------------------------------------------------------------------------------------

void Graphic::Ctor()
{
    ScriptBehaviour::Ctor();
    m_Color = Color(1, 1, 1, 1);
    // CrossFadeColor starts tweens on the runner without a null test, so it has to exist, and know
    // its owner, from construction on.
    m_ColorTweenRunner = CoroutineTween::ColorTweenRunner::New();
    m_ColorTweenRunner->Init(this);
}

// Fades the colour held by the canvas renderer and leaves m_Color alone. The vertices therefore
// need no rebuild during a fade, and get_color isn't affected by it.
void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (ZanthEngine::Object::op_Equality(renderer, nullptr) || (!useRGB && !useAlpha))
        return;
    // The fade starts from what the renderer shows now, so one begun halfway through another goes
    // on from the current colour instead of jumping back.
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
        return;
    CoroutineTween::ColorTween tween{};
    tween.m_Duration = duration;
    tween.m_StartColor = current;
    tween.m_TargetColor = targetColor;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    // At least one of the two flags is set by now, so the last branch can only mean alpha: useRGB
    // false and useAlpha true gives kColorTweenAlpha.
    tween.m_TweenMode = useRGB && useAlpha ? CoroutineTween::kColorTweenAll
                        : useRGB           ? CoroutineTween::kColorTweenRGB
                                           : CoroutineTween::kColorTweenAlpha;
    tween.AddOnChangedCallback(Events::MakeAction<Events::ZanthActionColor>(renderer, "SetColor"));
    m_ColorTweenRunner->StartTween(tween);
}

void Graphic::set_color(Color value)
{
    // Setting the same colour again queues nothing, so repeated calls with one value are cheap. A
    // new colour marks the vertices, not the material, because OnFillVBO writes the colour into
    // each vertex.
    if (m_Color.r == value.r && m_Color.g == value.g && m_Color.b == value.b && m_Color.a == value.a)
        return;
    m_Color = value;
    VSetVerticesDirty();
}

RectTransform* Graphic::get_rectTransform()
{
    // A plain null test: once found, the rect transform isn't looked up again.
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (ZanthEngine::Object::op_Equality(m_CanvasRender, nullptr))
        m_CanvasRender = GetComponent<CanvasRenderer>();
    return m_CanvasRender;
}

Canvas* Graphic::get_canvas()
{
    // The result can still be null, since CacheCanvas leaves the field alone when it finds
    // nothing. Callers here either test for that or pass it to GraphicRegistry, which ignores a
    // null canvas.
    if (ZanthEngine::Object::op_Equality(m_Canvas, nullptr))
        CacheCanvas();
    return m_Canvas;
}

int32_t Graphic::get_depth()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // A missing renderer raises instead of giving a number. A depth of -1 means something else:
    // the raycaster skips such a graphic.
    if (renderer == nullptr)
        Script::ThrowNew<System::NullReferenceException>("The graphic has no canvas renderer.");
    return renderer->get_absoluteDepth();
}

Material* Graphic::get_defaultGraphicMaterial()
{
    if (s_DefaultUI == nullptr)
        s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI;
}

void Graphic::CacheCanvas()
{
    // The canvas on this game object or its nearest active ancestor; none found keeps the old cache.
    for (Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        // An inactive object is passed over but the climb goes on. A graphic switched off under an
        // active canvas still finds that canvas; if the canvas's own object is off, the search
        // continues above it.
        if (!t->get_gameObject()->get_activeInHierarchy())
            continue;
        if (Canvas* canvas = t->GetComponent<Canvas>())
        {
            m_Canvas = canvas;
            return;
        }
    }
}

// Delegates are immutable: Combine returns a new one, so the result has to be written back to the
// field. A null field simply becomes the action.
void Graphic::Combine(Events::ZanthAction*& field, Events::ZanthAction* action)
{
    field = static_cast<Events::ZanthAction*>(System::Delegate::Combine(field, action));
}

// Removing the last listener leaves null in the field, which Tell accepts.
void Graphic::Detach(Events::ZanthAction*& field, Events::ZanthAction* action)
{
    field = static_cast<Events::ZanthAction*>(System::Delegate::Remove(field, action));
}

void Graphic::Tell(Events::ZanthAction* field)
{
    if (field != nullptr)
        Script::InvokeDelegate(field, nullptr);
}

// Goes through the wrappers, so a subclass that overrides a single mark is still heard. The base
// marks each test for activity themselves, which is why there is no test here.
void Graphic::SetAllDirty()
{
    VSetLayoutDirty();
    VSetVerticesDirty();
    VSetMaterialDirty();
}

// Sets no flag, unlike the vertex and material marks: the layout work is handed to LayoutRebuilder
// and Rebuild has no part in it.
void Graphic::SetLayoutDirty()
{
    if (!VIsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    Tell(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirty()
{
    // A mark made while inactive is dropped, not remembered. OnEnable makes up for this by marking
    // everything again.
    if (!VIsActive())
        return;
    // Needed besides the queue entry: Rebuild skips the geometry of a queued element whose flag is
    // down.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    Tell(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty()
{
    if (!VIsActive())
        return;
    // Vertices and material share the graphic queue; the two flags tell Rebuild which half of the
    // work is due, so a material change alone doesn't refill the vertices.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    Tell(m_OnDirtyMaterialCallback);
}

Material* Graphic::get_material()
{
    // The fallback goes through the wrapper, so a subclass can supply its own default material.
    return m_Material != nullptr ? m_Material : VDefaultMaterial();
}

void Graphic::set_material(Material* value)
{
    if (SameEngineObject(m_Material, value))
        return;
    // Null is a valid value and returns the graphic to its default material.
    m_Material = value;
    VSetMaterialDirty();
}

// Passes the base material through the modifiers on the game object, each receiving the previous
// one's result: with modifiers A and then B the outcome is B(A(base)). Without modifiers the base
// material comes back unchanged.
Material* Graphic::get_materialForRendering()
{
    Material* current = VMaterial();
    GraphicComponents components(this, Script::ClassOf<IMaterialModifier>());
    for (int32_t i = 0; i < components.count(); ++i)
        current = GetModifiedMaterial(components[i], current);
    return current;
}

Texture* Graphic::get_mainTexture()
{
    return s_WhiteTexture;
}

void Graphic::Rebuild(CanvasUpdate update)
{
    // Calls for the other stages return with the flags untouched, so the PreRender call still
    // finds the work. By then the layout stages, which have lower numbers, have had their turn and
    // the rect has its size.
    if (update != PreRender)
        return;
    if (m_VertsDirty)
    {
        VUpdateGeometry();
        // Lowered only after the update has returned, so geometry that fails with an exception
        // stays marked. The material flag below follows the same order.
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        VUpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateGeometry()
{
    PooledVbo vbo;
    RectTransform* rect = get_rectTransform();
    if (rect != nullptr)
    {
        // A rect with negative width or height gets no vertices of its own, while zero size
        // passes. The modifiers and SetVertices run either way, so the renderer receives the new,
        // possibly empty, list and doesn't keep the old mesh.
        const Rect r = rect->get_rect();
        if (r.get_width() >= 0 && r.get_height() >= 0)
            VOnFillVBO(vbo.list);
    }
    {
        // Runs after the fill because modifiers work on finished vertices. The inner block hands
        // the component list back before the upload.
        GraphicComponents components(this, Script::ClassOf<IVertexModifier>());
        for (int32_t i = 0; i < components.count(); ++i)
            ModifyVertices(components[i], vbo.list);
    }
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        Script::ThrowNew<System::NullReferenceException>("The graphic has no canvas renderer.");
    renderer->SetVertices(vbo.list);
}

void Graphic::UpdateMaterial()
{
    if (!VIsActive())
        return;
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        Script::ThrowNew<System::NullReferenceException>("The graphic has no canvas renderer.");
    // Both values are asked for through wrappers, so a subclass can change the texture or the
    // material without overriding UpdateMaterial.
    renderer->SetMaterial(VMaterialForRendering(), VMainTexture());
}

// Appends one quad, starting at the lower left and going up, right and down. A rect at (-50, -20)
// of size 100 by 40 gives (-50, -20), (-50, 20), (50, 20), (50, -20) with uv (0, 0), (0, 1), (1,
// 1), (1, 0). The two arrays are read with the same index, so their orders must be changed
// together.
void Graphic::OnFillVBO(VertexList* vbo)
{
    const Rect r = GetPixelAdjustedRect();
    UIVertex v = SimpleVert();
    v.color = Color32(m_Color);
    const Vector2 corners[4] = {Vector2(r.get_x(), r.get_y()), Vector2(r.get_x(), r.get_yMax()),
                                Vector2(r.get_xMax(), r.get_yMax()), Vector2(r.get_xMax(), r.get_y())};
    const Vector2 uvs[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        v.position = Vector3(corners[i].x, corners[i].y, 0);
        v.uv0 = uvs[i];
        vbo->Add(v);
    }
}

// Snaps the rect only for a pixel-perfect canvas. Any other canvas, or none at all, gives the
// plain local rect.
Rect Graphic::GetPixelAdjustedRect()
{
    Canvas* canvas = get_canvas();
    if (!ZanthEngine::Object::op_Equality(canvas, nullptr) && canvas->get_pixelPerfect())
        return RectTransformUtility::PixelAdjustRect(get_rectTransform(), canvas);
    return get_rectTransform()->get_rect();
}

// Follows the same rule as GetPixelAdjustedRect: without a pixel-perfect canvas the point comes
// back unchanged.
Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Canvas* canvas = get_canvas();
    if (!ZanthEngine::Object::op_Equality(canvas, nullptr) && canvas->get_pixelPerfect())
        return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
    return point;
}

// Climbs from this object to the root and asks the raycast filters on the way; one refusal makes
// the answer false, and no filters at all means true. The pointer is not tested against the
// graphic's rectangle here: GraphicRaycaster does that before it calls.
bool Graphic::Raycast(Vector2 sp, Camera* eventCamera)
{
    bool ignoreParentGroups = false;
    ObjectList* list = Components();
    for (Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        // One pooled list serves the whole climb, so it is emptied before the next object's
        // components are read in. Both ways out of the method have to release it.
        list->Clear();
        t->get_gameObject()->GetComponents<Component>(list);
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            System::Object* component = list->get_Item(i);
            if (!Script::IsInstance(component, Script::ClassOf<ICanvasRaycastFilter>()))
                continue;
            bool test = true;
            // A group that ignores its parent groups is still asked itself, but the groups met
            // after it are not. With the flag set on the parent's group, the parent's answer
            // counts and the grandparent's group is skipped. Filters that aren't groups are asked
            // at each level regardless.
            if (CanvasGroup* group = Script::As<CanvasGroup>(component))
            {
                if (ignoreParentGroups)
                    test = false;
                else if (group->get_ignoreParentGroups())
                    ignoreParentGroups = true;
            }
            if (!test)
                continue;
            // Graphics of one kind follow each other under a pointer: the last class's lookup is kept.
            static const Script::Class* s_FilterClass = nullptr;
            static const Script::Method* s_FilterMethod = nullptr;
            if (component->klass != s_FilterClass)
            {
                s_FilterMethod = Script::FindMethod(component->klass, "IsRaycastLocationValid", 2);
                s_FilterClass = component->klass;
            }
            const Script::Method* method = s_FilterMethod;
            // Stays true if the class has no method of that name, so such a filter lets the
            // pointer through.
            bool valid = true;
            if (method != nullptr)
            {
                // The point is a value and goes in by address, while the camera is a reference and
                // goes in as the pointer itself. The answer is written to valid.
                void* args[] = {&sp, eventCamera};
                Script::InvokeRaw(method, component, args, &valid);
            }
            if (!valid)
            {
                ReleaseComponents(list);
                return false;
            }
        }
    }
    ReleaseComponents(list);
    return true;
}

void Graphic::OnEnable()
{
    // Looked up afresh because the parent may have changed while the graphic was disabled, and the
    // hierarchy callbacks return early for inactive graphics. It has to come before registering,
    // which uses the cached canvas.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (s_WhiteTexture == nullptr)
        s_WhiteTexture = Texture2D::get_whiteTexture();
    VSetAllDirty();
    TellSiblings(this);
}

void Graphic::OnDisable()
{
    // Takes the graphic out of the canvas's set, so pointers no longer find it, then out of the
    // rebuild queues, and clears the renderer so the last mesh doesn't stay on screen.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (CanvasRenderer* renderer = get_canvasRenderer(); !ZanthEngine::Object::op_Equality(renderer, nullptr))
        renderer->Clear();
    // Called directly, because the base SetLayoutDirty returns early once the graphic counts as
    // inactive, and the layout around it still has to close the gap.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    TellSiblings(this);
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // During the layout pass it is the layout that resizes the rect, and marking it dirty again
    // would ask for the pass that is already running. The vertices are marked in both cases, since
    // the quad follows the rect's size.
    const bool rebuildingLayout = CanvasUpdateRegistry::IsRebuildingLayout();
    VSetVerticesDirty();
    if (!rebuildingLayout)
        VSetLayoutDirty();
}

// m_Canvas still names the canvas the graphic is registered with. The graphic has to leave that
// set now, before OnTransformParentChanged caches another canvas, or the old set would keep it.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // An inactive graphic has nothing to do here: OnEnable finds the canvas and registers when its
    // turn comes.
    if (!VIsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    VSetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    if (!VIsActive())
        return;
    // Saved before CacheCanvas can overwrite it, as it is the key to the set the graphic must
    // leave. If the canvas turns out to be the same, registration stays as it is.
    Canvas* previous = m_Canvas;
    CacheCanvas();
    if (!SameEngineObject(previous, m_Canvas))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(previous, this);
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

// ----- GraphicRegistry ------------------------------------------------------------------------------

GraphicRegistry* GraphicRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        // The map is created together with the instance, so the other methods use m_Graphics
        // without a null test.
        s_Instance = Script::New<GraphicRegistry>();
        s_Instance->m_Graphics = Script::New<CanvasSets>();
    }
    return s_Instance;
}

// The set for a canvas is created with its first graphic and stays in the map when the last one
// leaves, ready for the next. A graphic without a canvas isn't stored, so pointer tests don't see
// it.
void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (ZanthEngine::Object::op_Equality(c, nullptr))
        return;
    CanvasSets* sets = get_instance()->m_Graphics;
    System::Object* found = nullptr;
    if (!sets->TryGetValue(c, &found))
    {
        found = IndexedSet::New();
        sets->Add(c, found);
    }
    static_cast<IndexedSet*>(found)->Add(graphic);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (ZanthEngine::Object::op_Equality(c, nullptr))
        return;
    System::Object* found = nullptr;
    if (get_instance()->m_Graphics->TryGetValue(c, &found))
        static_cast<IndexedSet*>(found)->Remove(graphic);
}

// Returns the set's own list, not a copy, so callers may read it but not change it. A null or
// unknown canvas gives one shared empty list, which spares callers a null test and has to stay
// empty.
ObjectList* GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    System::Object* found = nullptr;
    if (canvas != nullptr && get_instance()->m_Graphics->TryGetValue(canvas, &found))
        return static_cast<IndexedSet*>(found)->m_List;
    if (s_EmptyList == nullptr)
        s_EmptyList = Script::New<ObjectList>();
    return s_EmptyList;
}

// ----- GraphicRaycaster -----------------------------------------------------------------------------

void GraphicRaycaster::Ctor()
{
    ScriptBehaviour::Ctor();
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = kBlockingNone;
    m_BlockingMask = kNoEventMaskSet;
    // Each raycaster has its own result list and reuses it, clearing it before each pointer test.
    m_RaycastResults = Script::New<ObjectList>();
}

Canvas* GraphicRaycaster::get_canvas()
{
    if (ZanthEngine::Object::op_Equality(m_Canvas, nullptr))
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

Camera* GraphicRaycaster::get_eventCamera()
{
    Canvas* canvas = get_canvas();
    if (ZanthEngine::Object::op_Equality(canvas, nullptr))
        return nullptr;
    const RenderMode mode = canvas->get_renderMode();
    Camera* world = canvas->get_worldCamera();
    // Null means the pointer is tested in screen space without a ray. A camera-space canvas with
    // no camera assigned is treated like an overlay here; in the remaining mode a missing camera
    // falls back to the main one.
    if (mode == RenderMode::ScreenSpaceOverlay ||
        (mode == RenderMode::ScreenSpaceCamera && ZanthEngine::Object::op_Equality(world, nullptr)))
        return nullptr;
    return !ZanthEngine::Object::op_Equality(world, nullptr) ? world : Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* canvas = get_canvas();
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    // The lowest int32 value, so no overlay canvas can report a lower order than a canvas of
    // another mode. get_renderOrderPriority uses the same rule.
    return std::numeric_limits<int32_t>::min();
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* canvas = get_canvas();
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_renderOrder();
    return std::numeric_limits<int32_t>::min();
}

// Collects the canvas's graphics under the pointer, topmost first: the engine narrows them down in
// one batch, VRaycast asks each survivor's filters, and a sort orders the rest by depth. Hits are
// appended to results, which is not cleared here.
void GraphicRaycaster::Raycast(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, ObjectList* results)
{
    ObjectList* graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    if (s_SortedGraphics == nullptr)
        s_SortedGraphics = Script::New<ObjectList>();
    if (s_CandidateHits == nullptr)
        s_CandidateHits = Script::New<HitList>();
    s_SortedGraphics->Clear();
    // The depth and rectangle tests of every graphic in one call into the engine; only the graphics that
    // pass (in the set's order) come back for their raycast filters.
    RectTransformUtility::INTERNAL_CALL_CanvasElementsContainingScreenPoint(graphics, pointerPosition, eventCamera,
                                                                         s_CandidateHits);
    // Two entries make one candidate. A list of {3, a, 7, b} has four entries and so two
    // candidates, items 3 and 7 of graphics.
    const int32_t candidates = s_CandidateHits->get_Count() / 2;
    for (int32_t k = 0; k < candidates; ++k)
    {
        Graphic* graphic = reinterpret_cast<Graphic*>(graphics->get_Item(s_CandidateHits->get_Item(2 * k)));
        if (s_CandidateHits->get_Item(2 * k + 1) == RectTransformUtility::kElementUndecided)
        {
            // No canvas renderer found by the engine: the graphic's own lookups decide (and raise).
            if (graphic->get_depth() == -1)
                continue;
            if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition,
                                                                    eventCamera))
                continue;
        }
        if (!graphic->VRaycast(pointerPosition, eventCamera))
            continue;
        s_SortedGraphics->Add(graphic);
    }
    // Highest depth first: the graphic drawn last is the one on top. Each depth is read once.
    const int32_t count = s_SortedGraphics->get_Count();
    // Static so its storage is reused between calls. Each slot in use is rewritten below before
    // the sort reads it.
    static std::vector<int32_t> s_Depths;
    s_Depths.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        s_Depths[size_t(i)] = reinterpret_cast<Graphic*>(s_SortedGraphics->get_Item(i))->get_depth();
    // Insertion sort, moving the depths in step with the graphics so that index i means the same
    // graphic in both. The comparison is strict, so equal depths keep their order: A, B, C with
    // depths 2, 5, 5 become B, C, A.
    for (int32_t i = 1; i < count; ++i)
    {
        System::Object* item = s_SortedGraphics->get_Item(i);
        const int32_t depth = s_Depths[size_t(i)];
        int32_t j = i - 1;
        for (; j >= 0 && s_Depths[size_t(j)] < depth; --j)
        {
            s_SortedGraphics->set_Item(j + 1, s_SortedGraphics->get_Item(j));
            s_Depths[size_t(j + 1)] = s_Depths[size_t(j)];
        }
        s_SortedGraphics->set_Item(j + 1, item);
        s_Depths[size_t(j + 1)] = depth;
    }
    for (int32_t i = 0; i < count; ++i)
        results->Add(s_SortedGraphics->get_Item(i));
}

// Intersects the ray with the plane through position whose normal is forward. With forward (0, 0,
// 1), a position at z = 10 and a ray from the origin along +z, this gives 10 / 1 = 10. A plane at
// z = -5 gives -5, behind the ray's start, and is refused. distance is written even then, so read
// it only after true.
bool GraphicHitDistance(Vector3 forward, Vector3 position, const Ray& ray, float& distance)
{
    distance = Vector3::Dot(forward, position - ray.get_origin()) / Vector3::Dot(forward, ray.get_direction());
    // An edge-on graphic divides by (almost) zero: an infinite or undefined distance is no hit.
    return std::isfinite(distance) && distance >= 0;
}

namespace
{
// The nearest 3D physics hit along the ray, through the raycast door (which finds nothing until a 3D
// physics module installs it).
bool BlockingRaycast3D(const Ray& ray, float maxDistance, int32_t mask, float& distance)
{
    const Vector3 o = ray.get_origin(), d = ray.get_direction();
    const float origin[3] = {o.x, o.y, o.z}, direction[3] = {d.x, d.y, d.z};
    RaycastResult3D hit;
    if (!GetIRaycast().Raycast(origin, direction, maxDistance, mask, hit))
        return false;
    // Measured from the ray's origin to the hit point, so it can be compared with
    // GraphicHitDistance. An offset of (3, 4, 0) gives 5.
    const float dx = hit.point[0] - o.x, dy = hit.point[1] - o.y, dz = hit.point[2] - o.z;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}
} // namespace

// Rejects a pointer outside the view, finds how far physics objects let the ray travel, then
// reports the canvas's graphics that lie nearer than that. Results are appended, so entries
// already in the list stay.
void GraphicRaycaster::Raycast(EventSystems::PointerEventData* eventData,
                               EventSystems::RaycastResultList* resultAppendList)
{
    Canvas* canvas = get_canvas();
    if (ZanthEngine::Object::op_Equality(canvas, nullptr))
        return;
    Camera* camera = get_eventCamera();
    const bool hasCamera = !ZanthEngine::Object::op_Equality(camera, nullptr);
    const Vector2 position = eventData->position;
    Vector2 viewport;
    // Both branches give 0 to 1 across the view. On a screen 1920 wide, x = 960 becomes 0.5, while
    // x = 2000 becomes about 1.04 and is turned away below.
    if (!hasCamera)
        viewport = Vector2(position.x / float(Screen::get_width()), position.y / float(Screen::get_height()));
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3(position.x, position.y, 0));
        viewport = Vector2(v.x, v.y);
    }
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1)
        return;

    // The largest float stands for nothing in the way. The ray is only given a value when there is
    // a camera, and its uses below are under the same condition.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray;
    if (hasCamera)
        ray = camera->ScreenPointToRay(Vector3(position.x, position.y, 0));
    const RenderMode mode = canvas->get_renderMode();
    if (mode != RenderMode::ScreenSpaceOverlay && m_BlockingObjects != kBlockingNone && hasCamera)
    {
        // Without an event camera there are no clip planes to bound the blocking test: it is skipped.
        const float dist = camera->get_farClipPlane() - camera->get_nearClipPlane();
        if (m_BlockingObjects == kBlockingThreeD || m_BlockingObjects == kBlockingAll)
        {
            float distance = 0;
            if (BlockingRaycast3D(ray, dist, m_BlockingMask, distance))
                hitDistance = distance;
        }
        if (m_BlockingObjects == kBlockingTwoD || m_BlockingObjects == kBlockingAll)
        {
            const Vector3 o = ray.get_origin(), d = ray.get_direction();
            const RaycastHit2D hit = Physics2D::Raycast(Vector2(o.x, o.y), Vector2(d.x, d.y), dist, m_BlockingMask);
            // The fraction is the share of the cast length at which the hit lies: 0.25 of 100
            // gives 25.
            if (hit.m_Collider != nullptr)
                hitDistance = hit.get_fraction() * dist;
        }
    }

    m_RaycastResults->Clear();
    Raycast(canvas, camera, position, m_RaycastResults);
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Graphic* graphic = reinterpret_cast<Graphic*>(m_RaycastResults->get_Item(i));
        GameObject* go = graphic->get_gameObject();
        Transform* goTransform = go->get_transform();
        const Vector3 goForward = goTransform->get_rotation() * Vector3(0, 0, 1);
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 viewForward = hasCamera ? camera->get_transform()->get_rotation() * Vector3(0, 0, 1)
                                                  : Vector3(0, 0, 1);
            // Keeps graphics whose forward axis is less than 90 degrees from the viewing
            // direction: the product is positive for those, negative for one turned around and 0
            // for one seen edge-on, which is skipped as well. Without a camera the view is taken
            // along +z.
            if (!(Vector3::Dot(viewForward, goForward) > 0))
                continue;
        }
        // Stays 0 for overlays and without a camera. No blocking test was made in those cases, so
        // hitDistance is still the largest float and the comparison below lets the graphic pass.
        float distance = 0;
        if (hasCamera && mode != RenderMode::ScreenSpaceOverlay &&
            !GraphicHitDistance(goForward, goTransform->get_position(), ray, distance))
            continue;
        // At equal distance the physics object wins and the graphic is dropped.
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult result{};
        result.m_GameObject = go;
        result.module = this;
        result.distance = distance;
        // The list's size before the append, counting entries that were already there: with three
        // present, the next result gets 3. It therefore records the order in which results were
        // added.
        result.index = float(resultAppendList->get_Count());
        result.depth = graphic->get_depth();
        result.sortingLayer = canvas->get_cachedSortingLayerValue();
        result.sortingOrder = canvas->get_sortingOrder();
        resultAppendList->Add(result);
    }
}

// ----- registration ---------------------------------------------------------------------------------

// One table: the graphics' classes and their members, in registration order.
void RegisterGraphicClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // The names and signatures given in this table are what the FindMethod calls above search for.
    // Renaming an entry here means changing the matching string there.
    Script::RegisterClass<IVertexModifier>(image, [](ClassBuilder<IVertexModifier>& c) {
        c.Name("ZanthEngine.UI", "IVertexModifier").Interface();
        c.AbstractMethod<void(VertexList*)>("ModifyVertices");
    });
    Script::RegisterClass<IMaterialModifier>(image, [](ClassBuilder<IMaterialModifier>& c) {
        c.Name("ZanthEngine.UI", "IMaterialModifier").Interface();
        c.AbstractMethod<Material*(Material*)>("GetModifiedMaterial");
    });
    Script::RegisterClass<IGraphicEnabledDisabled>(image, [](ClassBuilder<IGraphicEnabledDisabled>& c) {
        c.Name("ZanthEngine.UI", "IGraphicEnabledDisabled").Interface();
        c.AbstractMethod<void()>("OnSiblingGraphicEnabledDisabled");
    });
    Script::RegisterClass<Graphic>(image, [](ClassBuilder<Graphic>& c) {
        c.Name("ZanthEngine.UI", "Graphic").Parent<EventSystems::UIBehaviour>().Abstract();
        // The rebuild queues reach a graphic through this interface, so Rebuild, get_transform and
        // IsDestroyed have to stay registered below.
        c.Implements<ICanvasElement>();
        c.StaticField("s_DefaultUI", &Graphic::s_DefaultUI, Script::kFieldPrivate);
        c.StaticField("s_WhiteTexture", &Graphic::s_WhiteTexture, Script::kFieldPrivate);
        c.StaticField("s_VboPool", &Graphic::s_VboPool, Script::kFieldPrivate);
        // Only the material and colour carry SerializeField; the private instance fields after
        // them are caches, dirty flags, listeners and the tween runner, which are set up again at
        // run time.
        ZANTH_PRIVATE_FIELD(m_Material).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Color).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_RectTransform);
        ZANTH_PRIVATE_FIELD(m_CanvasRender);
        ZANTH_PRIVATE_FIELD(m_Canvas);
        ZANTH_PRIVATE_FIELD(m_VertsDirty);
        ZANTH_PRIVATE_FIELD(m_MaterialDirty);
        ZANTH_PRIVATE_FIELD(m_OnDirtyLayoutCallback);
        ZANTH_PRIVATE_FIELD(m_OnDirtyVertsCallback);
        ZANTH_PRIVATE_FIELD(m_OnDirtyMaterialCallback);
        ZANTH_PRIVATE_FIELD(m_ColorTweenRunner);
        ZANTH_METHOD(RegisterDirtyLayoutCallback);
        ZANTH_METHOD(UnregisterDirtyLayoutCallback);
        ZANTH_METHOD(RegisterDirtyVerticesCallback);
        ZANTH_METHOD(UnregisterDirtyVerticesCallback);
        ZANTH_METHOD(RegisterDirtyMaterialCallback);
        ZANTH_METHOD(UnregisterDirtyMaterialCallback);
        ZANTH_METHOD_AS(".ctor", &Graphic::Ctor);
        // The overloads share one script name, so a cast picks each by its signature. Script
        // callers tell them apart by four or five arguments.
        c.Method<static_cast<void (Graphic::*)(Color, float, bool, bool)>(&Graphic::CrossFadeColor)>("CrossFadeColor");
        c.Method<static_cast<void (Graphic::*)(Color, float, bool, bool, bool)>(&Graphic::CrossFadeColor)>(
            "CrossFadeColor");
        ZANTH_METHOD(CrossFadeAlpha);
        ZANTH_METHOD(get_color);
        ZANTH_METHOD(set_color);
        ZANTH_METHOD(get_rectTransform);
        ZANTH_METHOD(get_canvasRenderer);
        ZANTH_METHOD(get_canvas);
        ZANTH_METHOD(get_depth);
        ZANTH_METHOD(get_defaultGraphicMaterial);
        ZANTH_VIRTUAL(SetAllDirty);
        ZANTH_VIRTUAL(SetLayoutDirty);
        ZANTH_VIRTUAL(SetVerticesDirty);
        ZANTH_VIRTUAL(SetMaterialDirty);
        ZANTH_VIRTUAL(get_defaultMaterial);
        ZANTH_VIRTUAL(get_material);
        ZANTH_VIRTUAL(set_material);
        ZANTH_VIRTUAL(get_materialForRendering);
        ZANTH_VIRTUAL(get_mainTexture);
        ZANTH_VIRTUAL(Rebuild);
        ZANTH_VIRTUAL(UpdateGeometry);
        ZANTH_VIRTUAL(UpdateMaterial);
        ZANTH_VIRTUAL(OnFillVBO);
        ZANTH_VIRTUAL(SetNativeSize);
        c.Virtual<&Graphic::Raycast>("Raycast");
        ZANTH_METHOD(IsDestroyed);
        ZANTH_METHOD(get_transform);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
        ZANTH_VIRTUAL(OnBeforeTransformParentChanged);
        ZANTH_VIRTUAL(OnTransformParentChanged);
        ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
        ZANTH_VIRTUAL(OnCanvasHierarchyChanged);
        ZANTH_METHOD(GetPixelAdjustedRect);
        ZANTH_METHOD(PixelAdjustPoint);
        // VboPool looks both up by name to build its delegates, so they need an entry although
        // they are private.
        c.Method<&Graphic::PrepareVbo>("PrepareVbo", Script::kMethodPrivate);
        c.Method<&Graphic::ClearVbo>("ClearVbo", Script::kMethodPrivate);
    });
    Script::RegisterClass<GraphicRegistry>(image, [](ClassBuilder<GraphicRegistry>& c) {
        c.Name("ZanthEngine.UI", "GraphicRegistry");
        ZANTH_PRIVATE_FIELD(m_Graphics);
        c.StaticField("s_Instance", &GraphicRegistry::s_Instance, Script::kFieldPrivate);
        c.StaticField("s_EmptyList", &GraphicRegistry::s_EmptyList, Script::kFieldPrivate);
        ZANTH_METHOD(get_instance);
        ZANTH_METHOD(RegisterGraphicForCanvas);
        ZANTH_METHOD(UnregisterGraphicForCanvas);
        ZANTH_METHOD(GetGraphicsForCanvas);
    });
    Script::RegisterClass<BlockingObjects>(image, [](ClassBuilder<BlockingObjects>& c) {
        c.Name("ZanthEngine.UI", "GraphicRaycaster/BlockingObjects");
    });
    Script::RegisterClass<GraphicRaycaster>(image, [](ClassBuilder<GraphicRaycaster>& c) {
        c.Name("ZanthEngine.UI", "GraphicRaycaster").Parent<EventSystems::BaseRaycaster>();
        ZANTH_PRIVATE_FIELD(m_IgnoreReversedGraphics).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_BlockingObjects).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_BlockingMask).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Canvas);
        ZANTH_PRIVATE_FIELD(m_RaycastResults);
        c.StaticField("s_SortedGraphics", &GraphicRaycaster::s_SortedGraphics, Script::kFieldPrivate);
        c.StaticField("s_CandidateHits", &GraphicRaycaster::s_CandidateHits, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &GraphicRaycaster::Ctor);
        ZANTH_METHOD(get_ignoreReversedGraphics);
        ZANTH_METHOD(set_ignoreReversedGraphics);
        ZANTH_METHOD(get_blockingObjects);
        ZANTH_METHOD(set_blockingObjects);
        ZANTH_METHOD(get_canvas);
        // The two Raycast overloads differ in kind: this one is virtual and takes the pointer
        // event, while the four-argument one registered last is an ordinary method that does the
        // per-canvas search.
        c.Virtual<static_cast<void (GraphicRaycaster::*)(EventSystems::PointerEventData*,
                                                         EventSystems::RaycastResultList*)>(&GraphicRaycaster::Raycast)>(
            "Raycast");
        c.Virtual<&GraphicRaycaster::get_eventCamera>("get_eventCamera");
        c.Virtual<&GraphicRaycaster::get_sortOrderPriority>("get_sortOrderPriority");
        c.Virtual<&GraphicRaycaster::get_renderOrderPriority>("get_renderOrderPriority");
        c.Method<static_cast<void (*)(Canvas*, Camera*, Vector2, ObjectList*)>(&GraphicRaycaster::Raycast)>("Raycast");
    });
}
} // namespace ZanthEngine::UI
