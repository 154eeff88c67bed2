/*
 * Drives the UI classes that scripts see and checks the results against the native objects behind
 * them. Native objects are built through a UIWorld, turned into their managed counterparts by
 * Managed, and then called as a script would call them; the null cases instead go straight to
 * internal calls looked up by name. What a managed setter did is read back through the managed
 * getter or from the native component. The tests share process-wide managers, events and counters,
 * so they reset counters, remove handlers and put back manager state they replaced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"
#include "ScriptApi/UIApi.h"

namespace
{
using ManagedRect = ZanthEngine::RectTransform;
using ManagedRenderer = ZanthEngine::CanvasRenderer;
using ZanthEngine::Vector2;
using ZanthEngine::Vector3;

// F has to spell out the full signature of the internal call, since the name carries no types. A
// name that does not resolve is reported together with the name, and the null result is still
// handed back because EXPECT_NE does not stop the test.
template<class F>
F UICall(const char* name)
{
    F function = Script::ResolveInternalCallAs<F>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// The cast is not checked at run time, so T must be the managed class that matches the native
// object, such as ManagedRect for a RectTransform.
template<class T>
T* Managed(Object& object)
{
    return reinterpret_cast<T*>(ObjectToScriptingObject(&object));
}

class UIScriptApiTest : public ::testing::Test
{
protected:
    UIWorld world;
    // Remembers the new object in m_Parent, which is how Child finds it. It therefore has to run
    // before Child; otherwise the child becomes a root object and parent-relative results change.
    RectTransform& Parent(float width, float height)
    {
        GameObject& parent = world.MakeObject("parent");
        world.Rect(parent).SetSizeDelta(Vector2f(width, height));
        m_Parent = &parent;
        return world.Rect(parent);
    }
    ManagedRect* Child()
    {
        GameObject& child = world.MakeObject("child", m_Parent);
        return Managed<ManagedRect>(world.Rect(child));
    }
    // Not owned: the world destroys the object. Null until Parent has run.
    GameObject* m_Parent = nullptr;
};

TEST_F(UIScriptApiTest, NullReceiversRaiseAndNullArgumentsAreNeutral)
{
    typedef System::Object* Ref;
    // Instance members called on a null receiver throw a managed exception, which arrives here as
    // a System::Exception pointer.
    EXPECT_THROW(UICall<int32_t (*)(Ref)>("ZanthEngine.Canvas::get_renderMode")(nullptr), System::Exception*);
    auto setRenderMode = UICall<void (*)(Ref, int32_t)>("ZanthEngine.Canvas::set_renderMode");
    EXPECT_THROW(setRenderMode(nullptr, 0), System::Exception*);
    EXPECT_THROW(UICall<float (*)(Ref)>("ZanthEngine.CanvasGroup::get_alpha")(nullptr), System::Exception*);
    EXPECT_THROW(UICall<ColorRGBAf (*)(Ref)>("ZanthEngine.CanvasRenderer::GetColor")(nullptr), System::Exception*);
    Rectf rect;
    EXPECT_THROW(UICall<void (*)(Ref, Rectf&)>("ZanthEngine.RectTransform::INTERNAL_get_rect")(nullptr, rect),
                 System::Exception*);
    Vector2f point(3, 4);
    // The utility functions take the rect as an ordinary argument, so null does not throw: a null
    // rect contains the point, and PixelAdjustRect gives an empty rect.
    EXPECT_TRUE(UICall<bool (*)(Ref, Vector2f&, Ref)>(
        "ZanthEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint")(nullptr, point, nullptr));
    const Rectf adjusted = UICall<Rectf (*)(Ref, Ref)>("ZanthEngine.RectTransformUtility::PixelAdjustRect")(nullptr, nullptr);
    EXPECT_EQ(adjusted, Rectf());
    Vector2f out;
    // With no rect to adjust against, the point (3, 4) passes through unchanged into out.
    UICall<void (*)(Vector2f&, Ref, Ref, Vector2f&)>("ZanthEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint")(
        point, nullptr, nullptr, out);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 4);
}

TEST_F(UIScriptApiTest, RendererAndGroupMembers)
{
    GameObject& canvasObject = world.MakeCanvas("canvas").GetGameObject();
    GameObject& element = world.MakeObject("element", &canvasObject);
    CanvasRenderer& renderer = world.Add<CanvasRenderer>(element);
    ManagedRenderer* managed = Managed<ManagedRenderer>(renderer);
    const ZanthEngine::Color white = managed->GetColor();
    // A fresh renderer is opaque white, so the four channels of 1 add up to 4.
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4);
    // No canvas has been rendered in this test, and the depth reads -1 rather than 0, which would
    // be a real position.
    EXPECT_EQ(managed->get_absoluteDepth(), -1);

    // A size past the array takes what the array holds.
    System::Array* vertices = Script::NewArray<ZanthEngine::UIVertex>(4);
    managed->SetVertices(vertices, 10);
    EXPECT_EQ(renderer.GetVertexCount(), 4);
    // A negative size counts as zero and clears the four vertices set just before.
    managed->SetVertices(vertices, -3);
    EXPECT_EQ(renderer.GetVertexCount(), 0);

    // 65535 vertices pass; one more is logged, hands over none and leaves the caller's list alone.
    auto* list = Script::New<ManagedRenderer::VertexList>();
    // The capacity is given up front so that 65536 additions do not regrow the list again and
    // again.
    list->Ctor(65536);
    ZanthEngine::UIVertex vertex{};
    for (int i = 0; i < 65535; ++i)
        list->Add(vertex);
    managed->SetVertices(list);
    EXPECT_EQ(renderer.GetVertexCount(), 65535);
    // The same list now holds 65536 entries. The renderer still has 65535 from the call before, so
    // the zero count below shows that the refused call also drops the old vertices.
    list->Add(vertex);
    {
        LogCapture log;
        managed->SetVertices(list);
        EXPECT_EQ(log.CountContaining("65535"), 1u);
    }
    EXPECT_EQ(renderer.GetVertexCount(), 0);
    EXPECT_EQ(list->get_Count(), 65536);

    CanvasGroup& group = world.Add<CanvasGroup>(element);
    auto* managedGroup = Managed<ZanthEngine::CanvasGroup>(group);
    // Alpha is clamped to the range 0 to 1: 1.5 becomes 1, -0.2 becomes 0, and 0.25 is inside and
    // stays.
    const struct
    {
        float in, out;
    } alphas[] = {{1.5f, 1}, {-0.2f, 0}, {0.25f, 0.25f}};
    for (const auto& a : alphas)
    {
        managedGroup->set_alpha(a.in);
        EXPECT_FLOAT_EQ(managedGroup->get_alpha(), a.out);
    }
    // A group that does not block raycasts reports the location as not valid, here with no camera
    // passed.
    managedGroup->set_blocksRaycasts(false);
    EXPECT_FALSE(managedGroup->IsRaycastLocationValid(Vector2(0, 0), nullptr));
}

TEST_F(UIScriptApiTest, EdgeInsetsAndSizesFromTheParent)
{
    Parent(400, 100);
    ManagedRect* rect = Child();
    // Both vertical anchors move to the top edge, y = 1. The position is that of the pivot, half
    // way up the 50 units, so it lies 10 + 25 = 35 below the edge and is negative; from the bottom
    // edge the same sum is +35.
    rect->SetInsetAndSizeFromParentEdge(ManagedRect::Top, 10, 50);
    EXPECT_FLOAT_EQ(rect->get_anchorMin().y, 1);
    EXPECT_FLOAT_EQ(rect->get_anchorMax().y, 1);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 50);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, -35);
    rect->SetInsetAndSizeFromParentEdge(ManagedRect::Bottom, 10, 50);
    EXPECT_FLOAT_EQ(rect->get_anchorMin().y, 0);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, 35);

    // The anchors span half of the parent's width, 0.5 * 400 = 200. sizeDelta is what is added to
    // that span, so a final width of 100 needs 100 - 200 = -100.
    rect->set_anchorMin(Vector2(0.25f, 0.5f));
    rect->set_anchorMax(Vector2(0.75f, 0.5f));
    rect->SetSizeWithCurrentAnchors(ManagedRect::Horizontal, 100);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, -100);
    GameObject& loose = world.MakeObject("loose");
    ManagedRect* root = Managed<ManagedRect>(world.Rect(loose));
    root->set_anchorMin(Vector2(0.25f, 0.5f));
    root->set_anchorMax(Vector2(0.75f, 0.5f));
    root->SetSizeWithCurrentAnchors(ManagedRect::Horizontal, 100);
    EXPECT_FLOAT_EQ(root->get_sizeDelta().x, 100) << "no parent rect: nothing to subtract";
}

// An array that is too short is logged once and left untouched, while a longer one has just its
// first four elements written.
TEST_F(UIScriptApiTest, CornersNeedFourElements)
{
    Parent(200, 100);
    ManagedRect* rect = Child();
    System::Array* three = Script::NewArray<Vector3>(3);
    {
        LogCapture log;
        rect->GetLocalCorners(three);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(three->Elements<Vector3>()[0].x, 0);
    System::Array* five = Script::NewArray<Vector3>(5);
    // A marker in the fifth element, checked further down to show that nothing is written past the
    // fourth.
    five->Elements<Vector3>()[4] = Vector3(7, 7, 7);
    rect->GetLocalCorners(five);
    // This pointer looks into the managed array itself, so after GetWorldCorners fills the same
    // array it shows the world values.
    const Vector3* c = five->Elements<Vector3>();
    // The child is 100 by 100 around its centre, so local corners lie at plus and minus 50. The
    // order runs lower left, upper left, upper right, lower right.
    EXPECT_FLOAT_EQ(c[0].x, -50);
    EXPECT_FLOAT_EQ(c[1].y, 50);
    EXPECT_FLOAT_EQ(c[2].x, 50);
    EXPECT_FLOAT_EQ(c[3].y, -50);
    EXPECT_FLOAT_EQ(c[4].x, 7);
    // With the parent at (30, 40), the left edge is 30 - 50 = -20 and the top edge is 40 + 50 =
    // 90.
    world.Rect(*m_Parent).SetLocalPosition(Vector3f(30, 40, 0));
    rect->GetWorldCorners(five);
    EXPECT_FLOAT_EQ(c[0].x, -20) << "the child sits at the centre of the parent at (30, 40)";
    EXPECT_FLOAT_EQ(c[2].y, 90);
}

// The calls build on one another, so the order matters: every expectation starts from the layout
// the previous flip left behind.
TEST_F(UIScriptApiTest, FlippingLayouts)
{
    Parent(200, 100);
    ManagedRect* rect = Child();
    rect->set_pivot(Vector2(0.2f, 0.4f));
    rect->set_anchorMin(Vector2(0.1f, 0));
    rect->set_anchorMax(Vector2(0.3f, 1));
    rect->set_anchoredPosition(Vector2(5, 6));
    rect->set_sizeDelta(Vector2(10, 20));
    using ZanthEngine::RectTransformUtility;
    // The third argument keeps the positioning: the pivot is mirrored from 0.2 to 0.8, but the
    // anchors and the anchored position stay.
    RectTransformUtility::FlipLayoutOnAxis(rect, 0, true, false);
    EXPECT_FLOAT_EQ(rect->get_pivot().x, 0.8f);
    EXPECT_FLOAT_EQ(rect->get_anchorMin().x, 0.1f);
    // Without keeping, the pivot goes back to 0.2, and the anchors are mirrored and swapped so
    // that min stays below max: min = 1 - 0.3 = 0.7 and max = 1 - 0.1 = 0.9. The position changes
    // sign from 5 to -5.
    RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, false);
    EXPECT_NEAR(rect->get_anchorMin().x, 0.7f, 1e-5f);
    EXPECT_NEAR(rect->get_anchorMax().x, 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, -5);
    // Swaps x and y: the size (10, 20) becomes (20, 10), and the pivot (0.2, 0.4) becomes (0.4,
    // 0.2).
    RectTransformUtility::FlipLayoutAxes(rect, true, false);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 20);
    EXPECT_NEAR(rect->get_pivot().y, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, -5) << "positioning kept";
    // Axes are 0 and 1; 2 is refused with an exception.
    EXPECT_THROW(RectTransformUtility::FlipLayoutOnAxis(rect, 2, false, false), System::Exception*);
}

TEST_F(UIScriptApiTest, ScreenPointsWithoutACamera)
{
    using ZanthEngine::RectTransformUtility;
    // Without a camera, screen coordinates serve as world coordinates: the ray starts at the point
    // with z = -100 and runs along +z.
    const ZanthEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2(10, 20));
    EXPECT_FLOAT_EQ(ray.m_Origin.x, 10);
    EXPECT_FLOAT_EQ(ray.m_Origin.y, 20);
    EXPECT_FLOAT_EQ(ray.m_Origin.z, -100);
    EXPECT_FLOAT_EQ(ray.m_Direction.z, 1);

    GameObject& element = world.MakeObject("element");
    ManagedRect* rect = Managed<ManagedRect>(world.Rect(element));
    rect->set_localPosition(Vector3(100, 100, 0));
    // Starts at a value that neither call should leave, so both the hit and the miss prove that
    // they write it. The hit gives (110 - 100, 95 - 100) = (10, -5).
    Vector2 local(9, 9);
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(110, 95), nullptr, local));
    EXPECT_FLOAT_EQ(local.x, 10);
    EXPECT_FLOAT_EQ(local.y, -5);
    // The element reaches 50 units either way from (100, 100), so (150, 150) is exactly its upper
    // right corner and still counts as inside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2(150, 150), nullptr));
    // Behind the ray's origin the plane is never reached.
    rect->set_localPosition(Vector3(100, 100, -200));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(110, 95), nullptr, local));
    EXPECT_EQ(local.x, 0);
    EXPECT_EQ(local.y, 0);
}

TEST_F(UIScriptApiTest, CanvasMembersReadTheRoot)
{
    Canvas& root = world.MakeCanvas("root");
    // The nested canvas goes under the root, so the values set through it below are looked for on
    // the root.
    Canvas& nested = world.MakeCanvas("nested", 0, &root.GetGameObject());
    auto* managed = Managed<ZanthEngine::Canvas>(nested);
    EXPECT_FALSE(managed->get_isRootCanvas());
    EXPECT_EQ(managed->get_renderMode(), ZanthEngine::RenderMode::ScreenSpaceOverlay);
    managed->set_scaleFactor(3);
    EXPECT_FLOAT_EQ(root.GetScaleFactor(), 3);
    // Values that are not positive are raised to a small minimum, 0.0001, rather than stored as
    // given.
    managed->set_referencePixelsPerUnit(-5);
    EXPECT_FLOAT_EQ(Managed<ZanthEngine::Canvas>(root)->get_referencePixelsPerUnit(), 0.0001f);
    EXPECT_EQ(Managed<ZanthEngine::Canvas>(root)->get_renderOrder(), 0);
    EXPECT_EQ(managed->get_renderOrder(), 1) << "a nested canvas is not in the root vector";
}

// A canvas made from code starts in world space; a script turning it into the overlay must see it fit the
// screen and join the overlay roots at once, and a mode outside the enum leaves it as it was.
TEST_F(UIScriptApiTest, RenderModeSetterFitsTheScreenAndRegroupsTheRoots)
{
    // The render manager outlives the test, so its window rect is saved here and put back on the
    // last line.
    const Rectf window = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 120, 80));
    Canvas& overlay = world.MakeCanvas("overlay");
    // The sorting orders run against the order of creation: 2 for the canvas made second must come
    // before 5 for the first.
    overlay.SetSortingOrder(5);
    Canvas& made = world.MakeCanvas("made", Canvas::kWorldSpace);
    made.SetSortingOrder(2);
    GetCanvasManager().SortCanvases();
    auto* managed = Managed<ZanthEngine::Canvas>(made);
    ASSERT_EQ(managed->get_renderMode(), ZanthEngine::RenderMode::WorldSpace);
    EXPECT_NE(world.Rect(made.GetGameObject()).GetSizeDelta().x, 120);

    managed->set_renderMode(ZanthEngine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(managed->get_renderMode(), ZanthEngine::RenderMode::ScreenSpaceOverlay);
    RectTransform& rect = world.Rect(made.GetGameObject());
    EXPECT_EQ(rect.GetSizeDelta().x, 120);
    EXPECT_EQ(rect.GetSizeDelta().y, 80);
    // The pivot is in the middle of the canvas, so a width of 120 puts it at x = 60.
    EXPECT_EQ(rect.GetAnchoredPosition().x, 60);
    // SortCanvases is not called again after the setter, so this order can come only from the
    // setter's own regrouping.
    const std::vector<Canvas*> byOrder = {&made, &overlay};
    EXPECT_EQ(GetCanvasManager().GetRoots(), byOrder);

    {
        LogCapture log;
        managed->set_renderMode(ZanthEngine::RenderMode(7));
        EXPECT_EQ(log.CountContaining("render mode"), 1u);
    }
    EXPECT_EQ(made.GetOwnRenderMode(), Canvas::kScreenSpaceOverlay);
    GetRenderManager().SetWindowRect(window);
}
} // namespace

namespace
{
// The default material is built from the shader that the current script mapper lists as
// "UI/Default", so the test installs a mapper of its own before asking for it.
TEST(UIDefaultMaterials, MadeOnceFromTheScriptMappersShaders)
{
    UIWorld world;
    Material* probe = world.UIMaterial();
    auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
    // The ID has to exist before the next line hands it to the world, which destroys the mapper at
    // the end.
    Object::AllocateAndAssignInstanceID(mapper);
    world.Keep(mapper->GetInstanceID());
    mapper->AddShader(*probe->GetShader(), EngineString("UI/Default"));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    ZanthEngine::Material* managed = ZanthEngine::Canvas::GetDefaultCanvasMaterial();
    Material* material = ScriptingObjectTo<Material>(reinterpret_cast<System::Object*>(managed));
    // Taken out of the context before the ASSERT below can leave the test, so that the context
    // does not keep pointing at a mapper the world is about to destroy.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_EQ(material->GetShader(), probe->GetShader());
    // The mapper is already gone from the context here, so getting the same pointer shows that the
    // material was kept and not built again.
    EXPECT_EQ(GetDefaultCanvasMaterial(), material) << "made once";
    EXPECT_EQ(ZanthEngine::Canvas::GetDefaultCanvasTextMaterial(), nullptr) << "no \"UI/Default Font\" here";
}
} // namespace

namespace
{
// Looks the handler up by name and parameter count. The delegate has a null target, so the method
// must be a static one of EventCounters.
template<class D>
D* CounterDelegate(const char* method, int parameters)
{
    const Script::Method* handler = Script::FindMethod(Script::ClassOf<UITests::EventCounters>(), method, parameters);
    EXPECT_NE(handler, nullptr) << method;
    return static_cast<D*>(Script::CreateDelegate(Script::ClassOf<D>(), nullptr, handler));
}

TEST(UICanvasEvents, TheFramePhaseAndTheLoadRaiseTheManagedEvents)
{
    UIWorld world;
    using Will = ZanthEngine::Canvas::WillRenderCanvases;
    Will* will = CounterDelegate<Will>("OnWillRenderCanvases", 0);
    ZanthEngine::Canvas::add_willRenderCanvases(will);
    // The counter is static and keeps its value between tests. From zero, the frame phase makes it
    // 1 and ForceUpdateCanvases 2; the second phase runs after the handler is removed and adds
    // nothing.
    UITests::EventCounters::willRender = 0;
    RunFramePhase(FramePhase::kWillRenderCanvases);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    ZanthEngine::Canvas::remove_willRenderCanvases(will);
    RunFramePhase(FramePhase::kWillRenderCanvases);
    EXPECT_EQ(UITests::EventCounters::willRender, 2);

    using Reapply = ZanthEngine::RectTransform::ReapplyDrivenProperties;
    Reapply* reapply = CounterDelegate<Reapply>("OnReapplyDrivenProperties", 1);
    GameObject& element = world.MakeObject("element");
    ZanthEngine::RectTransform::add_reapplyDrivenProperties(reapply);
    UITests::EventCounters::reapplied = 0;
    // Calls the load step directly on an object that already exists, which raises the event once
    // for this rect.
    world.Rect(element).AwakeFromLoad(kAwakeFromLoadQueue);
    ZanthEngine::RectTransform::remove_reapplyDrivenProperties(reapply);
    EXPECT_EQ(UITests::EventCounters::reapplied, 1);
}
} // namespace
