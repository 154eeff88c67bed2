/*
 * Writes scene objects to bytes, reads them into freshly produced objects and compares the fields,
 * then builds the type tree of the same source and compares its names, types, sizes and flag bits.
 * RoundTrip covers the values, TreeOf and Describe the layout. A copy read this way refers to the
 * source's own components, children or game object, so each test drops those references before the
 * copy is destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Tests/SceneTestSetup.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Writes the source and reads the bytes into the target, which must take all of them.
void RoundTrip(Object& source, Object& target, uint32_t flags = 0)
{
    // Both directions get the same flags, as these decide which fields the stream holds. Comparing
    // the byte counts shows a field that only one side handles.
    const std::vector<uint8_t> bytes = WriteObjectBytes(source, flags);
    EXPECT_EQ(ReadObjectBytes(target, bytes, flags), bytes.size());
}

// Leaves 0, the null reference, alone and shifts other ids by a fixed amount, so that a remapped
// id can be told from the old one and a second remapping would show as 2000.
class OffsetFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override { return id == 0 ? 0 : id + 1000; }
};

// "name:type:size:flags" of each child of a node, flags masked to the given bits.
std::vector<std::string> Describe(const TypeTree& node, uint32_t mask)
{
    // Only direct children are listed; deeper nodes need a call of their own. An unsigned int
    // m_Layer with none of the masked bits set gives "m_Layer:unsigned int:4:0", and a mask of 0
    // leaves the flags out of the comparison.
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" +
                      std::to_string(child.m_ByteSize) + ":" + std::to_string(child.m_MetaFlag & mask));
    return out;
}

TypeTree TreeOf(Object& object, uint32_t flags = 0)
{
    // The object walks its own fields and the transfer records them in the tree, so the flags
    // select fields here just as they do for a stream.
    TypeTree tree;
    TypeTreeGenerateTransfer transfer(tree, flags, &object, 0);
    object.TransferTypeTree(transfer);
    return tree;
}

// The caller has to see to the object's end, either by adding its id to m_Made or by destroying
// it. The cast holds as long as T is registered under its own kClassID.
template<class T>
T& Fresh()
{
    return *static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

class SceneTransferTest : public SceneTest
{
};

TEST_F(SceneTransferTest, GameObjectWritesReadsRemapsAndDescribesItsFields)
{
    GameObject& source = MakeObject("Hero");
    AddRecorder(source, "r");
    source.SetLayer(9);
    source.SetTag(3);
    source.Activate();
    GameObject& copy = Fresh<GameObject>();
    // Fresh doesn't note the id as MakeObject does, so without this line DestroyAll would miss the
    // copy.
    m_Made.push_back(copy.GetInstanceID());
    RoundTrip(source, copy);
    EXPECT_STREQ(copy.GetName(), "Hero");
    EXPECT_EQ(copy.GetLayer(), 9u);
    EXPECT_EQ(copy.GetTag(), 3);
    EXPECT_TRUE(copy.IsSelfActive());
    // The Transform that MakeObject creates comes first, then the recorder.
    ASSERT_EQ(copy.GetComponentCount(), 2);
    GameObject::Container& list = copy.GetComponentContainerInternal();
    EXPECT_EQ(list[0].classID, ClassID(Transform));
    EXPECT_EQ(list[1].classID, CLASS_SceneRecorder);
    // References come back in the marked form and resolve on first use.
    EXPECT_TRUE(list[1].component.IsMarked());
    EXPECT_EQ(list[1].component.Get(), source.GetComponentPtrAtIndex(1));

    OffsetFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    InstanceID before = list[0].component.GetInstanceID();
    copy.TransferRemapPPtrs(remap);
    EXPECT_EQ(list[0].component.GetInstanceID(), before + 1000);
    list.clear(); // the remapped ids name no objects

    TypeTree tree = TreeOf(source);
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 4);
    // The mask keeps the bits 0x10000, 0x40 and 0x1. m_Component has all three, 65536 + 64 + 1 =
    // 65601, and the other fields have none of them. A size of -1 stands for a field of variable
    // length, here the vector and the string.
    EXPECT_EQ(Describe(tree, 0x10041),
              (std::vector<std::string>{"m_Component:vector:-1:65601", "m_Layer:unsigned int:4:0", "m_Name:string:-1:0",
                                        "m_Tag:UInt16:2:0", "m_IsActive:bool:1:0"}));
    const TypeTree* pair = FindTypeTreeByPath(tree, "m_Component.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    EXPECT_EQ(Describe(*pair, 0), (std::vector<std::string>{"first:int:4:0", "second:PPtr<Component>:8:0"}));
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Component.Array.data.second.m_PathID"), nullptr);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Name.Array.data"), nullptr);

    // Cloning streams leave the component list out.
    TypeTree cloning = TreeOf(source, kIsCloningObject);
    EXPECT_EQ(FindTypeTreeByPath(cloning, "m_Component"), nullptr);
}

TEST_F(SceneTransferTest, TransformWritesReadsAndDescribesItsFields)
{
    GameObject& root = MakeObject("root");
    GameObject& child = MakeChild(root, "child");
    Transform& source = root.GetTransform();
    // The rotation has unit length, 0.36 + 0.64 = 1, and each axis gets its own position and scale
    // value, so swapped components would show in the comparison.
    source.SetLocalTRS(Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 2, 3), Vector3f(2, 3, 4));
    Transform& copy = Fresh<Transform>();
    RoundTrip(source, copy);
    EXPECT_EQ(copy.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy.GetLocalScale(), Vector3f(2, 3, 4));
    EXPECT_EQ(copy.GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(copy.GetLocalTransformType(), 2); // recalculated on reading
    ASSERT_EQ(copy.GetChildCount(), 1);
    // The copy lists the source's own child, found through its id, and not a duplicate of it.
    EXPECT_EQ(copy.GetChildPtr(0), &child.GetTransform());
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(copy.GetGameObjectInstanceID(), root.GetInstanceID());
    // Child and game object belong to the source. If the copy still held them, destroying it could
    // act on them as well.
    copy.GetChildrenInternal().clear();
    copy.SetGameObjectInternal(nullptr);
    Object::DestroyObject(&copy);

    TypeTree tree = TreeOf(source);
    EXPECT_EQ(tree.m_Type, "Transform");
    // This mask adds 0x800, which the three local values carry alone as 2048. m_Father shows 65536
    // + 1 = 65537, so it lacks the 0x40 bit that m_GameObject and m_Children have in their 65601.
    EXPECT_EQ(Describe(tree, 0x10841),
              (std::vector<std::string>{"m_GameObject:PPtr<GameObject>:8:65601", "m_LocalRotation:Quaternionf:16:2048",
                                        "m_LocalPosition:Vector3f:12:2048", "m_LocalScale:Vector3f:12:2048",
                                        "m_Children:vector:-1:65601", "m_Father:PPtr<Transform>:8:65537"}));
    const TypeTree* rotation = FindTypeTreeByPath(tree, "m_LocalRotation");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(Describe(*rotation, 0),
              (std::vector<std::string>{"x:float:4:0", "y:float:4:0", "z:float:4:0", "w:float:4:0"}));
    const TypeTree* element = FindTypeTreeByPath(tree, "m_Children.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<Transform>");
    // Three of the six fields listed above are left when the tree is built for cloning.
    EXPECT_EQ(Describe(TreeOf(source, kIsCloningObject), 0x800).size(), 3u);
}

TEST_F(SceneTransferTest, BehaviourWritesItsEnabledByteAligned)
{
    GameObject& root = MakeObject("root");
    SceneRecorder& source = AddRecorder(root, "r");
    source.SetEnabled(false);
    SceneRecorder& copy = Fresh<SceneRecorder>();
    RoundTrip(source, copy);
    EXPECT_FALSE(copy.GetEnabled());
    EXPECT_EQ(copy.GetGameObjectInstanceID(), root.GetInstanceID());
    // The copy was never attached to this game object; it only read the reference, so it lets go
    // before it is destroyed.
    copy.SetGameObjectInternal(nullptr);
    Object::DestroyObject(&copy);

    TypeTree tree = TreeOf(source);
    // m_Enabled carries 0x4000, 0x100 and 0x1, that is 16384 + 256 + 1 = 16641, while m_GameObject
    // shows the same 65601 as in the Transform.
    EXPECT_EQ(Describe(tree, 0x14141),
              (std::vector<std::string>{"m_GameObject:PPtr<GameObject>:8:65601", "m_Enabled:UInt8:1:16641"}));
}
} // namespace
