// What an animator's curves reach besides transforms: reflected fields of built-in components, handler
// properties, game-object activity and object references; and the bounds of the tables clips index.

#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationBindingHandlers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"

using AnimatorTesting::Curve;
using kinovel::Crc32;
using kinovel::GenericBinding;

namespace
{
// Has to match the class id of the Light component, as the light curves find their target by this
// number.
constexpr uint16_t kLightClass = 108;

// The path is hashed exactly as spelled, so it has to repeat the object's name letter for letter.
// The script reference stays empty because these curves drive built-in components.
GenericBinding Binding(const char* path, uint16_t classID, uint32_t attribute, uint8_t customType = 0, uint8_t pptr = 0)
{
    return GenericBinding{Crc32(path), attribute, PPtr<Object>(), classID, customType, pptr};
}

// The binding as the controller hands it on.
kinovel::CurveBinding Merged(const GenericBinding& b)
{
    // The script reference is reduced to its instance id. With this form a test can call the
    // binding cache directly, without a clip or an animator.
    return {b.path, b.attribute, b.script.GetInstanceID(), b.classID, b.customType, b.isPPtrCurve};
}

// Adds what the binding tests share: a complete animator made from a list of curves, named
// children, materials, and a frame that runs both animator passes. Tests that need no playback
// skip the animator and talk to the binding cache.
class AnimatorBindingTests : public AnimationTest
{
protected:
    // An animator on root playing the curves in both its states.
    Animator& Play(GameObject& root, const std::vector<Curve>& curves, const std::vector<PPtr<Object>>& mapping = {})
    {
        // Two clips with identical curves fill the two states, so the values written do not depend
        // on which state is playing.
        AnimationClip& a = MakeClip("a");
        AnimatorTesting::FillCurveClip(a, curves, mapping);
        AnimationClip& b = MakeClip("b");
        AnimatorTesting::FillCurveClip(b, curves, mapping);
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID(AnimatorController), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(controller->GetInstanceID());
        AnimatorTesting::FillTwoStateController(*controller, a, b);
        auto* animator = static_cast<Animator*>(AddComponent(root, ClassID(Animator), nullptr, nullptr));
        // The controller has to be set before the awake, because that is when the animator
        // initialises itself from it. Callers therefore have their children, components and
        // materials in place before calling Play.
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    // The object hangs directly below the root, so its bare name is also the path that a curve
    // uses to reach it.
    GameObject& Child(GameObject& root, const char* name)
    {
        GameObject& child = MakeObject(name);
        child.GetTransform().SetParent(&root.GetTransform());
        return child;
    }

    // Each call makes a separate object with its own instance id, which lets a test tell two
    // materials apart by id.
    Material& MakeMaterial()
    {
        auto* material = static_cast<Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
        material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        m_Made.push_back(material->GetInstanceID());
        return *material;
    }

    // Animators advance by the time since the previous frame, so Frame(0.25) followed by
    // Frame(0.5) makes two steps of 0.25 s. The legacy animation phase is left out.
    void Frame(double time)
    {
        GetTimeManager().SetTime(time);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }
};
} // namespace

// One animator drives targets of different kinds at once: light fields, one component of a
// material colour, and activity flags. The colour binding names the Renderer class while the
// component is a MeshRenderer, so the lookup has to accept a derived class.
TEST_F(AnimatorBindingTests, FloatCurvesReachReflectedFieldsRendererPropertiesAndActivity)
{
    GameObject& root = MakeObject("root");
    auto* light = static_cast<Light*>(AddComponent(Child(root, "lamp"), ClassID(Light), nullptr, nullptr));
    GameObject& body = Child(root, "body");
    auto* renderer = static_cast<Renderer*>(AddComponent(body, ClassID(MeshRenderer), nullptr, nullptr));
    Material& shared = MakeMaterial();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(&shared), 0);
    FastPropertyName color;
    color.Init("_Color");
    GameObject& flag = Child(root, "flag");
    // The property's hash shares its 32 bits with a selector. Bits 28 and 29 hold the component,
    // here 3 for alpha, and 1 in bits 30 and 31 says the component was named by a colour letter.
    // The parsing test below expects this same number for "material._Color.a".
    const uint32_t alpha = FastPropertyName::HashName("_Color") | (3u << 28) | (1u << 30);
    // Each curve runs in a straight line from its first list of values to its second over one
    // second. Intensity goes from 0 to 2 and so reads 1 at 0.5 s, while green goes from 1 side of
    // its range, 0, to 1 and reads 0.5.
    Animator& animator = Play(root, {{Binding("lamp", kLightClass, Crc32("m_Intensity")), {0}, {2}},
                                     {Binding("lamp", kLightClass, Crc32("m_Color.g")), {0}, {1}},
                                     {Binding("body", ClassID(Renderer), alpha, kMaterialPropertyBinding), {0}, {1}},
                                     {Binding("flag", ClassID(GameObject), Crc32("m_IsActive")), {0}, {0}},
                                     {Binding("", ClassID(GameObject), Crc32("m_IsActive")), {0}, {0}}});
    ASSERT_TRUE(animator.IsInitialized());
    const ColorRGBAf before = shared.GetColor(color.GetIndex());
    Frame(0.25);
    Frame(0.5);
    EXPECT_NEAR(light->m_Intensity, 1.0f, 1e-4f);
    EXPECT_NEAR(light->m_Color.g, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(light->m_Color.r, 1); // only the bound component
    // The animated colour is written to properties held by the renderer itself, which is how the
    // shared material keeps its alpha for other users.
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    float written[4];
    ASSERT_TRUE(renderer->GetCustomProperties()->GetColor(color.GetIndex(), written));
    EXPECT_NEAR(written[3], 0.5f, 1e-4f);
    EXPECT_EQ(shared.GetColor(color.GetIndex()).a, before.a) << "the shared material stays as it is";
    EXPECT_FALSE(flag.IsSelfActive());
    EXPECT_TRUE(root.IsSelfActive()) << "the animator's own game object is never switched off";
}

// The value of an object-reference curve is an index into the clip's reference list, not the
// reference itself. The test covers a good index, a reference of the wrong class, an index past
// the list and a slot that the renderer lacks.
TEST_F(AnimatorBindingTests, ObjectReferenceCurvesChooseFromTheClipsReferencesOfTheRightClass)
{
    GameObject& root = MakeObject("root");
    GameObject& body = Child(root, "body");
    auto* renderer = static_cast<Renderer*>(AddComponent(body, ClassID(MeshRenderer), nullptr, nullptr));
    Material& first = MakeMaterial();
    Material& second = MakeMaterial();
    renderer->SetMaterialCount(3);
    for (int slot = 0; slot < 3; ++slot)
        renderer->SetMaterial(PPtr<Material>(&first), slot);
    // Slot 0 picks reference 1, slot 1 a game object (no material), slot 2 past the list; slot 5 is past
    // the renderer's slots.
    Play(root,
         {{Binding("body", ClassID(Renderer), 0, kMaterialSlotBinding, 1), {1}, {1}},
          {Binding("body", ClassID(Renderer), 1, kMaterialSlotBinding, 1), {2}, {2}},
          {Binding("body", ClassID(Renderer), 2, kMaterialSlotBinding, 1), {7}, {7}},
          {Binding("body", ClassID(Renderer), 5, kMaterialSlotBinding, 1), {0}, {0}}},
         {PPtr<Object>(&first), PPtr<Object>(&second), PPtr<Object>(&body)});
    Frame(0.25);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), second.GetInstanceID());
    // A reference of the wrong class is not written, so slot 1 keeps its first material. Index 7
    // in a list of three counts as no reference, which empties slot 2 below.
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), first.GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(2).GetInstanceID(), 0);
    // The curve for slot 5 must not make the renderer grow to reach it.
    EXPECT_EQ(renderer->GetMaterialCount(), 3);

    // A script's reference field takes only objects of its class; another is none.
    int sentinel = 0;
    // The address only has to be non-null, so that replacing it with null counts as a change.
    auto* field = reinterpret_cast<ScriptingObjectPtr>(&sentinel);
    BoundProperty reference;
    reference.kind = BoundProperty::kObjectReferenceField;
    reference.target = &field;
    reference.acceptedClassID = ClassID(Material);
    // A game object is not a Material, so the field becomes null and the write reports 1 for the
    // change. Unlike the material slot above, the field does not keep its old reference. The
    // second write finds it null already and reports 0.
    EXPECT_EQ(WriteObjectReferenceValue(reference, body.GetInstanceID()), 1);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(WriteObjectReferenceValue(reference, 0), 0);
}

// Class ids and custom types are plain numbers taken from clip data, so they have to be checked
// before they index a table. A value out of range logs an error and leaves its curve unbound.
TEST_F(AnimatorBindingTests, ClassIdsAndCustomTypesFromClipsNeverIndexPastTheTables)
{
    GameObject& root = MakeObject("root");
    GameObject& child = Child(root, "child");
    AnimationBindingCache& cache = *GetAnimationBindingCache();
    struct Case
    {
        uint16_t classID;
        uint8_t customType;
        const char* error;
    };
    // The cases take the first value past each table, 236 and 25, and one further out. The
    // expected messages spell these numbers, so resizing a table means changing the strings as
    // well.
    for (const Case& c : {Case{AnimationBindingCache::kClassTableSize, 0, "class id 236"}, Case{60000, 0, "class id 60000"},
                          Case{ClassID(Renderer), AnimationBindingCache::kHandlerCount, "custom binding type 25"},
                          Case{ClassID(Renderer), 255, "custom binding type 255"}})
    {
        LogCapture log;
        BoundProperty bound;
        EXPECT_EQ(cache.BindFloatTarget(Merged(Binding("child", c.classID, 1, c.customType)), child.GetTransform(), bound), kNotBound);
        EXPECT_EQ(bound.kind, BoundProperty::kUnbound);
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
    }
    // A sprite curve on a game object without a sprite renderer leaves the record as it was.
    BoundProperty untouched;
    // An arbitrary mark that shows whether the failed bind wrote to the record.
    untouched.kind = 77;
    EXPECT_EQ(cache.BindObjectReferenceTarget(Merged(Binding("child", ClassID(Renderer), 0, kSpriteBinding, 1)), child.GetTransform(), untouched),
              kNotBound);
    EXPECT_EQ(untouched.kind, 77);

    // The same through an animator: the curves stay unbound and the others still play.
    LogCapture log;
    // The good curve stands between two bad ones. It moves x from 0 to 1 and must read 0.5 at half
    // a second, which would fail if a skipped curve shifted the values of its neighbours.
    Play(root, {{Binding("child", 4000, 1), {0}, {1}}, {Binding("child", 4, 1), {0, 0, 0}, {1, 0, 0}},
                {Binding("child", ClassID(Renderer), 1, 99), {0}, {1}}});
    Frame(0.5);
    EXPECT_TRUE(log.Contains("class id 4000"));
    EXPECT_TRUE(log.Contains("custom binding type 99"));
    EXPECT_NEAR(child.GetTransform().GetLocalPosition().x, 0.5f, 1e-4f);
}

// A float counts as on by its distance from zero, whatever its sign. The cases place the limit
// between 0.0009, which is still off, and 0.002, which is on.
TEST_F(AnimatorBindingTests, ActivityAndBoolFieldsAreZeroTests)
{
    GameObject& root = MakeObject("root");
    GameObject& child = Child(root, "child");
    AnimationBindingCache& cache = *GetAnimationBindingCache();
    BoundProperty active;
    // Activity of the animator's own object is refused at bind time, which agrees with the first
    // test, where such a curve leaves the root active.
    EXPECT_EQ(cache.BindFloatTarget(Merged(Binding("", ClassID(GameObject), Crc32("m_IsActive"))), root.GetTransform(), active), kNotBound);
    ASSERT_EQ(cache.BindFloatTarget(Merged(Binding("child", ClassID(GameObject), Crc32("m_IsActive"))), child.GetTransform(), active),
              kBoundAsBool);
    EXPECT_EQ(active.kind, BoundProperty::kGameObjectActive);
    uint8_t flag = 0;
    BoundProperty field;
    field.kind = BoundProperty::kBoolField;
    field.target = &flag;
    struct Case
    {
        float value;
        bool on;
    };
    for (const Case& c : {Case{0.0005f, false}, Case{-0.5f, true}, Case{0.002f, true}, Case{-0.0009f, false}, Case{0.0f, false}})
    {
        // Starting from the opposite state keeps an ignored write from passing as a correct one.
        child.SetActive(!c.on);
        EXPECT_EQ(WriteFloatValue(active, c.value), 0) << "activity never reports a change";
        EXPECT_EQ(child.IsSelfActive(), c.on) << c.value;
        const uint8_t before = flag;
        // A bool field reports 1 only when its stored value flips. It starts at 0, so the five
        // cases report 0, 1, 0, 1 and 0: for instance 0.002 finds it already on, and -0.0009 then
        // turns it off.
        EXPECT_EQ(WriteFloatValue(field, c.value), before != uint8_t(c.on) ? 1 : 0) << c.value;
        EXPECT_EQ(flag, c.on ? 1 : 0) << c.value;
        EXPECT_FLOAT_EQ(ReadFloatValue(field), c.on ? 1.0f : 0.0f);
    }
}

// Bound records hold raw pointers into components, so destroying a component has to clear the
// records that point into it before the next write. The first half checks this on the records, the
// second through a playing animator.
TEST_F(AnimatorBindingTests, DestroyingABoundComponentZeroesItsTargets)
{
    GameObject& root = MakeObject("root");
    GameObject& lamp = Child(root, "lamp");
    auto* light = static_cast<Light*>(AddComponent(lamp, ClassID(Light), nullptr, nullptr));
    AnimatedTargets targets;
    // The record in the middle stays unbound, so the clearing has to pass over a gap between two
    // bound ones.
    targets.floats.resize(3);
    AnimationBindingCache& cache = *GetAnimationBindingCache();
    ASSERT_EQ(cache.BindFloatTarget(Merged(Binding("lamp", kLightClass, Crc32("m_Intensity"))), lamp.GetTransform(), targets.floats[0]),
              kBoundAsFloat);
    ASSERT_EQ(cache.BindFloatTarget(Merged(Binding("lamp", kLightClass, Crc32("m_Range"))), lamp.GetTransform(), targets.floats[2]),
              kBoundAsFloat);
    targets.transforms = {&lamp.GetTransform()};
    // Called once the records and transforms are filled in; after it, destroying the light clears
    // both records that point into it.
    targets.Watch();
    DestroyObjectImmediate(light);
    EXPECT_EQ(targets.floats[0].kind, BoundProperty::kUnbound);
    EXPECT_EQ(targets.floats[0].targetObject, nullptr);
    EXPECT_EQ(targets.floats[2].target, nullptr);
    // The transform belongs to the lamp object, which outlives its light, so this entry has to
    // stay.
    EXPECT_EQ(targets.transforms[0], &lamp.GetTransform());

    // An animator's bound light and transform go away between frames; it plays on.
    GameObject& other = MakeObject("other");
    GameObject& bulb = Child(other, "bulb");
    GameObject& moved = Child(other, "moved");
    auto* second = static_cast<Light*>(AddComponent(bulb, ClassID(Light), nullptr, nullptr));
    Play(other, {{Binding("bulb", kLightClass, Crc32("m_Intensity")), {0}, {2}}, {Binding("bulb", 4, 1), {0, 0, 0}, {1, 0, 0}},
                 {Binding("moved", 4, 1), {0, 0, 0}, {1, 0, 0}}});
    Frame(0.25);
    EXPECT_NEAR(second->m_Intensity, 0.5f, 1e-4f);
    DestroyObjectImmediate(second);
    DestroyObjectImmediate(&bulb);
    // The targets of the first two curves are gone by now. The third must still get its own value,
    // 0.5 at half a second.
    Frame(0.5);
    EXPECT_NEAR(moved.GetTransform().GetLocalPosition().x, 0.5f, 1e-4f);
}

// A constant curve that agrees with the scene at bind time gets no binding, which saves its write.
// The price is that a later change to that transform from elsewhere stays, as the first case
// shows.
TEST_F(AnimatorBindingTests, ConstantTransformsTheSceneAlreadyHoldsAreTrimmed)
{
    struct Case
    {
        float constant; // the position every clip holds; the child sits at x = 2
        bool written;
    };
    for (const Case& c : {Case{2, false}, Case{2.5f, true}})
    {
        GameObject& root = MakeObject("root");
        GameObject& child = Child(root, "child");
        GameObject& mover = Child(root, "mover");
        child.GetTransform().SetLocalPosition(Vector3f(2, 0, 0));
        // The end values stay empty because the flag marks the curve as constant, so its first
        // values hold throughout.
        Curve constant{Binding("child", 4, 1), {c.constant, 0, 0}, {}, true};
        Animator& animator = Play(root, {{Binding("mover", 4, 1), {0, 0, 0}, {1, 0, 0}}, constant});
        // Both clips hold it at the same constant: one binding after the animated one.
        EXPECT_EQ(animator.GetBoundTransform(Crc32("mover"), 1), &mover.GetTransform());
        EXPECT_EQ(animator.GetBoundTransform(Crc32("child"), 1) != nullptr, c.written) << c.constant;
        // The clock carries on between the cases: the first uses 0.25 and 0.5, the second 1.25 and
        // 1.5, so time never runs backwards.
        Frame(0.25 + (c.written ? 1 : 0));
        child.GetTransform().SetLocalPosition(Vector3f(7, 0, 0));
        Frame(0.5 + (c.written ? 1 : 0));
        // The trimmed child keeps the 7 set from outside. The bound one returns to 2.5 although
        // its curve gave the same value the frame before.
        EXPECT_FLOAT_EQ(child.GetTransform().GetLocalPosition().x, c.written ? c.constant : 7) << c.constant;
    }
}

// Parsing turns a property name into the attribute number that clips store, and binding then looks
// that number up on a real target. A name can therefore parse well and still bind nothing.
TEST_F(AnimatorBindingTests, HandlersParseTheirPropertyNamesAndBindOnlyWhatTheTargetHas)
{
    const AnimationBindingCache& cache = *GetAnimationBindingCache();
    const IAnimationBinding& properties = *cache.GetHandler(kMaterialPropertyBinding);
    const uint32_t color = FastPropertyName::HashName("_Color");
    struct Case
    {
        const char* name;
        bool pptr;
        bool parses;
        uint32_t attribute;
    };
    // The suffix picks the selector bits: a colour letter sets 1 in the top two bits, a vector
    // letter such as y leaves them 0, and no suffix sets 2. Thus ".a" adds component 3 and ".y"
    // component 1. An unknown letter, two letters, a missing "material." prefix or a request for a
    // reference curve all fail to parse.
    for (const Case& c : {Case{"material._Color.a", false, true, color | (3u << 28) | (1u << 30)},
                          Case{"material._Color.y", false, true, color | (1u << 28)},
                          Case{"material._Color", false, true, color | (2u << 30)},
                          Case{"material._Color.q", false, false, 0}, Case{"material._Color.ab", false, false, 0},
                          Case{"material._Color.a", true, false, 0}, Case{"_Color.a", false, false, 0}})
    {
        kinovel::CurveBinding parsed;
        EXPECT_EQ(properties.ParseAttributeName(c.name, c.pptr, parsed), c.parses) << c.name;
        if (c.parses)
        {
            EXPECT_EQ(parsed.attribute, c.attribute) << c.name;
        }
    }
    kinovel::CurveBinding slot;
    ASSERT_TRUE(cache.GetHandler(kMaterialSlotBinding)->ParseAttributeName("m_Materials.Array.data[2]", true, slot));
    EXPECT_EQ(slot.attribute, 2u);
    // Material slots take references, so the same name requested as a float curve is refused.
    EXPECT_FALSE(cache.GetHandler(kMaterialSlotBinding)->ParseAttributeName("m_Materials.Array.data[2]", false, slot));
    EXPECT_TRUE(cache.GetHandler(kSpriteBinding)->ParseAttributeName("m_Sprite", true, slot));
    EXPECT_FALSE(cache.GetHandler(kSpriteBinding)->ParseAttributeName("m_Sprites", true, slot));

    // Blend shapes bind the mesh's channel of that name; a name the mesh lacks binds nothing.
    GameObject& root = MakeObject("root");
    GameObject& face = Child(root, "face");
    Mesh* mesh = NewMeshObject();
    m_Made.push_back(mesh->GetInstanceID());
    // The order gives the indices: "frown" is channel 0 and "smile" channel 1. The weight written
    // through the smile binding must land on 1 and leave 0 alone.
    for (const char* name : {"frown", "smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(face, ClassID(SkinnedMeshRenderer), nullptr, nullptr));
    renderer->SetMesh(mesh);
    AnimationBindingCache& writable = *GetAnimationBindingCache();
    BoundProperty smile, grin;
    kinovel::CurveBinding shape{Crc32("face"), 0, 0, uint16_t(ClassID(SkinnedMeshRenderer)), kBlendShapeBinding, 0};
    ASSERT_TRUE(cache.GetHandler(kBlendShapeBinding)->ParseAttributeName("blendShape.smile", false, shape));
    ASSERT_EQ(writable.BindFloatTarget(shape, face.GetTransform(), smile), kBoundAsFloat);
    // Set by hand, as parsing does not look at the mesh; only the bind finds that this channel is
    // missing.
    shape.attribute = Crc32("grin");
    EXPECT_EQ(writable.BindFloatTarget(shape, face.GetTransform(), grin), kNotBound);
    WriteFloatValue(smile, 40);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 40);
    EXPECT_FLOAT_EQ(ReadFloatValue(smile), 40);
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 0);
}

// The class that a curve names may be a base of the component found, so the field table has to be
// that of the component's own class. Sharing one table among renderers would lose fields or write
// at a wrong offset.
TEST_F(AnimatorBindingTests, AFieldOfABaseClassBindsThroughTheTableOfTheComponentsOwnClass)
{
    // A curve names the renderer class; the first renderer met is a mesh renderer, the next a skinned one
    // whose own field a table built from the mesh renderer would not know (or would place elsewhere).
    GameObject& root = MakeObject("root");
    GameObject& plain = Child(root, "plain");
    GameObject& skinned = Child(root, "skinned");
    auto* meshRenderer = static_cast<Renderer*>(AddComponent(plain, ClassID(MeshRenderer), nullptr, nullptr));
    auto* skinnedRenderer = static_cast<SkinnedMeshRenderer*>(AddComponent(skinned, ClassID(SkinnedMeshRenderer), nullptr, nullptr));
    AnimationBindingCache& cache = *GetAnimationBindingCache();
    const auto field = [](const char* path, const char* name) {
        return kinovel::CurveBinding{Crc32(path), Crc32(name), 0, uint16_t(ClassID(Renderer)), 0, 0};
    };
    BoundProperty shadows, offscreen, missing;
    // The mesh renderer has to be bound first: a table wrongly kept for the whole Renderer class
    // would then lack the skinned renderer's field, and the next bind would fail.
    ASSERT_EQ(cache.BindFloatTarget(field("plain", "m_CastShadows"), plain.GetTransform(), shadows), kBoundAsBool);
    ASSERT_EQ(cache.BindFloatTarget(field("skinned", "m_UpdateWhenOffscreen"), skinned.GetTransform(), offscreen), kBoundAsBool);
    // Asked after the skinned renderer has been bound, so its fields must not have leaked to the
    // mesh renderer.
    EXPECT_EQ(cache.BindFloatTarget(field("plain", "m_UpdateWhenOffscreen"), plain.GetTransform(), missing), kNotBound);
    WriteFloatValue(shadows, 0);
    WriteFloatValue(offscreen, 1);
    EXPECT_FALSE(meshRenderer->GetCastShadows());
    EXPECT_TRUE(skinnedRenderer->m_UpdateWhenOffscreen);
    EXPECT_TRUE(skinnedRenderer->GetCastShadows());
}

// Positions, rotations and scales bound in any order, on the same transforms and on others (one turned
// inside out by a negative scale, which a rotation then flags too), end and flag the transforms bit for
// bit as the write in binding order did.
TEST_F(AnimatorBindingTests, TransformsTakeTheirPositionsRotationsAndScalesBitForBit)
{
    using kinovel::CurveBinding;
    GameObject& root = MakeObject("root");
    std::vector<Transform*> transforms;
    for (const char* name : {"a", "b", "c", "d"})
        transforms.push_back(&Child(root, name).GetTransform());
    const uint16_t transform = ClassID(Transform);
    // The curves mix kinds and targets on purpose: "a" has its rotation before its position, and
    // those of "b" and "c" are spread through the list. The end rotations are unit length, as 0.6
    // squared plus 0.8 squared is 1.
    Play(root, {{Binding("a", transform, CurveBinding::kRotation), {0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}},
                {Binding("a", transform, CurveBinding::kPosition), {0, 1, 2}, {3, -1, 0.5f}},
                {Binding("b", transform, CurveBinding::kScale), {1, 1, 1}, {2, 0.5f, 1}},
                {Binding("c", transform, CurveBinding::kScale), {-1, 1, 1}, {-2, 1, 1}},
                {Binding("c", transform, CurveBinding::kRotation), {0, 0, 0, 1}, {0.6f, 0, 0, 0.8f}},
                {Binding("b", transform, CurveBinding::kPosition), {0, 0, 0}, {0, 4, 0}},
                {Binding("d", transform, CurveBinding::kPosition), {1, 1, 1}, {1, 1, 1}, true},
                {Binding("c", transform, CurveBinding::kPosition), {5, 0, 0}, {0, 0, 5}}});
    // A running hash over the raw bytes, in which both the order and each bit count. It would even
    // tell -0 from 0, which a float comparison treats as equal.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    };
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Cleared before each frame so that the flag speaks for that frame's writes alone. It goes
        // into the hash too, so a needless flag on an unmoved transform is caught.
        for (Transform* t : transforms)
            t->SetHasChanged(false);
        // The sixth frame is at 0.78 s, inside the curves' first second, so the end of the clip
        // plays no part.
        Frame(0.13 * frame);
        for (Transform* t : transforms)
        {
            const Vector3f position = t->GetLocalPosition(), scale = t->GetLocalScale();
            const Quaternionf rotation = t->GetLocalRotation();
            const bool changed = t->GetHasChanged();
            mix(&position, sizeof(position));
            mix(&rotation, sizeof(rotation));
            mix(&scale, sizeof(scale));
            mix(&changed, sizeof(changed));
        }
    }
    // The number belongs to this exact set-up. Changing a curve, a frame time, the order of the
    // children or the order of mixing alters it even when the writes are right.
    EXPECT_EQ(hash, 7904711068400557803ull);
}
