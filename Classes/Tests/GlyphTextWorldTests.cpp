// The world-space text component on a mesh renderer: regenerated only when a camera renders it, its
// mesh counts and triangles, its pixels under an orthographic camera, and its setters' flags.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Tests/GlyphKitDataTestSupport.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphKitEvents.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptApi/RenderingApi.h"

namespace
{
using namespace GlyphKit;
namespace ZE = ZanthEngine;

// Runs GlyphText on live engine objects: tests set values through its setters, let a camera render
// or force an update, then read back the mesh, pixels, flags and materials. MakeItem builds the
// object and records its filter, so ItemMesh is usable only after it. RenderFrame needs MakeCamera
// first and leaves the frame open, so that pixels can be read before the test ends it. The later
// tests share the fixture to check the counted stencil copies of the font material, the stencil
// values under nested masks, and the container that sizes the text.
class GlyphTextWorld : public GlyphKitTesting::BuiltFontTest
{
protected:
    // An orthographic camera 4 units tall over the 64 pixels, looking at the origin.
    void MakeCamera()
    {
        GameObject& eye = MakeGameObject("Main Camera");
        eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
        ::Camera* camera = AddComponentTo<::Camera>(eye);
        camera->SetOrthographic(true);
        // The size is half the view's height: 2 gives 4 units over 64 pixels, hence 16 pixels a
        // unit. The pixel arithmetic in the drawing tests depends on this value.
        camera->SetOrthographicSize(2.0f);
        camera->SetClearFlags(::Camera::kSolidColor);
        // Black background, so that a pixel's red channel alone tells ink from empty space in the
        // tests that read pixels.
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    }
    // An item with a mesh filter, a mesh renderer (unless bare) and the text, the built font set on it.
    GlyphText* MakeItem(GameObject*& item, bool bare = false)
    {
        item = &MakeGameObject("item");
        // When bare, both components are left out, so that whatever is found on the item later was
        // added by the text itself.
        if (!bare)
        {
            AddComponentTo<::MeshFilter>(*item);
            AddComponentTo<::MeshRenderer>(*item);
        }
        Script::Class* klass = Script::ClassOf<GlyphText>();
        Keep(CreateScriptAssetForClass(klass));
        EngineString error;
        ::ScriptBehaviour* behaviour;
        {
            LogCapture quiet; // no resource list here: the default font is not found on wake-up
            behaviour = static_cast<::ScriptBehaviour*>(AddComponent(*item, ClassID(ScriptBehaviour), klass, &error));
        }
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, hence the EXPECT followed by an explicit null check.
        EXPECT_NE(behaviour, nullptr) << error.c_str();
        if (behaviour == nullptr)
            return nullptr;
        // Looked up after the text is added: on a bare item it is the text that brings the filter,
        // and an earlier query would find none.
        filter = item->QueryComponent<::MeshFilter>();
        // The cast holds because the behaviour was created with the script class of GlyphText, so
        // the script object behind it has that type.
        GlyphText* text = reinterpret_cast<GlyphText*>(ObjectToScriptingObject(behaviour));
        text->set_font(LoadFont());
        // Size 20 and centred alignment are also the "same" values in the table of
        // SettersFlagOnlyRealChanges; change them in both places together.
        text->set_fontSize(20);
        text->set_alignment(int32_t(TextAlignmentOptions::Center));
        Renderer::UpdatePendingRenderers();
        return text;
    }
    ::Mesh* ItemMesh() { return static_cast<::Mesh*>(filter->GetSharedMesh()); }
    // Begins the frame but does not end it: the caller reads its pixels first and then calls
    // EndFrame. It needs a device, which is why the tests that render skip when there is none.
    void RenderFrame()
    {
        device->BeginFrame();
        GetRenderManager().RenderCameras();
    }

    ::MeshFilter* filter = nullptr;
};

// Follows one item's vertex count, four per character: 0 after the setter, 8 once "12" is
// rendered, still 8 while "123" is out of view, 12 when it is back, and 4 after a forced update to
// "1".
TEST_F(GlyphTextWorld, TwelveOnAnItemIsDrawnWhenRenderedAndOnlyThen)
{
    if (device == nullptr)
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    MakeCamera();
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(ItemMesh(), nullptr) << "the text gives the filter its mesh";
    text->set_text(Script::NewString("12"));
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 0u) << "setters never generate";

    RenderFrame();
    ASSERT_EQ(ItemMesh()->GetVertexCount(), 8u);
    std::vector<uint32_t> triangles;
    ItemMesh()->GetTriangles(triangles);
    // Two triangles per quad sharing the edge 1-2, and the second quad repeats the first with 4
    // added to each index: 0, 1, 2 becomes 4, 5, 6.
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));

    // Each digit's ink lies inside its own quad; the view's corner stays black. 16 pixels a unit.
    GlyphTextCore* core = text->Core();
    ASSERT_NE(core, nullptr);
    // Returns the brightest red value inside a character's quad. Pixel 32 is the origin and a unit
    // is 16 pixels, so a corner at x = -0.5 starts at pixel 24. This takes the quad's corners as
    // world units, which holds while the item sits unscaled at the origin. Pixels off the 64 by 64
    // target are skipped, and a quad wholly outside gives 0.
    auto inkIn = [&](const GT_CharacterInfo& c) {
        int most = 0;
        for (int y = int(32 + 16 * c.bottomLeft.y); y <= int(32 + 16 * c.topRight.y); ++y)
            for (int x = int(32 + 16 * c.bottomLeft.x); x <= int(32 + 16 * c.topRight.x); ++x)
                if (x >= 0 && y >= 0 && x < 64 && y < 64)
                    most = std::max(most, int(ReadTestPixel(x, y).r));
        return most;
    };
    EXPECT_GT(inkIn(core->m_textInfo.characterInfo[0]), 200) << "1";
    EXPECT_GT(inkIn(core->m_textInfo.characterInfo[1]), 200) << "2";
    EXPECT_LT(ReadTestPixel(1, 62).r, 40);
    // The digits run left to right: the right edge of "1" comes before that of "2".
    EXPECT_LT(core->m_textInfo.characterInfo[0].topRight.x, core->m_textInfo.characterInfo[1].topRight.x);
    device->EndFrame();

    // Laid out, the mesh is bounded by its quads; a new text has the fixed box again until it is laid out,
    // so that its renderer reaches the render loop wherever the old text lay.
    const AABB& box = ItemMesh()->GetBounds();
    for (int i = 0; i < 2; ++i)
    {
        const GT_CharacterInfo& c = core->m_textInfo.characterInfo[i];
        // The extent is half the box's size, so centre minus extent is its left edge. The 1e-4
        // absorbs rounding between the box and the quads.
        EXPECT_LE(box.m_Center.x - box.m_Extent.x, c.bottomLeft.x + 1e-4f);
        EXPECT_GE(box.m_Center.x + box.m_Extent.x, c.topRight.x - 1e-4f);
    }
    EXPECT_LT(box.m_Extent.x, 4.0f);
    EXPECT_LT(box.m_Extent.y, 4.0f);
    // The string equals the one already shown, yet the fixed box comes back: the bounds are reset
    // by the set itself, not by a difference in the text.
    text->set_text(Script::NewString("12"));
    EXPECT_EQ(ItemMesh()->GetBounds().m_Extent.x, 500.0f);

    // A change no camera renders keeps the old mesh; the next frame that draws it regenerates.
    text->set_text(Script::NewString("123"));
    // The new text has the fixed box again, 500 units to either side, so a small move would leave
    // that box in view and the text would regenerate. 5000 puts it well clear of a view that
    // reaches 2 units from the origin.
    item->GetTransform().SetPosition(Vector3f(5000, 0, 0));
    RenderFrame();
    device->EndFrame();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 8u);
    // Back at the origin the pending change is still there, and the next frame turns "123" into
    // three quads.
    item->GetTransform().SetPosition(Vector3f(0, 0, 0));
    RenderFrame();
    device->EndFrame();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 12u);

    // Forced, it regenerates at once.
    text->set_text(Script::NewString("1"));
    text->ForceMeshUpdate();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 4u);
}

// A text put on an object with nothing to draw it brings its mesh filter and a mesh renderer.
TEST_F(GlyphTextWorld, ATextOnABareObjectAddsWhatDrawsIt)
{
    if (device == nullptr)
        GTEST_SKIP() << "no headless OpenGL ES 3 context";
    MakeCamera();
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item, true);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(item->QueryComponent<::MeshRenderer>(), nullptr);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(ItemMesh(), nullptr);
    text->set_text(Script::NewString("8"));
    RenderFrame();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 4u);
    int most = 0;
    // Pixels 24 to 39 cover half a unit either side of the origin, as (24 - 32) / 16 = -0.5. The
    // centred alignment set in MakeItem puts the single digit there.
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x)
            most = std::max(most, int(ReadTestPixel(x, y).r));
    EXPECT_GT(most, 200) << "drawn at the origin";
    device->EndFrame();
}

// Each row starts from a forced update, which clears the flag, then calls one setter and compares
// the flag. The rows share one text and their values stay set, so order matters: "same size" has
// to come before "new size", since after 21 a size of 20 would be a change.
TEST_F(GlyphTextWorld, SettersFlagOnlyRealChanges)
{
    MakeCamera();
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    text->ForceMeshUpdate();
    // The table rests on this: if a forced update left the flag set, rows that expect no change
    // could not be told from rows that do.
    ASSERT_FALSE(text->havePropertiesChanged);
    struct Case
    {
        const char* what;
        void (*set)(GlyphText&);
        bool flags;
    };
    const Case cases[] = {
        {"same colour", [](GlyphText& t) { t.set_color(t.get_color()); }, false},
        {"colour a hair apart", [](GlyphText& t) { t.set_color(ZE::Color(1, 1, 1, 0.9999f)); }, true},
        {"same size", [](GlyphText& t) { t.set_fontSize(20); }, false},
        {"new size", [](GlyphText& t) { t.set_fontSize(21); }, true},
        {"same alignment", [](GlyphText& t) { t.set_alignment(int32_t(TextAlignmentOptions::Center)); }, false},
        {"text", [](GlyphText& t) { t.set_text(Script::NewString("x")); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        text->ForceMeshUpdate();
        c.set(*text);
        EXPECT_EQ(text->havePropertiesChanged, c.flags);
    }
    // Subscribed to the pre-render event only while enabled.
    const size_t subscribed = GlyphKit_EventManager::OnPreRenderObject_Event.Count();
    // The handlers are called directly, and the count is compared with the one taken just before,
    // because the event is shared and may hold other subscribers. OnEnable then restores the
    // subscription.
    text->OnDisable();
    EXPECT_EQ(GlyphKit_EventManager::OnPreRenderObject_Event.Count(), subscribed - 1);
    text->OnEnable();
    EXPECT_EQ(GlyphKit_EventManager::OnPreRenderObject_Event.Count(), subscribed);
    // lineLength is only logged.
    LogCapture log;
    // The value is not stored: the getter still gives 0 after setting 5, and the one log entry is
    // the setter's whole visible effect.
    text->set_lineLength(5);
    EXPECT_EQ(text->get_lineLength(), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
}
} // namespace

#include "Game/GlyphKit/MaterialManager.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "ScriptApi/UI/Mask.h"
#include "ScriptApi/UI/RawImage.h"

namespace
{
// Stencil copies of the built font's material, and the stencil values of masks above an object.
TEST_F(GlyphTextWorld, StencilCopiesAreSharedPerBaseAndValueAndGoWithTheirLastUser)
{
    ZE::Material* base = Wrap<ZE::Material>(Load<::Material>(kDefaultFontMaterialLocalID));
    ASSERT_NE(base, nullptr);
    // The list is shared by all users of MaterialManager, so counts are taken relative to its
    // present size. New entries go to the end, which makes index "before" the first copy made
    // here.
    const size_t before = MaterialManager::Entries().size();
    ZE::Material* one = MaterialManager::GetStencilMaterial(base, 3);
    ZE::Material* two = MaterialManager::GetStencilMaterial(base, 3);
    ZE::Material* other = MaterialManager::GetStencilMaterial(base, 1);
    ASSERT_NE(one, base);
    EXPECT_EQ(one, two);
    EXPECT_NE(one, other);
    ASSERT_EQ(MaterialManager::Entries().size(), before + 2);
    // Two requests for the same base and value gave one copy with a count of 2. Each request needs
    // its own release.
    EXPECT_EQ(MaterialManager::Entries()[before].count, 2);
    EXPECT_EQ(one->GetFloat(ShaderUtilities::ID_StencilID), 3.0f);
    EXPECT_EQ(one->GetFloat(ShaderUtilities::ID_StencilComp), 3.0f);
    EXPECT_EQ(MaterialManager::GetBaseMaterial(one), base);
    // The base is not itself a copy, so it has no base material and the lookup gives null.
    EXPECT_EQ(MaterialManager::GetBaseMaterial(base), nullptr);
    // SetStencil edits the material it is given and returns the same pointer. Value 0 leaves the
    // comparison property at 8, where the copy made for value 3 holds 3.
    EXPECT_EQ(MaterialManager::SetStencil(other, 0), other);
    EXPECT_EQ(other->GetFloat(ShaderUtilities::ID_StencilComp), 8.0f);

    // The ID is taken while the copy is alive. Looking it up later shows whether the object still
    // exists without touching the object itself.
    const int32_t oneID = one->GetInstanceID();
    MaterialManager::ReleaseStencilMaterial(one);
    EXPECT_NE(::Object::IDToPointerNoLock(oneID), nullptr) << "one user left";
    MaterialManager::ReleaseStencilMaterial(one);
    EXPECT_EQ(::Object::IDToPointerNoLock(oneID), nullptr) << "destroyed with its last user";
    // The copy for value 1 is a separate entry and outlives the one for value 3.
    EXPECT_EQ(MaterialManager::Entries().size(), before + 1);
    MaterialManager::ReleaseStencilMaterial(one); // no entry: nothing happens
    MaterialManager::ReleaseStencilMaterial(other);
    EXPECT_EQ(MaterialManager::Entries().size(), before);

    // A material without the stencil property is handed back uncounted.
    ZE::Material* plain = Wrap<ZE::Material>(Make<::Material>());
    LogCapture log;
    // The caller gets its own material back, no entry is added, and one line is logged.
    EXPECT_EQ(MaterialManager::GetStencilMaterial(plain, 1), plain);
    EXPECT_EQ(MaterialManager::Entries().size(), before);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Builds a chain of nested elements under a canvas and asks for the stencil value at each depth.
// With n enabled masks the value has the n lowest bits set, so 1, 2 and 3 masks give 1, 3 and 7; a
// fourth gives 0, the same as no mask.
TEST_F(GlyphTextWorld, StencilIdsFollowTheValuesTheEnabledMasksWrite)
{
    std::vector<ZE::GameObject*> chain;
    ZE::GameObject* canvas = ZE::GameObject::New("canvas");
    Keep(ScriptingObjectToObject(canvas));
    canvas->AddComponent<ZE::RectTransform>();
    canvas->AddComponent<ZE::Canvas>();
    ZE::GameObject* parent = canvas;
    // Five nested masks, the third disabled; the leaf under them.
    for (int i = 0; i < 6; ++i)
    {
        ZE::GameObject* g = ZE::GameObject::New("element");
        Keep(ScriptingObjectToObject(g));
        g->AddComponent<ZE::RectTransform>()->SetParent(parent->get_transform(), false);
        g->AddComponent<ZE::CanvasRenderer>();
        g->AddComponent<ZE::UI::RawImage>();
        if (i < 5)
            g->AddComponent<ZE::UI::Mask>();
        chain.push_back(g);
        parent = g;
    }
    // A disabled mask adds no bit, so this element gets 3, the same as its parent.
    chain[2]->GetComponent<ZE::UI::Mask>()->set_enabled(false);
    // Enabled masks at and above each object: 1, 2, 2, 3, 4; the leaf under 4.
    const int32_t expected[] = {1, 3, 3, 7, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MaterialManager::GetStencilID(chain[size_t(i)]), expected[i]) << i;
    // Nothing at or above the canvas is a mask, so it gets 0.
    EXPECT_EQ(MaterialManager::GetStencilID(canvas), 0);
}
} // namespace

#include "Game/GlyphKit/TextContainer.h"

namespace
{
// Compares an unsized container, where a long text stays on one line, with a sized one, where it
// wraps. It calls the update methods directly and renders no frame, so it needs no device and no
// skip.
TEST_F(GlyphTextWorld, TheTextsContainerFitsByDefaultAndBoundsTheLinesWhenSized)
{
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    TextContainer* container = text->get_textContainer();
    ASSERT_NE(container, nullptr) << "the text adds its container";
    EXPECT_TRUE(container->get_isDefaultWidth());
    EXPECT_TRUE(container->get_isDefaultHeight());
    EXPECT_EQ(container->get_width(), 0);

    // Default width: one line however long.
    text->set_text(Script::NewString("one two three four five"));
    text->ForceMeshUpdate();
    EXPECT_EQ(text->Core()->m_textInfo.lineCount, 1);

    // Sized: the corners around the pivot, and the words wrap inside the width.
    container->set_size(Vector2(3, 4));
    EXPECT_TRUE(container->get_hasChanged());
    const Vector3* c = container->get_corners();
    // With the pivot in the middle, a size of 3 by 4 reaches 1.5 and 2 either way. Corner 0 is the
    // bottom left and corner 2 the top right.
    EXPECT_EQ(c[0], Vector3(-1.5f, -2, 0));
    EXPECT_EQ(c[2], Vector3(1.5f, 2, 0));
    // Stands in for a camera's render. The resized container alone is enough for a new layout, as
    // no setter of the text was called since the last update.
    text->OnWillRenderObject();
    EXPECT_FALSE(container->get_hasChanged()) << "the text takes the change";
    EXPECT_GT(text->Core()->m_textInfo.lineCount, 1);
    for (int i = 0; i < text->Core()->m_textInfo.characterCount; ++i)
        if (text->Core()->m_textInfo.characterInfo[size_t(i)].isVisible)
        {
            // A quad may reach up to 0.3 past the container's edge, so the limits are -1.8 and
            // 1.8. Characters not marked visible are left out.
            EXPECT_GE(text->Core()->m_textInfo.characterInfo[size_t(i)].bottomLeft.x, -1.5f - 0.3f) << i;
            EXPECT_LE(text->Core()->m_textInfo.characterInfo[size_t(i)].topRight.x, 1.5f + 0.3f) << i;
        }
}

// Checks how anchor, pivot and size depend on one another, and which setters raise the changed
// flag when given an equal value.
TEST_F(GlyphTextWorld, ContainerSettersTable)
{
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    TextContainer& box = *text->get_textContainer();

    box.set_anchorPosition(TextContainerAnchors::TopRight);
    EXPECT_EQ(box.get_pivot(), Vector2(1, 1));
    // Custom does not keep the pivot of (1, 1): it moves to (0, 0). Mapped back, that pivot reads
    // as BottomLeft, so an anchor does not always survive the trip through its pivot.
    box.set_anchorPosition(TextContainerAnchors::Custom);
    EXPECT_EQ(box.get_pivot(), Vector2(0, 0));
    EXPECT_EQ(TextContainer::GetAnchorPosition(box.get_pivot()), TextContainerAnchors::BottomLeft);
    // No named anchor has this pivot, so the anchor becomes Custom.
    box.set_pivot(Vector2(0.3f, 0.7f));
    EXPECT_EQ(box.get_anchorPosition(), TextContainerAnchors::Custom);
    // Centres the pivot for the corner values below as well. The flag is then cleared, so that the
    // next check sees only the call after it.
    box.set_pivot(Vector2(0.5f, 0.5f));
    box.set_hasChanged(false);
    // 0.5000001f is a different float from 0.5f, so the flag stays clear only because pivots are
    // compared with a tolerance.
    box.set_pivot(Vector2(0.5000001f, 0.5f));
    EXPECT_FALSE(box.get_hasChanged()) << "an equal pivot";

    box.set_size(Vector2(10, 4));
    // The order is bottom left, top left, top right, bottom right: half of 10 by 4 around the
    // centred pivot.
    const Vector3 expected[4] = {Vector3(-5, -2, 0), Vector3(-5, 2, 0), Vector3(5, 2, 0), Vector3(5, -2, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.get_corners()[i], expected[i]) << i;
    box.set_hasChanged(false);
    box.set_size(Vector2(10, 4));
    EXPECT_FALSE(box.get_hasChanged()) << "the same size does nothing";
    // The width is already 10, yet the flag goes up: unlike set_size, this setter does not compare
    // first.
    box.set_width(10);
    EXPECT_TRUE(box.get_hasChanged()) << "width always counts";
    // World corners follow the transform; the normal faces away from the camera's side.
    item->GetTransform().SetPosition(Vector3f(1, 2, 0));
    const Vector3* world = box.GetWorldCorners();
    // The local corner (-5, -2) moved by (1, 2) gives (-4, 0).
    EXPECT_EQ(world[0], Vector3(-4, 0, 0));
    // The normal is not of unit length: 40 is the area of the 10 by 4 box, the length of the cross
    // product of its two edges. Code that needs only the direction has to normalise it.
    EXPECT_EQ(box.get_normal(), Vector3(0, 0, -40));
}
} // namespace

namespace
{
// Releases copies through their base material instead of the copy, then empties the whole list,
// counting log lines on the way.
TEST_F(GlyphTextWorld, ReleasingByBaseAndClearingDestroyTheCopiesWithALine)
{
    ZE::Material* base = Wrap<ZE::Material>(Load<::Material>(kDefaultFontMaterialLocalID));
    ASSERT_NE(base, nullptr);
    const size_t before = MaterialManager::Entries().size();
    ZE::Material* shared = MaterialManager::GetStencilMaterial(base, 1);
    // The result is dropped because it is the same copy; the call is there to raise the count to
    // 2.
    MaterialManager::GetStencilMaterial(base, 1);
    const int32_t sharedID = shared->GetInstanceID();
    LogCapture log;
    MaterialManager::ReleaseBaseMaterial(base); // two users: one left
    EXPECT_NE(::Object::IDToPointerNoLock(sharedID), nullptr);
    MaterialManager::ReleaseBaseMaterial(base); // the last: destroyed
    EXPECT_EQ(::Object::IDToPointerNoLock(sharedID), nullptr);
    MaterialManager::ReleaseBaseMaterial(base); // none left: only logged
    // One line for each of the three releases, including the last, which found nothing to release.
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(MaterialManager::Entries().size(), before);

    std::vector<int32_t> ids;
    for (int32_t id : {1, 3, 7})
        ids.push_back(MaterialManager::GetStencilMaterial(base, id)->GetInstanceID());
    // Empties the shared list whatever the counts are, so entries made before this test would go
    // too. That is why the check is for an empty list and not for "before".
    MaterialManager::ClearMaterials();
    EXPECT_TRUE(MaterialManager::Entries().empty());
    for (int32_t id : ids)
        EXPECT_EQ(::Object::IDToPointerNoLock(id), nullptr);
    MaterialManager::ClearMaterials(); // empty: a line only
    // One line more than the 3 above: neither making the three copies nor clearing a filled list
    // adds any.
    EXPECT_EQ(log.Entries().size(), 4u);
}
} // namespace

namespace
{
// The text starts on the font's shared material and moves to its own copy at the first setter that
// writes a shader value, so that other users of the font keep theirs.
TEST_F(GlyphTextWorld, MaterialsAndShaderValuesGoOnTheRenderersOwnMaterial)
{
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    ZE::Material* base = text->m_sharedMaterial;
    ASSERT_EQ(base, LoadFont()->material);
    const int32_t zTest = ZE::Shader::PropertyToID(Script::NewString("_ZTestMode"));
    EXPECT_EQ(base->GetFloat(zTest), 4);
    text->ForceMeshUpdate();

    // The same overlay value still flags and writes the renderer's own copy.
    text->set_isOverlay(false);
    EXPECT_TRUE(text->havePropertiesChanged);
    // Read again after the setter, because that call replaced m_sharedMaterial with the copy.
    ZE::Material* own = text->m_sharedMaterial;
    EXPECT_NE(own, base);
    text->set_isOverlay(true);
    EXPECT_EQ(own->GetFloat(zTest), 8);
    EXPECT_EQ(base->GetFloat(zTest), 4) << "the font's material is untouched";

    // Clears the flag left by the overlay calls; otherwise the equal face colour below could not
    // be seen to leave it alone.
    text->ForceMeshUpdate();
    text->set_faceColor(text->get_faceColor());
    EXPECT_FALSE(text->havePropertiesChanged) << "an equal face colour";
    text->set_faceColor(ZE::Color32(0, 255, 0, 255));
    EXPECT_TRUE(text->havePropertiesChanged);
    EXPECT_EQ(own->GetColor(ShaderUtilities::ID_FaceColor), ZE::Color(0, 1, 0, 1));
    EXPECT_EQ(text->m_fontMaterial, own);
    // The material's value stops at 1 while the getter returns the 2 that was set, so the two can
    // differ.
    text->set_outlineWidth(2);
    EXPECT_EQ(own->GetFloat(ShaderUtilities::ID_OutlineWidth), 1);
    EXPECT_EQ(text->get_outlineWidth(), 2);

    // Sorting lives on the renderer.
    text->set_sortingOrder(7);
    EXPECT_EQ(item->QueryComponent<::Renderer>()->GetSortingOrder(), 7);
    EXPECT_EQ(text->get_sortingOrder(), 7);

    // Forced, it regenerates with nothing changed; a mask type asks for the mask values again.
    text->set_text(Script::NewString("12"));
    text->ForceMeshUpdate();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 8u);
    text->m_text = Script::NewString("123"); // behind the setters
    // Writing m_text directly skips set_text, so the request to parse the new string has to be
    // made by hand before the update.
    text->isInputParsingRequired = true;
    text->ForceMeshUpdate();
    EXPECT_EQ(ItemMesh()->GetVertexCount(), 12u);
    text->set_maskType(2);
    EXPECT_TRUE(text->isMaskUpdateRequired);
    text->ForceMeshUpdate();
    EXPECT_FALSE(text->isMaskUpdateRequired);
}

// Calls Reset by hand to check that it replaces the mesh and turns a colour held only in the
// 32-bit field into the float colour, 255 becoming 1.
TEST_F(GlyphTextWorld, ResetWakesAgainWithANewMeshAndTakesAStoredColourOver)
{
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    ZE::Mesh* first = text->get_mesh();
    // Written past the setter, so the float colour is still white when Reset runs; that state is
    // what brings on the conversion.
    text->m_fontColor32 = ZE::Color32(255, 0, 0, 255);
    LogCapture log;
    text->Reset();
    EXPECT_NE(text->get_mesh(), first);
    EXPECT_EQ(text->get_color(), ZE::Color(1, 0, 0, 1));
    size_t warnings = 0;
    // Counts just the conversion warning, as the wake-up may log other lines too. Each match adds
    // 1.
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message.find(GlyphText::colorConversionWarning) != std::string::npos;
    EXPECT_EQ(warnings, 1u);
    // A red text stays red on the next wake: the float colour is no longer white.
    text->Reset();
    EXPECT_EQ(text->get_color(), ZE::Color(1, 0, 0, 1));
}

TEST_F(GlyphTextWorld, AScaleChangeAloneRescalesTheMeshAndOverflowMaskingMasksTheContainer)
{
    GameObject* item = nullptr;
    GlyphText* text = MakeItem(item);
    ASSERT_NE(text, nullptr);
    text->set_text(Script::NewString("12"));
    text->ForceMeshUpdate();
    const WorldMeshArrays& arrays = *text->Arrays();
    // The two numbers are copies, while "arrays" is a reference and shows whatever the later
    // update writes.
    const float uv0 = arrays.m_uv2s[0].y, x0 = arrays.m_vertices[2].x;
    text->m_fontSize = 40; // behind the setters: a new layout would show it
    // Only z changes, yet the stored y of the second UVs is multiplied by 3, so the scale is taken
    // from that axis. The vertex x stays, which shows that the size of 40 was not laid out.
    item->GetTransform().SetLocalScale(Vector3f(1, 1, 3));
    text->OnWillRenderObject();
    EXPECT_FLOAT_EQ(arrays.m_uv2s[0].y, uv0 * 3);
    EXPECT_FLOAT_EQ(arrays.m_vertices[2].x, x0);

    // Masking overflow: soft masking on the shared material, the container's rectangle on a copy.
    text->get_textContainer()->set_size(Vector2(4, 2));
    text->set_OverflowMode(int32_t(TextOverflowModes::Masking));
    text->set_text(Script::NewString("1212121212121212"));
    // Without wrapping the sixteen digits stay on one line instead of breaking at the container's
    // width of 4.
    text->set_enableWordWrapping(false);
    text->ForceMeshUpdate();
    EXPECT_TRUE(text->m_isMaskingEnabled);
    EXPECT_TRUE(ShaderUtilities::HasKeyword(text->m_sharedMaterial, ShaderUtilities::Keyword_MASK_SOFT));
    ASSERT_NE(text->m_fontMaterial, nullptr);
    // The first two numbers are the rectangle's centre and the last two its half size: a 4 by 2
    // container around its middle gives (0, 0, 2, 1).
    EXPECT_EQ(text->m_fontMaterial->GetVector(ShaderUtilities::ID_MaskCoord), ZE::Vector4(0, 0, 2, 1));
}
} // namespace
