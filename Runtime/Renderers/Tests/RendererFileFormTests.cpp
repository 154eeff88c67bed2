/*
 * Checks how renderer components are laid out when serialized. One test generates a type tree from
 * each live component and compares the fields that come after the shared renderer fields. The
 * others write a component to bytes and read those bytes into a second component, which must end
 * up with the same mesh reference or with a completed subset list. Objects come from the fixture's
 * Make functions, which also see to their cleanup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
// "name:type" of a node's children, in order.
std::vector<std::string> Children(const TypeTree& node)
{
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return out;
}

// Looks at direct children only and returns the first match, or null when the name is absent. The
// pointer refers into the tree passed in, so it must not outlive that tree.
const TypeTree* Find(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (std::string(child.m_Name.c_str()) == name)
            return &child;
    return nullptr;
}

using RendererFileForm = RenderersTest;
} // namespace

TEST_F(RendererFileForm, FieldsFollowTheRendererFieldsInTheirOrder)
{
    struct Case
    {
        int classID;
        // An empty list means that the type adds nothing after the base fields.
        std::vector<std::string> ownFields; // after the base class's fields
    };
    const Case cases[] = {
        {ClassID(LineRenderer), {"m_Positions:vector", "m_Parameters:LineParameters", "m_UseWorldSpace:bool"}},
        {ClassID(TrailRenderer),
         {"m_Time:float", "m_StartWidth:float", "m_EndWidth:float", "m_Colors:Gradient", "m_MinVertexDistance:float",
          "m_Autodestruct:bool"}},
        {ClassID(MeshRenderer), {}},
    };
    for (const Case& c : cases)
    {
        GameObject& gameObject = MakeObject("form");
        Component* component = AddComponent(gameObject, c.classID, nullptr, nullptr);
        TypeTree tree;
        TypeTreeGenerateTransfer generate(tree, 0, component, 0);
        component->TransferTypeTree(generate);
        std::vector<std::string> fields = Children(tree);
        // The last base field serves as the divider. Its type is part of the search text, so a
        // change from SInt16 fails here too.
        const auto last = std::find(fields.begin(), fields.end(), "m_SortingOrder:SInt16");
        // Has to stop the test, because last + 1 below is not valid when last is the end.
        ASSERT_NE(last, fields.end()) << c.classID;
        // Comparing the whole tail catches added, missing, renamed and reordered fields alike. For
        // MeshRenderer, last + 1 is already the end, giving an empty vector.
        EXPECT_EQ(std::vector<std::string>(last + 1, fields.end()), c.ownFields) << c.classID;

        // Skipped for types without this field; if LineRenderer lost it, the comparison above
        // would already have failed.
        if (const TypeTree* parameters = Find(tree, "m_Parameters"))
        {
            EXPECT_EQ(Children(*parameters), (std::vector<std::string>{"startWidth:float", "endWidth:float",
                                                                       "m_StartColor:ColorRGBA",
                                                                       "m_EndColor:ColorRGBA"}));
        }
        if (const TypeTree* colors = Find(tree, "m_Colors"))
        {
            // The brackets are part of the field names: the gradient holds five separate colour
            // fields, not one array node.
            EXPECT_EQ(Children(*colors), (std::vector<std::string>{"m_Color[0]:ColorRGBA", "m_Color[1]:ColorRGBA",
                                                                   "m_Color[2]:ColorRGBA", "m_Color[3]:ColorRGBA",
                                                                   "m_Color[4]:ColorRGBA"}));
        }
    }
}

TEST_F(RendererFileForm, FilterMeshReferenceRoundTrips)
{
    Mesh& mesh = MakeMesh(3);
    GameObject& source = MakeObject("source");
    auto* filter = static_cast<MeshFilter*>(AddComponent(source, ClassID(MeshFilter), nullptr, nullptr));
    filter->SetSharedMeshObject(&mesh);

    TypeTree tree;
    TypeTreeGenerateTransfer generate(tree, 0, filter, 0);
    filter->TransferTypeTree(generate);
    const TypeTree* reference = Find(tree, "m_Mesh");
    ASSERT_NE(reference, nullptr);
    EXPECT_STREQ(reference->m_Type.c_str(), "PPtr<Mesh>");
    // Masked so that other flag bits may vary without failing the test.
    EXPECT_EQ(reference->m_MetaFlag & 0x800u, 0x800u);

    // Read into a filter beside a renderer: the renderer is handed the mesh when the filter wakes.
    GameObject& target = MakeObject("target");
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(target, ClassID(MeshRenderer), nullptr, nullptr));
    auto* copy = static_cast<MeshFilter*>(AddComponent(target, ClassID(MeshFilter), nullptr, nullptr));
    const std::vector<uint8_t> bytes = WriteObject(*filter);
    ReadObject(*copy, bytes);
    // Attaches the copy to target before waking it, since the last check looks at the renderer on
    // that object.
    copy->SetGameObjectInternal(&target);
    copy->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(copy->GetSharedMesh(), PPtr<Mesh>(&mesh));
    EXPECT_EQ(renderer->GetCachedMesh(), &mesh);
}

TEST_F(RendererFileForm, SubsetIndicesReadShorterThanTheMaterialsAreFilledUp)
{
    MeshRenderer& source = MakeMeshRenderer(&MakeMesh(3));
    source.SetMaterialCount(3);
    // The value differs from its position, so finding 2 at index 0 later proves that it was read
    // and not filled in.
    source.SetSubsetIndex(0, 2); // subsets {2, 1, 2}
    std::vector<uint8_t> bytes = WriteObject(source);

    // Cut the stored subsets to their first: {count 3, 2, 1, 2} becomes {count 1, 2}.
    const uint32_t stored[] = {3, 2, 1, 2};
    // Finds the count and its three values as one run of 16 bytes, so no offset into the written
    // form is hard-coded.
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(stored),
                          reinterpret_cast<const uint8_t*>(stored) + sizeof(stored));
    ASSERT_NE(at, bytes.end());
    const uint32_t one = 1;
    std::memcpy(&*at, &one, 4);
    // Bytes 0 to 3 now hold the count 1 and bytes 4 to 7 keep the value 2; this drops the 8 bytes
    // of the values 1 and 2. The iterator must not be used afterwards.
    bytes.erase(at + 8, at + 16);

    GameObject& target = MakeObject("target");
    auto* copy = static_cast<MeshRenderer*>(AddComponent(target, ClassID(MeshRenderer), nullptr, nullptr));
    ReadObject(*copy, bytes);
    ASSERT_EQ(copy->GetMaterialCount(), 3);
    // The material count was left at 3, so the list has to grow from one entry to three. Entries 1
    // and 2 are filled with their own positions, while entry 0 keeps the stored 2.
    ASSERT_EQ(copy->GetSubsetIndices().size(), 3u);
    EXPECT_EQ(copy->GetSubsetIndex(0), 2);
    EXPECT_EQ(copy->GetSubsetIndex(1), 1);
    EXPECT_EQ(copy->GetSubsetIndex(2), 2);
}
