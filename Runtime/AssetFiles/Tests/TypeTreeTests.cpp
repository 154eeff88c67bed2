/*
 * Checks the tree that GenerateTypeTree builds for a TransferTestAsset: names, types, sizes,
 * flags, versions, indices and byte offsets, plus the behaviour of tree copies and of the name
 * conversion table. The fixture makes a fresh asset for each tree test and destroys it afterwards;
 * each test generates its own tree from it and looks nodes up by dotted path. The name conversion
 * test stands apart, needs no asset, and works on a table shared by the whole process, which it
 * empties at its end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Runtime/AssetFiles/Tests/TransferTestObjects.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
// One expected row: the dotted path finds the node, and the other members are compared with it. A
// byteSize of -1 stands for a size that varies with the data.
struct Node
{
    const char* path;
    const char* type;
    int byteSize;
    uint32_t metaFlags;
    int isArray;
};

class TypeTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cast relies on Produce returning the class that belongs to the id, so the test class
        // must be registered before this runs.
        asset = static_cast<TransferTestAsset*>(Object::Produce(CLASS_TransferTestAsset, 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override { Object::DestroyObject(asset); }

    // EXPECT_NE does not stop the test, so a missing path yields a static empty node: the caller's
    // checks then fail one by one instead of dereferencing null. The reference points into the
    // tree and lives only as long as the tree does.
    const TypeTree& At(const TypeTree& root, const char* path)
    {
        const TypeTree* node = FindTypeTreeByPath(root, path);
        EXPECT_NE(node, nullptr) << path;
        static const TypeTree empty;
        return node ? *node : empty;
    }

    TransferTestAsset* asset = nullptr;
};

// Every index in pre-order, counting up from 0 (nodes without an index skipped).
void CollectIndices(const TypeTree& node, std::vector<int>& out)
{
    // Pushing the node before its children gives the pre-order; an index of -1 would be pushed
    // like any other.
    out.push_back(node.m_Index);
    for (const TypeTree& child : node.m_Children)
        CollectIndices(child, out);
}
} // namespace

TEST_F(TypeTreeTest, EveryFieldKindHasItsNameTypeSizeAndFlags)
{
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TransferTestAsset");
    EXPECT_EQ(tree.m_ByteSize, -1);
    // The root itself has no alignment; the flag climbs to it from aligned descendants as their
    // nodes close.
    EXPECT_EQ(tree.m_MetaFlag, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(tree.m_Father, nullptr);
    EXPECT_EQ(tree.m_Version, 1);

    // Rows may stand in any order because each is found by path. Flags pass from father to child
    // except kAnyChildUsesAlignBytesFlag, so the 1 on m_Name shows up again on its array, size and
    // data. Sizes add up from the children, and one child of -1 makes the father -1, as with the
    // pair in m_Table.
    const Node expected[] = {
        // The name of every named asset: a string, its array node carrying the alignment.
        {"m_Name", "string", -1, 1 | kAnyChildUsesAlignBytesFlag, 0},
        {"m_Name.Array", "Array", -1, 1 | kAlignBytesFlag, 1},
        {"m_Name.Array.size", "int", 4, 1, 0},
        {"m_Name.Array.data", "char", 1, 1, 0},
        {"m_Int", "int", 4, 0, 0},
        {"m_Bool", "bool", 1, 0, 0},
        {"m_Byte", "UInt8", 1, 0, 0},
        {"m_Short", "SInt16", 2, kAlignBytesFlag, 0},
        {"m_Big", "UInt64", 8, 0, 0},
        {"m_Double", "double", 8, 0, 0},
        {"m_Float", "float", 4, kDebugPropertyMask, 0},
        {"m_Text", "string", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Numbers", "vector", -1, 0, 0},
        {"m_Numbers.Array", "Array", -1, 0, 1},
        {"m_Numbers.Array.size", "int", 4, 0, 0},
        {"m_Numbers.Array.data", "int", 4, 0, 0},
        {"m_Words.Array.data", "string", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Words", "vector", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Table", "map", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Table.Array.data", "pair", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Table.Array.data.first", "int", 4, 0, 0},
        {"m_Table.Array.data.second", "string", -1, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Position", "Vector3f", 12, 0, 0},
        {"m_Position.z", "float", 4, 0, 0},
        {"m_Rotation", "Quaternionf", 16, 0, 0},
        {"m_Rotation.w", "float", 4, 0, 0},
        {"m_Color", "ColorRGBA", 16, 0, 0},
        {"m_Color.a", "float", 4, 0, 0},
        {"m_Matrix", "Matrix4x4f", 64, 0, 0},
        {"m_Matrix.e00", "float", 4, 0, 0},
        {"m_Matrix.e33", "float", 4, 0, 0},
        // The gradient: 66 bytes of fields, aligned after its key counts.
        {"m_Gradient", "Gradient", 66, kAnyChildUsesAlignBytesFlag, 0},
        {"m_Gradient.key0", "ColorRGBA", 4, 1, 0},
        {"m_Gradient.key7.rgba", "unsigned int", 4, 1, 0},
        {"m_Gradient.ctime3", "UInt16", 2, 1, 0},
        {"m_Gradient.atime7", "UInt16", 2, 1, 0},
        {"m_Gradient.m_NumColorKeys", "UInt8", 1, 1, 0},
        {"m_Gradient.m_NumAlphaKeys", "UInt8", 1, 1 | kAlignBytesFlag, 0},
        {"m_Curve", "AnimationCurve", -1, 0, 0},
        // the curve is version 2, its three fields carry meta flag 1
        {"m_Curve.m_Curve", "vector", -1, 1, 0},
        {"m_Curve.m_Curve.Array.data", "Keyframe", 16, 1, 0},
        {"m_Curve.m_Curve.Array.data.outSlope", "float", 4, 1, 0},
        {"m_Curve.m_PreInfinity", "int", 4, 1, 0},
        {"m_Curve.m_PostInfinity", "int", 4, 1, 0},
        // Persistent pointers: two ints; a strong field passes its flag down.
        {"m_Weak", "PPtr<Object>", 8, 0, 0},
        {"m_Weak.m_FileID", "int", 4, 1, 0},
        {"m_Weak.m_PathID", "int", 4, 1, 0},
        {"m_Strong", "PPtr<NamedObject>", 8, kStrongPPtrMask, 0},
        {"m_Strong.m_PathID", "int", 4, 1 | kStrongPPtrMask, 0},
        {"m_List.Array.data", "PPtr<Object>", 8, kStrongPPtrMask, 0},
        // An untyped block: an array of bytes, aligned after.
        {"m_Blob", "TypelessData", -1, kAlignBytesFlag, 1},
        {"m_Blob.size", "int", 4, 0, 0},
        {"m_Blob.data", "UInt8", 1, 0, 0},
    };
    for (const Node& node : expected)
    {
        // Adds the path to each failure message, since all rows share the same assertions.
        SCOPED_TRACE(node.path);
        const TypeTree& found = At(tree, node.path);
        EXPECT_EQ(found.m_Type, node.type);
        EXPECT_EQ(found.m_ByteSize, node.byteSize);
        EXPECT_EQ(found.m_MetaFlag, node.metaFlags);
        EXPECT_EQ(found.m_IsArray, node.isArray);
        // The std::string makes this a comparison of characters, not of pointers. It matches the
        // whole path, so the inner m_Curve.m_Curve is still expected to have version 1.
        EXPECT_EQ(found.m_Version, node.path == std::string("m_Curve") ? 2 : 1);
    }
    EXPECT_EQ(At(tree, "m_Curve.m_Curve.Array.data").m_Children.size(), 4u);
    // 8 colour keys, 16 key times and 2 counts make 26 children; their sizes 8*4 + 16*2 + 2*1 give
    // the 66 bytes expected above.
    EXPECT_EQ(At(tree, "m_Gradient").m_Children.size(), 26u);
    EXPECT_EQ(At(tree, "m_Matrix").m_Children.size(), 16u);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Name.Array.nothing"), nullptr);
    // A mere prefix of a name must not match, which holds because the lookup compares lengths
    // before characters.
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Nam"), nullptr);
    // Compares addresses, so both lookups have to return nodes of the same tree and not copies.
    EXPECT_EQ(At(tree, "m_Position.x").m_Father, &At(tree, "m_Position"));

    // Indices run in pre-order from 0.
    std::vector<int> indices;
    CollectIndices(tree, indices);
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], int(i));
    EXPECT_EQ(At(tree, "m_Name").m_Index, 1);
    // The root takes 0, then m_Name, its Array, size and data take 1 to 4, which leaves 5 for the
    // next field.
    EXPECT_EQ(At(tree, "m_Int").m_Index, 5);
}

TEST_F(TypeTreeTest, ByteOffsetsPointIntoTheObject)
{
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    // Measures from the Object base, because that is the address GenerateTypeTree hands to the
    // transfer as the start of the object.
    auto offset = [&](const void* field) { return int(static_cast<const char*>(field) - reinterpret_cast<const char*>(static_cast<Object*>(asset))); };
    EXPECT_EQ(tree.m_ByteOffset, 0);
    EXPECT_EQ(At(tree, "m_Int").m_ByteOffset, offset(&asset->m_Int));
    EXPECT_EQ(At(tree, "m_Position.y").m_ByteOffset, offset(&asset->m_Position.y));
    EXPECT_EQ(At(tree, "m_Gradient.ctime2").m_ByteOffset, offset(&asset->m_Gradient.ctime[2]));
    // The direct pointer is the field's own address, so it is usable only while the asset lives.
    EXPECT_EQ(At(tree, "m_Int").m_DirectPtr, &asset->m_Int);
    // Elements of containers live elsewhere.
    EXPECT_EQ(At(tree, "m_Numbers.Array.data").m_ByteOffset, -1);
}

TEST_F(TypeTreeTest, DebugFieldsLoseTheirIndexOnlyWhenAsked)
{
    TypeTree tree;
    GenerateTypeTree(*asset, tree, kIgnoreDebugPropertiesForIndex);
    const TypeTree& debugField = At(tree, "m_Float");
    // m_Float carries the debug flag, so with this option it keeps its node but gets -1 and uses
    // up no number; m_Text therefore follows m_Double directly.
    EXPECT_EQ(debugField.m_Index, -1);
    EXPECT_EQ(At(tree, "m_Text").m_Index, At(tree, "m_Double").m_Index + 1);

    // Without the option the same field is numbered like its neighbours.
    TypeTree counted;
    GenerateTypeTree(*asset, counted, 0);
    EXPECT_EQ(At(counted, "m_Float").m_Index, At(counted, "m_Double").m_Index + 1);
}

TEST_F(TypeTreeTest, CopiesKeepStructureAndFathers)
{
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    TypeTree copy(tree);
    EXPECT_EQ(copy.m_Children.size(), tree.m_Children.size());
    const TypeTree& name = At(copy, "m_Name");
    // Father pointers in the copy must lead to the copied nodes; pointing at the source tree, they
    // would dangle once it is gone.
    EXPECT_EQ(name.m_Father, &copy);
    EXPECT_EQ(At(copy, "m_Name.Array").m_Father, &name);
    EXPECT_EQ(At(copy, "m_Gradient").m_ByteSize, 66);
    EXPECT_EQ(At(copy, "m_Int").m_ByteOffset, -1); // offsets are not copied
}

TEST(NameConversions, RecordsNewNamesByTypeAndOldName)
{
    RegisterNameConversion("Gradient", "m_Color0", "key0");
    // A second new name under the same key is added beside the first and does not replace it,
    // hence the size of 2 below.
    RegisterNameConversion("Gradient", "m_Color0", "key0b");
    const auto* names = FindNameConversion("Gradient", "m_Color0");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 2u);
    EXPECT_EQ(FindNameConversion("Gradient", "other"), nullptr);
    // Frees the set that names points to, so names must not be used after this call.
    CleanupNameConversions();
    EXPECT_EQ(FindNameConversion("Gradient", "m_Color0"), nullptr);
}
