/*
 * Pins down how Transform reparents, notifies, caches world matrices, searches paths and repairs
 * child lists. The tests build small hierarchies with the SceneTest helpers; those about notices
 * attach recorders, clear the shared SceneLog so that lines from earlier steps do not count, and
 * compare the lines, filtered by prefix, with an exact list. Notices are compared as decimal sums
 * of change bits: 1 position, 2 rotation, 8 scale, 32 parent, 128 sibling order and 256 for a
 * change that came from an ancestor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"

namespace
{
using Log = std::vector<std::string>;

// Returns a copy of the matching lines in the order they were logged, so a result is unaffected by
// a later SceneLog().clear(). Searching backwards from position 0 can only match at the start of a
// line, so a prefix found further along does not count.
Log TransformLogFilter(const char* prefix)
{
    Log out;
    for (const std::string& line : SceneLog())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Same rotation (q and -q alike).
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b) { EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-4f); }

class TransformTest : public SceneTest
{
};

TEST_F(TransformTest, ReparentKeepingWorldPoseSendsParentBitOnly)
{
    GameObject& a = MakeObject("a");
    GameObject& b = MakeObject("b");
    GameObject& moved = MakeObject("moved");
    a.GetTransform().SetLocalTRS(EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(1, 2, 3), Vector3f(2, 2, 2));
    b.GetTransform().SetLocalTRS(EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(-4, 0, 1), Vector3f(1, 1, 1));
    Transform& t = moved.GetTransform();
    t.SetLocalTRS(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.2f)), Vector3f(5, 6, 7), Vector3f(1, 1, 1));
    ASSERT_TRUE(t.SetParent(&a.GetTransform(), 0));
    GameObject& grandchild = MakeChild(moved, "grandchild");
    AddRecorder(moved, "moved");
    AddRecorder(grandchild, "grandchild");

    // Taken under a, before the move; under b the local values must change to give the same
    // results.
    Vector3f position = t.GetPosition();
    Quaternionf rotation = t.GetRotation();
    Vector3f lossy = t.GetWorldScaleLossy();
    SceneLog().clear();
    ASSERT_TRUE(t.SetParent(&b.GetTransform(), Transform::kWorldPositionStays));
    ExpectNear(t.GetPosition(), position);
    ExpectSameRotation(t.GetRotation(), rotation);
    ExpectNear(t.GetWorldScaleLossy(), lossy);
    // The moved transform reports 32; its descendant gets 32 with 256 and 1 added.
    EXPECT_EQ(TransformLogFilter("changed:"), (Log{"changed:moved:32", "changed:grandchild:289"}));
    // The parent bit travels down with the change, so the grandchild is told of a new parent
    // although its own father is the same.
    EXPECT_EQ(TransformLogFilter("parent:"), (Log{"parent:moved", "parent:grandchild"}));

    SceneLog().clear();
    Vector3f local = t.GetLocalPosition();
    // Local values now stay and the world pose jumps, so position, rotation and scale are reported
    // as well: 32 + 8 + 2 + 1 = 43, and 43 + 256 = 299 for the grandchild, whose position bit is
    // already in 43.
    ASSERT_TRUE(t.SetParent(&a.GetTransform(), Transform::kLocalPositionStays));
    EXPECT_EQ(t.GetLocalPosition(), local);
    EXPECT_EQ(TransformLogFilter("changed:"), (Log{"changed:moved:43", "changed:grandchild:299"}));
}

// The move is tried from inside the deactivation of the old father, a moment at which SetParent
// must return false and leave both child lists alone.
TEST_F(TransformTest, HierarchyChangesAreRefusedDuringActivation)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    GameObject& elsewhere = MakeObject("elsewhere");
    SceneRecorder& recorder = AddRecorder(root, "r");
    recorder.other = &AddRecorder(elsewhere, "e");
    root.Activate();
    // Runs while root is being deactivated, so root, the father of the moving child, is the one
    // whose IsActivating check refuses the move.
    recorder.onDeactivate = [](SceneRecorder& self) {
        Transform& moving = self.GetGameObject().GetTransform().GetChild(0);
        EXPECT_FALSE(moving.SetParent(self.other->GetGameObject().GetTransformComponent()));
    };
    LogCapture capture;
    root.Deactivate(0);
    EXPECT_TRUE(capture.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(child.GetTransform().GetParent(), &root.GetTransform());
    recorder.onDeactivate = nullptr;
}

// A refused cycle leaves no trace: the walk up from the new parent comes before the first message
// and before any link is touched.
TEST_F(TransformTest, CyclesAreRefusedSilently)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    AddRecorder(root, "root");
    SceneLog().clear();
    EXPECT_FALSE(root.GetTransform().SetParent(&child.GetTransform()));
    EXPECT_FALSE(root.GetTransform().SetParent(&root.GetTransform()));
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_EQ(root.GetTransform().GetParent(), nullptr);
    EXPECT_TRUE(child.GetTransform().IsChildOf(&root.GetTransform()));
    EXPECT_EQ(child.GetTransform().GetDepth(), 1);
}

TEST_F(TransformTest, PendingBitsAreReportedWithoutTheAncestorBit)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    AddRecorder(root, "root");
    AddRecorder(child, "child");
    // Records bit 1 and sends nothing. The next call differs by 0.000001, below the 0.00001
    // threshold, so it is dropped.
    child.GetTransform().SetLocalPositionIfChanged(Vector3f(1, 0, 0));
    child.GetTransform().SetLocalPositionIfChanged(Vector3f(1, 0, 0.000001f)); // within the threshold
    EXPECT_EQ(child.GetTransform().GetPendingChanges(), 1);
    SceneLog().clear();
    // A zero quaternion cannot be normalised and is stored as identity. The father's notice
    // reaches the child as 2 + 256 + 1 = 259; joined with the child's pending 1 and stripped of
    // 256 it reads 3.
    root.GetTransform().SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(root.GetTransform().GetLocalRotation(), Quaternionf::identity());
    // The child had changes of its own (pending 1): reported without 256.
    EXPECT_EQ(TransformLogFilter("changed:"), (Log{"changed:root:2", "changed:child:3"}));
    EXPECT_EQ(child.GetTransform().GetPendingChanges(), 0);

    SceneLog().clear();
    child.GetTransform().SetLocalScaleIfChanged(Vector3f(2, 2, 2));
    root.GetTransform().SendPendingChanges(); // the root has none: its child sends its own
    EXPECT_EQ(TransformLogFilter("changed:"), Log{"changed:child:8"});
}

// Under a turned, scaled father: the values of the three setters one after another, one notice of
// the union of their bits, for every subset of the three.
TEST_F(TransformTest, OneWriteOfPositionRotationAndScaleEndsAsTheThreeSettersWithOneNotice)
{
    // `bits` is what the object itself reports and `childBits` what its child reports; null means
    // that nobody is told.
    struct Case
    {
        bool position, rotation, scale;
        const char* bits;
        const char* childBits;
    };
    // The child gets the object's bits with 256 and 1 added: 2 becomes 259, and 11, which already
    // has the 1, becomes 267.
    const Case cases[] = {
        {true, false, false, "1", "257"},    {false, true, false, "2", "259"},  {false, false, true, "11", "267"},
        {true, true, false, "3", "259"},     {true, true, true, "11", "267"},   {false, false, false, nullptr, nullptr},
    };
    const Vector3f position(3, -2, 5), scale(0.5f, 2, 1.5f);
    const Quaternionf rotation(0.1f, 0.7f, -0.2f, 0.6f); // not normalised
    for (const Case& c : cases)
    {
        GameObject& father = MakeObject("father");
        // Turn and uneven scale in the father make the local values differ from the world values,
        // so a write that skipped the conversion would show.
        father.GetTransform().SetLocalTRS(EulerToQuaternion(Vector3f(0.4f, -0.3f, 0.9f)), Vector3f(1, 2, 3),
                                          Vector3f(2, 3, 0.5f));
        // Two siblings under one father: `one` takes the combined write, `three` the separate
        // setters as the reference.
        GameObject& one = MakeChild(father, "one");
        GameObject& three = MakeChild(father, "three");
        GameObject& child = MakeChild(one, "child");
        AddRecorder(one, "one");
        AddRecorder(child, "child");
        if (c.position)
            three.GetTransform().SetPosition(position);
        if (c.rotation)
            three.GetTransform().SetRotation(rotation);
        if (c.scale)
            three.GetTransform().SetLocalScale(scale);
        SceneLog().clear();
        one.GetTransform().SetPositionRotationAndLocalScale(c.position ? &position : nullptr,
                                                            c.rotation ? &rotation : nullptr, c.scale ? &scale : nullptr);
        const Transform& a = one.GetTransform();
        const Transform& b = three.GetTransform();
        EXPECT_EQ(a.GetLocalPosition(), b.GetLocalPosition());
        EXPECT_EQ(a.GetLocalRotation(), b.GetLocalRotation());
        EXPECT_EQ(a.GetLocalScale(), b.GetLocalScale());
        EXPECT_EQ(a.GetLocalTransformType(), b.GetLocalTransformType());
        // Tested first because a null `bits` must not be added to a std::string.
        if (c.bits == nullptr)
            EXPECT_EQ(TransformLogFilter("changed:"), Log{});
        else
            EXPECT_EQ(TransformLogFilter("changed:"),
                      (Log{std::string("changed:one:") + c.bits, std::string("changed:child:") + c.childBits}));
    }
}

// A part written with the value it already holds (as its setter would store it) is left out of the
// notice; with nothing left, nobody is told and the values stay.
TEST_F(TransformTest, APartWrittenAsTheValueHeldIsNotTold)
{
    // Each flag says whether that part gets a new value; a part with a false flag is written again
    // with its old value, not passed as null.
    struct Case
    {
        bool newPosition, newRotation, newScale;
        const char* bits;
        const char* childBits;
    };
    const Case cases[] = {
        {false, false, false, nullptr, nullptr}, {true, false, false, "1", "257"}, {false, true, false, "2", "259"},
        {false, false, true, "11", "267"},       {true, true, false, "3", "259"},
    };
    const Vector3f position(3, -2, 5), scale(0.5f, 2, 1.5f), otherPosition(3, -2, 6), otherScale(0.5f, 2, 1);
    const Quaternionf rotation(0.1f, 0.7f, -0.2f, 0.6f), otherRotation(0.1f, 0.7f, -0.2f, 0.5f);
    for (const Case& c : cases)
    {
        GameObject& father = MakeObject("father");
        father.GetTransform().SetLocalTRS(EulerToQuaternion(Vector3f(0.4f, -0.3f, 0.9f)), Vector3f(1, 2, 3),
                                          Vector3f(2, 3, 0.5f));
        GameObject& one = MakeChild(father, "one");
        GameObject& child = MakeChild(one, "child");
        AddRecorder(one, "one");
        AddRecorder(child, "child");
        Transform& t = one.GetTransform();
        t.SetPosition(position);
        t.SetRotation(rotation);
        t.SetLocalScale(scale);
        // Read back rather than worked out: storage holds values local to the turned father, not
        // the ones passed in.
        const Vector3f localPosition = t.GetLocalPosition();
        const Quaternionf localRotation = t.GetLocalRotation();
        SceneLog().clear();
        t.SetPositionRotationAndLocalScale(c.newPosition ? &otherPosition : &position,
                                           c.newRotation ? &otherRotation : &rotation,
                                           c.newScale ? &otherScale : &scale);
        if (c.bits == nullptr)
        {
            EXPECT_EQ(TransformLogFilter("changed:"), Log{});
            EXPECT_EQ(t.GetLocalPosition(), localPosition);
            EXPECT_EQ(t.GetLocalRotation(), localRotation);
            EXPECT_EQ(t.GetLocalScale(), scale);
        }
        else
            EXPECT_EQ(TransformLogFilter("changed:"),
                      (Log{std::string("changed:one:") + c.bits, std::string("changed:child:") + c.childBits}));
    }
}

// The notice goes to the moved object, not to the siblings whose index shifts, and an object
// without a recorder changes place silently.
TEST_F(TransformTest, SiblingOrderChangeTellsOnlyInterestedObjects)
{
    GameObject& root = MakeObject("root");
    GameObject& first = MakeChild(root, "first");
    GameObject& second = MakeChild(root, "second");
    GameObject& deaf = MakeChild(root, "deaf");
    AddRecorder(second, "second");
    SceneLog().clear();

    first.GetTransform().SetAsFirstSibling(); // already first
    EXPECT_TRUE(SceneLog().empty());
    second.GetTransform().SetAsFirstSibling();
    EXPECT_EQ(&root.GetTransform().GetChild(0), &second.GetTransform());
    EXPECT_EQ(TransformLogFilter("changed:"), Log{"changed:second:128"});
    EXPECT_EQ(TransformLogFilter("parent:"), Log{"parent:second"});
    // Now deaf, second, first; the next move gives deaf, first, second, which puts second at index
    // 2.
    deaf.GetTransform().SetAsFirstSibling();
    EXPECT_EQ(&root.GetTransform().GetChild(0), &deaf.GetTransform());
    second.GetTransform().SetAsLastSibling();
    EXPECT_EQ(&root.GetTransform().GetChild(2), &second.GetTransform());
}

// A new father can change the active state, so SetParent has to refresh it instead of relying on
// the state cached before the move.
TEST_F(TransformTest, ReparentingInactiveChildUnderActiveParentWakesIt)
{
    GameObject& active = MakeObject("active");
    GameObject& inactiveParent = MakeObject("inactive");
    active.Activate();
    GameObject& child = MakeChild(inactiveParent, "child");
    AddRecorder(child, "child");
    EXPECT_FALSE(child.IsActive()); // computed: the cache holds a value
    SceneLog().clear();
    child.GetTransform().SetParent(&active.GetTransform());
    EXPECT_TRUE(child.IsActive());
    EXPECT_EQ(TransformLogFilter("awake:"), Log{"awake:child:8"});
}

// Type 0 is no scale, 1 uniform and 2 non-uniform; 4 is added when an odd number of axes are
// negative.
TEST_F(TransformTest, LocalTypeFromScale)
{
    // 1.00005 is within 0.0001 of 1 and counts as no scale. Three equal negative axes give 2 + 4 =
    // 6, not 1 + 4; two negative axes cancel, so (-1, -2, 3) is plain 2.
    struct Case
    {
        Vector3f scale;
        int type;
    } cases[] = {
        {{1, 1, 1.00005f}, 0}, {{2, 2, 2}, 1}, {{-1, -1, -1}, 6}, {{1, 2, 3}, 2}, {{-1, 2, 3}, 6}, {{-1, -2, 3}, 2},
    };
    GameObject& root = MakeObject("root");
    for (const Case& c : cases)
    {
        root.GetTransform().SetLocalScale(c.scale);
        EXPECT_EQ(root.GetTransform().GetLocalTransformType(), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformTest, MirroredWorldTypeIsTheParityOfTheChain)
{
    GameObject& father = MakeObject("father");
    GameObject& child = MakeChild(father, "child");
    child.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    Matrix4x4f m;
    EXPECT_EQ(child.GetTransform().CalculateLocalToWorldMatrix(m) & 4, 4);
    // The second mirror in the chain cancels the first, and the father's change must also drop
    // what the child cached in the read above.
    father.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(child.GetTransform().CalculateLocalToWorldMatrix(m) & 4, 0);
    EXPECT_EQ(child.GetTransform().CalculateLocalToWorldMatrix(m), 2); // non-uniform clears the uniform bit

    GameObject& plain = MakeObject("plain");
    EXPECT_EQ(plain.GetTransform().GetWorldScaleMatrix(m), 0);
    EXPECT_TRUE(m.IsIdentity(1e-6f));
}

TEST_F(TransformTest, DeepStaleChainEqualsTheDirectProduct)
{
    // More than the 31 levels held in one go, so the walk has to carry on above them.
    const int kDepth = 40;
    std::vector<GameObject*> chain{&MakeObject("level0")};
    for (int i = 1; i < kDepth; ++i)
        chain.push_back(&MakeChild(*chain.back(), "level"));
    for (int i = 0; i < kDepth; ++i)
    {
        // Rotation, height and y scale vary with the level, so levels multiplied in the wrong
        // order would give another result.
        float f = float(i);
        chain[i]->GetTransform().SetLocalTRS(EulerToQuaternion(Vector3f(0.01f * f, 0.02f, -0.015f * f)),
                                             Vector3f(0.5f, f * 0.1f, -0.25f), Vector3f(1.0f, 1.0f + 0.001f * f, 1.0f));
    }
    // Multiplies from the root down, parent on the left, using local matrices only, so no world
    // cache can influence the reference.
    auto directProduct = [&] {
        Matrix4x4f product = Matrix4x4f::identity;
        for (int i = 0; i < kDepth; ++i)
        {
            Matrix4x4f local;
            chain[i]->GetTransform().GetLocalMatrix(local);
            Matrix4x4f next;
            MultiplyMatrices4x4SSE2(&product, &local, &next);
            product = next;
        }
        return product;
    };
    Transform& leaf = chain.back()->GetTransform();
    Matrix4x4f world;
    leaf.CalculateLocalToWorldMatrix(world);
    EXPECT_TRUE(CompareApproximately(world, directProduct(), 1e-4f));
    // The chain holds 31 transforms (levels 9 to 39); level 8 is the first above it; above that, no cache.
    EXPECT_TRUE(chain[9]->GetTransform().HasCachedWorldMatrix());
    EXPECT_TRUE(chain[8]->GetTransform().HasCachedWorldMatrix());
    EXPECT_FALSE(chain[7]->GetTransform().HasCachedWorldMatrix());
    EXPECT_FALSE(chain[0]->GetTransform().HasCachedWorldMatrix());

    // A root move invalidates every cache below it; the next read rebuilds the same product.
    chain[0]->GetTransform().SetLocalPosition(Vector3f(3, 0, 0));
    // Levels 0 to 7 had no cache, yet the notice must go past them to reach the leaf.
    EXPECT_FALSE(leaf.HasCachedWorldMatrix());
    Matrix4x4f moved;
    leaf.CalculateLocalToWorldMatrix(moved);
    EXPECT_TRUE(CompareApproximately(moved, directProduct(), 1e-4f));
    // The root went from x 0.5 to 3, a shift of 2.5, so the two matrices must differ clearly;
    // equal ones would mean a stale cache.
    EXPECT_FALSE(CompareApproximately(moved, world, 1e-2f));
    ExpectNear(leaf.GetPosition(), Vector3f(moved[12], moved[13], moved[14]), 1e-3f);
}

TEST_F(TransformTest, WorldConversions)
{
    GameObject& father = MakeObject("father");
    GameObject& child = MakeChild(father, "child");
    Transform& f = father.GetTransform();
    Transform& c = child.GetTransform();
    // An axis scaled to zero cannot be inverted; the result on it is 0, while y gives 4 / 2 = 2.
    f.SetLocalScale(Vector3f(0, 2, 2));
    c.SetLocalPosition(Vector3f(1, 1, 1));
    Vector3f inverse = f.InverseTransformPoint(Vector3f(5, 4, 2));
    EXPECT_EQ(inverse.x, 0.0f);
    EXPECT_FLOAT_EQ(inverse.y, 2.0f);

    // A quarter turn about y takes the local offset (1, 1, 1) to (1, 1, -1); adding the father's x
    // of 10 gives (11, 1, -1).
    f.SetLocalTRS(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    ExpectNear(c.GetPosition(), Vector3f(11, 1, -1));
    ExpectNear(c.InverseTransformPoint(c.TransformPoint(Vector3f(0.5f, -2, 3))), Vector3f(0.5f, -2, 3));
    c.SetPosition(Vector3f(0, 0, 0));
    ExpectNear(c.GetPosition(), Vector3f(0, 0, 0));
    Quaternionf target = EulerToQuaternion(Vector3f(0.2f, 0.4f, 0.6f));
    c.SetRotation(target);
    ExpectSameRotation(c.GetRotation(), target);

    AddRecorder(child, "child");
    SceneLog().clear();
    Quaternionf before = c.GetLocalRotation();
    // A zero axis gives no direction to turn about: the rotation stays and no notice is sent.
    c.RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(c.GetLocalRotation(), before);
    EXPECT_TRUE(SceneLog().empty());

    Matrix4x4f toWorld = c.GetLocalToWorldMatrix();
    Matrix4x4f toLocal = c.GetWorldToLocalMatrix();
    Matrix4x4f identity;
    MultiplyMatrices4x4SSE2(&toWorld, &toLocal, &identity);
    EXPECT_TRUE(identity.IsIdentity(1e-4f));
}

TEST_F(TransformTest, PathSearch)
{
    GameObject& root = MakeObject("Root");
    GameObject& firstA = MakeChild(root, "a");
    GameObject& secondA = MakeChild(root, "a");
    GameObject& b = MakeChild(secondA, "b");
    GameObject& x = MakeChild(root, "x");
    (void)firstA;
    Transform& r = root.GetTransform();
    // The first "a" has no child "b", so the search has to go back and try the second one.
    EXPECT_EQ(r.FindDescendantByPath("a/b"), &b.GetTransform());
    EXPECT_EQ(firstA.GetTransform().FindDescendantByPath("../x"), &x.GetTransform());
    EXPECT_EQ(r.FindDescendantByPath(""), &r);
    EXPECT_EQ(r.FindDescendantByPath("a/c"), nullptr);

    root.Activate();
    EXPECT_EQ(FindActiveTransformByPath("Root/a/b"), &b.GetTransform());
    // A leading slash lets only objects without a father start the match; Root is one.
    EXPECT_EQ(FindActiveTransformByPath("/Root/x"), &x.GetTransform());
    // A name that is only a prefix of the first path segment does not match.
    EXPECT_EQ(FindActiveTransformByPath("Ro/a/b"), nullptr);
    EXPECT_EQ(FindActiveTransformByPath("Roo"), nullptr);
    EXPECT_EQ(FindActiveTransformByPath("Root"), &r);
    // Rooted paths ignore a non-root game object of that name.
    GameObject& nested = MakeChild(x, "Deep");
    (void)nested;
    EXPECT_EQ(FindActiveTransformByPath("/Deep"), nullptr);
    EXPECT_EQ(FindActiveTransformByPath("Deep"), &nested.GetTransform());
}

// Builds the list child, child, stranger, missing, in which only the first entry may survive.
TEST_F(TransformTest, RepairOfChildLists)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    GameObject& stranger = MakeObject("stranger");
    Transform::TransformList& children = root.GetTransform().GetChildrenInternal();
    children.push_back(LazyPtr<Transform>(&child.GetTransform()));
    children.push_back(LazyPtr<Transform>(&stranger.GetTransform()));
    LazyPtr<Transform> missing;
    missing.SetInstanceID(123456);
    children.push_back(missing);
    child.GetTransform().GetChildrenInternal().clear();

    LogCapture capture;
    // The second child entry goes as a duplicate, stranger because its father is not root, and the
    // last because it does not resolve; each of the three is logged once.
    root.GetTransform().CheckConsistency();
    EXPECT_EQ(capture.CountContaining("CheckConsistency: Transform child is linked multiple times to parent; removed "
                                      "extraneous links from parent"),
              1u);
    EXPECT_EQ(capture.CountContaining("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(capture.CountContaining("CheckConsistency: Transform child can't be loaded"), 1u);
    ASSERT_EQ(root.GetTransform().GetChildCount(), 1);
    EXPECT_EQ(&root.GetTransform().GetChild(0), &child.GetTransform());
}
} // namespace
