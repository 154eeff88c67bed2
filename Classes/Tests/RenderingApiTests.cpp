// Cameras, renderers, mesh filters, materials, shaders and property blocks as scripts reach them: every
// call goes through the managed member and the internal-call table.

#include <cmath>
#include <functional>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;

namespace
{
// Adds a small shader written as text and cameras of a chosen depth and target to the shared
// fixture. What both helpers make is recorded for TearDown, so a test keeps by hand just the
// objects that the managed API creates for it.
class RenderingApi : public RenderingApiTesting::RenderingApiTest
{
protected:
    // "_Color", "_Level" (a float) and "_MainTex", one pass.
    ::Material* MakeMaterial(const char* name = "Rock")
    {
        ::Shader* shader = Make<::Shader>();
        // The property tests depend on this text: _Level must be declared for HasProperty to find
        // it, and the single Pass is what passCount reports as 1.
        shader->SetScriptText(EngineString("Shader \"Test/RenderingApi\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) "
                                           "_Level (\"l\", Float) = 0 _MainTex (\"t\", 2D) = \"white\" {} } "
                                           "SubShader { Pass { } } }"));
        ::Material* material = ::Material::CreateMaterial(*shader, 0);
        // The default name is the one that the copy of a material is expected to carry over.
        material->SetName(name);
        Keep(material);
        return material;
    }
    ::Camera& MakeCamera(const char* name, float depth, ::RenderTexture* target = nullptr)
    {
        GameObject& gameObject = MakeGameObject(name);
        ::Camera* camera = AddComponentTo<::Camera>(gameObject);
        camera->SetDepth(depth);
        // A camera without a target counts as on screen, which decides its place in the list of
        // all cameras.
        if (target != nullptr)
            camera->SetTargetBuffers(target);
        return *camera;
    }
};
} // namespace

// A null, destroyed or foreign `this` raises NullReferenceException with an empty message and changes nothing.
TEST_F(RenderingApi, NullDestroyedAndForeignReceiversRaiseTheEmptyNullReference)
{
    // This game object stays alive to the end of the test, so the foreign receiver is a valid
    // object of the wrong class rather than a dead one.
    GameObject& holder = MakeGameObject("holder");
    // A destroyed camera's wrapper, and a transform's wrapper handed over as each class.
    GameObject& doomed = CreateGameObjectWithHideFlags("doomed", 1, 0, "Transform", nullptr);
    // The wrapper has to be taken while the camera still exists; destroying the game object then
    // leaves a managed object with no engine object behind it. The game object is made without
    // Keep because the test destroys it itself.
    ZE::Object* destroyed = Wrap<ZE::Object>(AddComponentTo<::Camera>(doomed));
    DestroyObjectImmediate(&doomed);
    ZE::Object* foreign = Wrap<ZE::Object>(holder.QueryComponent<::Transform>());

    // The casts change just the static C++ type, so the wrong class reaches the binding unnoticed
    // and has to be detected there. The table mixes getters, setters and methods over several
    // classes, and a new binding is covered by adding a row.
    const std::vector<std::pair<const char*, std::function<void(ZE::Object*)>>> calls = {
        {"Camera.depth", [](ZE::Object* o) { reinterpret_cast<ZE::Camera*>(o)->get_depth(); }},
        {"Camera.pixelRect", [](ZE::Object* o) { reinterpret_cast<ZE::Camera*>(o)->get_pixelRect(); }},
        {"Camera.ScreenPointToRay", [](ZE::Object* o) { reinterpret_cast<ZE::Camera*>(o)->ScreenPointToRay(ZE::Vector3(1, 2, 0)); }},
        {"Renderer.sortingOrder", [](ZE::Object* o) { reinterpret_cast<ZE::Renderer*>(o)->set_sortingOrder(3); }},
        {"Renderer.sharedMaterials", [](ZE::Object* o) { reinterpret_cast<ZE::Renderer*>(o)->get_sharedMaterials(); }},
        {"MeshFilter.sharedMesh", [](ZE::Object* o) { reinterpret_cast<ZE::MeshFilter*>(o)->get_sharedMesh(); }},
        {"Material.SetFloat", [](ZE::Object* o) { reinterpret_cast<ZE::Material*>(o)->SetFloat(1, 2.0f); }},
        {"Material.shaderKeywords", [](ZE::Object* o) { reinterpret_cast<ZE::Material*>(o)->get_shaderKeywords(); }},
        {"Mesh.RecalculateBounds", [](ZE::Object* o) { reinterpret_cast<ZE::Mesh*>(o)->RecalculateBounds(); }},
        {"SpriteRenderer.color", [](ZE::Object* o) { reinterpret_cast<ZE::SpriteRenderer*>(o)->set_color(ZE::Color(1, 0, 0, 1)); }},
        {"Texture2D.GetPixel", [](ZE::Object* o) { reinterpret_cast<ZE::Texture2D*>(o)->GetPixel(0, 0); }},
        {"Sprite.rect", [](ZE::Object* o) { reinterpret_cast<ZE::Sprite*>(o)->get_rect(); }},
    };
    // Twelve calls with two receivers give 24 checks; the trace names the call that failed.
    for (const auto& [what, call] : calls)
        for (ZE::Object* receiver : {destroyed, foreign})
        {
            SCOPED_TRACE(what);
            // Nothing may follow the colon and space, since the message is empty. This differs
            // from the "(null)" message that GetAllCameras raises for a null array.
            EXPECT_EQ(Raised([&] { call(receiver); }), "NullReferenceException: ");
        }
    ZE::Vector3 point(0, 0, 0);
    // A null receiver is passed straight to the internal call here, and a null source to the
    // copying constructor below; both must raise the same exception.
    EXPECT_EQ(Raised([&] { ZE::Camera::INTERNAL_CALL_ScreenToWorldPoint(nullptr, point); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { ZE::Material::New(nullptr); }), "NullReferenceException: ");
}

// Follows slot 0 of one renderer through its states: absent, shared, replaced by the renderer's
// own copy, and emptied. The steps build on each other, so their order matters.
TEST_F(RenderingApi, MaterialSlotsOfARendererWithoutCopies)
{
    GameObject& gameObject = MakeGameObject("rock");
    ZE::Renderer* renderer = Wrap<ZE::Renderer>(AddComponentTo<::MeshRenderer>(gameObject));
    ASSERT_NE(renderer, nullptr);
    ZE::Material* rock = Wrap<ZE::Material>(MakeMaterial("Rock"));
    ::Renderer* native = ScriptingObjectToOrThrow<::Renderer>(renderer);
    // Starts from a known count of zero, whatever a new renderer begins with.
    native->SetMaterialCount(0);

    // No slots: no shared material, an empty array.
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    // An empty array, not null, so a script can loop over it without a check.
    EXPECT_EQ(renderer->get_sharedMaterials()->get_Length(), 0);
    // set_material makes the one slot hold the material itself.
    renderer->set_material(rock);
    EXPECT_EQ(renderer->get_sharedMaterial(), rock);
    EXPECT_EQ(renderer->get_sharedMaterials()->get_Length(), 1);

    // Two slots, the second empty: a null element.
    native->SetMaterialCount(2);
    // Growing the count keeps the material in slot 0 and adds an empty slot behind it.
    System::Array* slots = renderer->get_sharedMaterials();
    ASSERT_EQ(slots->get_Length(), 2);
    EXPECT_EQ(slots->Elements<ZE::Material*>()[0], rock);
    EXPECT_EQ(slots->Elements<ZE::Material*>()[1], nullptr);

    // material is the renderer's own copy, made once.
    ZE::Material* own = renderer->get_material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, rock);
    // A second read must answer the same copy; a fresh one at each read would lose changes made
    // through the previous one.
    EXPECT_EQ(renderer->get_material(), own);
    // The copy has taken the place of the shared material in the slot, so sharedMaterial answers
    // it too.
    EXPECT_EQ(renderer->get_sharedMaterial(), own);
    // The renderer made this copy, not the fixture, so it has to be recorded by hand.
    Keep(ScriptingObjectToOrThrow<::Material>(own));
    // set_sharedMaterial with null empties slot 0 and keeps the count.
    renderer->set_sharedMaterial(nullptr);
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    EXPECT_EQ(native->GetMaterialCount(), 2);
}

// Covers the narrowing of the sorting order and the lookup of sorting layers by id, using a tag
// manager filled by the test.
TEST_F(RenderingApi, SortingOrderIsSixteenBitsAndUnknownLayersReadZero)
{
    TagManager* tags = Make<TagManager>();
    tags->m_SortingLayers.push_back({EngineString("Default"), 0, 0});
    tags->m_SortingLayers.push_back({EngineString("Front"), 7, 4242});
    // The manager in the context is put back at the end of the test, before TearDown destroys the
    // one made here. The checks in between are EXPECTs, which carry on after a failure; a failed
    // ASSERT would return before the restoring line.
    TagManager* previous = GetTagManagerPtr();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);

    GameObject& gameObject = MakeGameObject("sprite");
    ZE::Renderer* renderer = Wrap<ZE::Renderer>(AddComponentTo<::SpriteRenderer>(gameObject));
    const struct
    {
        // Values outside -32768 to 32767 wrap by 65536: 40000 - 65536 = -25536, and -40000 + 65536
        // = 25536.
        int32_t set, read;
    } orders[] = {{5, 5}, {-7, -7}, {32767, 32767}, {40000, -25536}, {-40000, 25536}};
    for (const auto& order : orders)
    {
        renderer->set_sortingOrder(order.set);
        EXPECT_EQ(renderer->get_sortingOrder(), order.read) << order.set;
    }
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);
    renderer->set_sortingLayerID(7);
    EXPECT_EQ(renderer->get_sortingLayerID(), 7);
    // The value is the layer's position in the list, not its id: "Front" has id 7 but stands
    // second, at index 1.
    EXPECT_EQ(ScriptingObjectToOrThrow<::Renderer>(renderer)->GetSortingLayerValue(), 1);
    // No layer has id 99, so the renderer reads 0 afterwards and does not stay on layer 7.
    renderer->set_sortingLayerID(99);
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);
    SetManagerPtrInContext(ManagerContext::kTagManager, previous);
}

// Goes from property ids through values and keywords to copies of a material. Later parts reuse
// earlier state: the 4 stored in _Level is what the copy must start with.
TEST_F(RenderingApi, PropertyIdsAndMaterialProperties)
{
    EXPECT_EQ(ZE::Shader::PropertyToID(nullptr), -1);
    // Ids are compared with each other, not with fixed numbers, because their values depend on
    // which names were registered before.
    const int32_t level = ZE::Shader::PropertyToID(Script::NewString("_Level"));
    EXPECT_EQ(ZE::Shader::PropertyToID(Script::NewString("_Level")), level);
    EXPECT_NE(ZE::Shader::PropertyToID(Script::NewString("_Color")), level);

    ZE::Material* source = Wrap<ZE::Material>(MakeMaterial("Rock"));
    // GetInt drops the fraction toward zero.
    for (const float value : {2.9f, -2.9f})
    {
        // 2.9 reads as 2 and -2.9 as -2; rounding down would give -3 for the second, which is why
        // both signs are tried.
        source->SetFloat(level, value);
        EXPECT_EQ(source->GetInt(level), int32_t(std::trunc(value))) << value;
    }
    // Written as an integer by name and read back as a float by id, so both forms must reach the
    // same stored value.
    source->SetInt(Script::NewString("_Level"), 4);
    EXPECT_FLOAT_EQ(source->GetFloat(level), 4.0f);
    const int32_t color = ZE::Shader::PropertyToID(Script::NewString("_Color"));
    // _Color is declared as a colour, yet it can be written and read as a plain vector.
    source->SetVector(color, ZE::Vector4(0.25f, 0.5f, 0.75f, 1.0f));
    const ZE::Vector4 read = source->GetVector(color);
    EXPECT_FLOAT_EQ(read.x, 0.25f);
    EXPECT_FLOAT_EQ(read.z, 0.75f);
    EXPECT_TRUE(source->HasProperty(Script::NewString("_Level")));
    EXPECT_FALSE(source->HasProperty(Script::NewString("_Nothing")));
    EXPECT_EQ(source->get_passCount(), 1);

    // Five calls leave two keywords: the repeated GLOW adds nothing, disabling a keyword that is
    // not set is harmless, and null is ignored. The order of enabling is kept, so FOG is at index
    // 1.
    source->EnableKeyword(Script::NewString("GLOW"));
    source->EnableKeyword(Script::NewString("FOG"));
    source->EnableKeyword(Script::NewString("GLOW"));
    source->DisableKeyword(Script::NewString("MISSING"));
    source->EnableKeyword(nullptr);
    System::Array* keywords = source->get_shaderKeywords();
    ASSERT_EQ(keywords->get_Length(), 2);
    EXPECT_EQ(Script::ToUTF8(keywords->Elements<System::String*>()[1]), "FOG");

    // The copy takes the source's name, shader and saved properties; later changes stay apart.
    ZE::Material* copy = ZE::Material::New(source);
    ::Material* nativeCopy = ScriptingObjectToOrThrow<::Material>(copy);
    // Material.New creates the native material outside the fixture's helpers, so it is recorded
    // for TearDown here.
    Keep(nativeCopy);
    EXPECT_NE(nativeCopy, ScriptingObjectToOrThrow<::Material>(source));
    EXPECT_STREQ(nativeCopy->GetName(), "Rock");
    EXPECT_FLOAT_EQ(copy->GetFloat(level), 4.0f);
    // Changing the copy to 9 must leave the source at 4, which shows that the property values are
    // not shared.
    copy->SetFloat(level, 9.0f);
    EXPECT_FLOAT_EQ(source->GetFloat(level), 4.0f);

    // A queue this large is stored as given, without clamping.
    copy->set_renderQueue(123456);
    EXPECT_EQ(nativeCopy->GetCustomRenderQueue(), 123456);
    // The second element stays null and is dropped, so one keyword remains. The assignment
    // replaces the whole list instead of adding to it.
    System::Array* replaced = Script::NewArray<System::String>(2);
    replaced->Elements<System::String*>()[0] = Script::NewString("A");
    copy->set_shaderKeywords(replaced);
    ASSERT_EQ(nativeCopy->GetShaderKeywords().size(), 1u);
    EXPECT_EQ(nativeCopy->GetShaderKeywords()[0], "A");
}

// Cameras that draw to the screen come first in rising depth, and those with a target texture
// follow. The cameras are created in a different order from the expected one, so creation order
// alone cannot pass.
TEST_F(RenderingApi, AllCamerasOnScreenFirstByDepthThenOffScreen)
{
    auto* texture = Make<::RenderTexture>();
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ::Camera& late = MakeCamera("late", 2.0f);
    ::Camera& offscreen = MakeCamera("offscreen", -5.0f, texture);
    ::Camera& early = MakeCamera("early", -1.0f);
    // The count includes the off-screen camera. It also relies on earlier tests having destroyed
    // their cameras, as the list is shared by the whole engine.
    ASSERT_EQ(ZE::Camera::get_allCamerasCount(), 3);
    // Depths -1 and 2 come first; the off-screen camera is last although its depth of -5 is the
    // lowest.
    ZE::Camera* expected[] = {Wrap<ZE::Camera>(&early), Wrap<ZE::Camera>(&late), Wrap<ZE::Camera>(&offscreen)};
    EXPECT_EQ(Wrap<ZE::Camera>(&offscreen)->get_targetTexture(), Wrap<ZE::RenderTexture>(texture));
    EXPECT_EQ(Wrap<ZE::Camera>(&late)->get_targetTexture(), nullptr);

    // An exact fit and an array with two spare elements.
    for (const int length : {3, 5})
    {
        System::Array* cameras = Script::NewArray<ZE::Camera>(length);
        // Filled with a real camera beforehand, so the nulls expected at indices 3 and 4 prove
        // that the call clears the spare elements.
        for (int i = 0; i < length; ++i)
            cameras->Elements<ZE::Camera*>()[i] = expected[0];
        // The answer is the number of cameras, not the length of the array.
        EXPECT_EQ(ZE::Camera::GetAllCameras(cameras), 3);
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(cameras->Elements<ZE::Camera*>()[i], i < 3 ? expected[i] : nullptr) << length << " at " << i;
    }
    System::Array* shorter = Script::NewArray<ZE::Camera>(2);
    // The text is compared character for character, so it has to stay exactly as the API raises
    // it.
    EXPECT_EQ(Raised([&] { ZE::Camera::GetAllCameras(shorter); }),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use "
              "Camera.allCamerasCount to get the needed size.");
    // The length is checked before anything is written, so the array that is too short stays
    // untouched.
    EXPECT_EQ(shorter->Elements<ZE::Camera*>()[0], nullptr);
    EXPECT_EQ(Raised([] { ZE::Camera::GetAllCameras(nullptr); }), "NullReferenceException: (null)");
}

// Both conditions are tried apart before they meet: an enabled camera without the tag, then a
// tagged one that is disabled. Neither is the main camera until the enabled one gets the tag.
TEST_F(RenderingApi, MainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    ::Camera& untagged = MakeCamera("plain", 0.0f);
    EXPECT_EQ(ZE::Camera::get_main(), nullptr);
    ::Camera& disabled = MakeCamera("disabled", 0.0f);
    disabled.GetGameObject().SetTag(5);
    disabled.SetEnabled(false);
    EXPECT_EQ(ZE::Camera::get_main(), nullptr);
    untagged.GetGameObject().SetTag(5);
    ZE::Camera* main = ZE::Camera::get_main();
    // The pointers are equal because one engine object keeps one wrapper.
    EXPECT_EQ(main, Wrap<ZE::Camera>(&untagged));

    // The camera's own values, through the managed members.
    untagged.SetOrthographic(true);
    main->set_orthographicSize(3.0f);
    EXPECT_FLOAT_EQ(untagged.GetOrthographicSize(), 3.0f);
    EXPECT_FLOAT_EQ(main->get_nearClipPlane(), untagged.GetNear());
    // -1 has all 32 bits set, so a new camera draws and sends events to all layers.
    EXPECT_EQ(main->get_cullingMask(), -1);
    EXPECT_EQ(main->get_eventMask(), -1);
    untagged.SetEventMask(0x10);
    EXPECT_EQ(main->get_eventMask(), 0x10);
    untagged.SetClearFlags(::Camera::kSolidColor);
    EXPECT_EQ(main->get_clearFlags(), ZE::kCameraClearSolidColor);
    // Expected values come from the native camera instead of literals, so the checks hold for
    // whatever window size is in force.
    const Rectf rect = untagged.GetCameraRect(true);
    EXPECT_EQ(main->get_pixelRect(), ZE::Rect(rect.x, rect.y, rect.width, rect.height));
    EXPECT_FLOAT_EQ(main->get_pixelHeight(), rect.height);
    // The centre of the camera's rectangle, 10 units in front of it; the managed call has to agree
    // with the native conversion.
    const ZE::Vector3 world = main->ScreenToWorldPoint(ZE::Vector3(rect.width / 2, rect.height / 2, 10));
    const Vector3f expected = untagged.ScreenToWorldPoint(Vector3f(rect.width / 2, rect.height / 2, 10));
    EXPECT_FLOAT_EQ(world.x, expected.x);
    EXPECT_FLOAT_EQ(world.z, expected.z);
    const ZE::Ray ray = main->ScreenPointToRay(ZE::Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(ray.get_direction().z, untagged.ScreenPointToRay(Vector2f(0, 0)).m_Direction.z);
}

// Follows a mesh from script arrays into the native object, then through a filter to the bounds of
// the renderer on the same game object.
TEST_F(RenderingApi, MeshFromScriptThroughAFilter)
{
    ZE::Mesh* mesh = ZE::Mesh::New();
    ::Mesh* native = ScriptingObjectToOrThrow<::Mesh>(mesh);
    // Mesh.New creates the native mesh outside Make, so the test records it.
    Keep(native);
    System::Array* vertices = Script::NewArray<ZE::Vector3>(4);
    const ZE::Vector3 corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        vertices->Elements<ZE::Vector3>()[i] = corners[i];
    System::Array* triangles = Script::NewArray<int32_t>(6);
    const int32_t indices[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        triangles->Elements<int32_t>()[i] = indices[i];
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    EXPECT_EQ(native->GetVertexCount(), 4u);
    // The corners span x from 0 to 2, so the centre is 1. No RecalculateBounds has been called
    // yet: the bounds follow from setting the geometry.
    EXPECT_FLOAT_EQ(mesh->get_bounds().get_center().x, 1.0f);
    // The managed constructor takes a full size while the native box stores half of it, so a size
    // of 2 becomes an extent of 1.
    mesh->set_bounds(ZE::Bounds(ZE::Vector3(5, 5, 5), ZE::Vector3(2, 2, 2)));
    EXPECT_FLOAT_EQ(native->GetBounds().m_Extent.x, 1.0f);

    GameObject& gameObject = MakeGameObject("quad");
    ZE::MeshFilter* filter = Wrap<ZE::MeshFilter>(AddComponentTo<::MeshFilter>(gameObject));
    ZE::Renderer* renderer = Wrap<ZE::Renderer>(AddComponentTo<::MeshRenderer>(gameObject));
    filter->set_mesh(mesh);
    // The same wrapper comes back, so assigning through the filter's mesh property makes no copy.
    EXPECT_EQ(filter->get_sharedMesh(), mesh);
    gameObject.GetTransform().SetPosition(Vector3f(10, 0, 0));
    // Replaces the bounds set by hand, centred on 5, with those of the vertices, centred on 1.
    // Moved by 10, the renderer's centre is then 11; without this call it would be 15.
    mesh->RecalculateBounds();
    const ZE::Bounds bounds = renderer->get_bounds();
    EXPECT_FLOAT_EQ(bounds.get_center().x, 11.0f);
    // A disabled renderer's bounds are the mesh's own.
    renderer->set_enabled(false);
    EXPECT_FLOAT_EQ(renderer->get_bounds().get_center().x, 1.0f);
    renderer->set_castShadows(false);
    EXPECT_FALSE(ScriptingObjectToOrThrow<::Renderer>(renderer)->GetCastShadows());
}

// Two kinds of equality are kept apart: the operators allow a small difference in the weights,
// while Equals compares exact values and also the boxed type.
TEST_F(RenderingApi, BoneWeightsWithinTheEpsilonAreEqualButNotEquals)
{
    ZE::BoneWeight a{0.5f, 0.25f, 0.25f, 0.0f, 1, 2, 3, 4};
    ZE::BoneWeight b = a;
    // The step is large enough to change a float of 0.25, yet small enough for the operator to
    // ignore.
    b.m_Weight1 += 1e-6f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(Script::Box(b)));
    EXPECT_TRUE(a.Equals(Script::Box(a)));
    // A boxed value of another type is unequal and must not raise.
    EXPECT_FALSE(a.Equals(Script::Box(ZE::Vector4(0, 0, 0, 0))));
    b = a;
    // The tolerance is for weights; a bone index that differs makes the values unequal.
    b.m_BoneIndex3 = 5;
    EXPECT_FALSE(a == b);
    // The hash mixes the indices and the weights' bits by the fixed shifts.
    ZE::BoneWeight zero{};
    zero.m_BoneIndex1 = 1;
    // All other fields are zero and add nothing, so the result is the first index shifted left by
    // two: 1 << 2 = 4.
    EXPECT_EQ(zero.GetHashCode(), 4);
    EXPECT_EQ(a.GetHashCode(), ZE::BoneWeight(a).GetHashCode());
}

// A block released twice (an explicit release, then the finalizer) frees its record once and leaves no pointer.
TEST_F(RenderingApi, PropertyBlockAndGradientReleaseOnce)
{
    // The counter covers the whole process, so the test compares with a baseline instead of
    // assuming zero.
    const int before = SharedPropertyBlock::GetLiveCount();
    ZE::MaterialPropertyBlock* block = Script::New<ZE::MaterialPropertyBlock>();
    block->m_Ptr = SharedPropertyBlock::Create();
    EXPECT_EQ(SharedPropertyBlock::GetLiveCount(), before + 1);
    block->DestroyBlock();
    // The cleared pointer is what makes the second release do nothing.
    EXPECT_EQ(block->m_Ptr, nullptr);
    EXPECT_EQ(SharedPropertyBlock::GetLiveCount(), before);
    // The finalizer is called directly, so the test does not depend on when a collection runs.
    block->Finalize();
    EXPECT_EQ(SharedPropertyBlock::GetLiveCount(), before);

    // A block shared by two owners outlives the first release.
    SharedPropertyBlock* shared = SharedPropertyBlock::Create();
    // Create hands over one reference and Retain adds a second. DestroyBlock gives up the managed
    // one, so the record is still counted until the Release below drops the last.
    shared->Retain();
    block->m_Ptr = shared;
    block->DestroyBlock();
    EXPECT_EQ(SharedPropertyBlock::GetLiveCount(), before + 1);
    shared->Release();
    EXPECT_EQ(SharedPropertyBlock::GetLiveCount(), before);

    ZE::Gradient* gradient = ZE::Gradient::New();
    ASSERT_NE(gradient->m_Ptr, nullptr);
    // A new gradient already owns a native one with two colour keys, before any script sets them.
    EXPECT_EQ(gradient->m_Ptr->m_NumColorKeys, 2);
    gradient->Cleanup();
    EXPECT_EQ(gradient->m_Ptr, nullptr);
    // The gradient follows the same rule as the block: after Cleanup the finalizer finds no
    // pointer and leaves it null.
    gradient->Finalize();
    EXPECT_EQ(gradient->m_Ptr, nullptr);
}
