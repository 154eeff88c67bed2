/*
 * Checks the navigation layer table: its built-in entries, its cost lookup with bad indices, and
 * its stored form. The fixture makes one table and registers it in the manager context, which is
 * how GetNavMeshLayers finds it. Tests call Reset to get the built-in layers, change a few entries
 * and compare them by index.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/Tests/NavigationTestEnvironment.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
class NavMeshLayersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layers = static_cast<NavMeshLayers*>(Object::Produce(ClassID(NavMeshLayers), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);
    }
    void TearDown() override
    {
        Object::DestroyObject(layers);
        // Destroying the table must also clear its context entry, or later lookups would return a
        // freed object.
        EXPECT_EQ(GetNavMeshLayersPtr(), nullptr);
    }
    NavMeshLayers* layers = nullptr;
};
} // namespace

TEST_F(NavMeshLayersTest, ResetGivesTheBuiltInLayersAndKeepsUserNames)
{
    // A table fresh from creation has no names yet; Reset is what supplies them.
    EXPECT_EQ(layers->GetLayer(0).name, "");
    layers->GetLayer(3).name = "Mud";
    layers->GetLayer(3).cost = 5.0f;
    // Layer 31 has no name, so together with layer 3 it shows that Reset restores a user layer's
    // cost to 1 whether or not it is named.
    layers->GetLayer(31).cost = 7.0f;
    layers->Reset();
    EXPECT_EQ(&GetNavMeshLayers(), layers);
    const struct
    {
        int index;
        const char* name;
        float cost;
        int editType;
    } expected[] = {{0, "Default", 1.0f, 2}, {1, "Not Walkable", 1.0f, 0}, {2, "Jump", 2.0f, 2}, {3, "Mud", 1.0f, 3},
                    {31, "", 1.0f, 3}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(layers->GetLayer(e.index).name, e.name);
        EXPECT_EQ(layers->GetLayerCost(e.index), e.cost);
        EXPECT_EQ(layers->GetLayer(e.index).editType, e.editType);
    }

    LogCapture capture;
    // An index outside 0 to 31 costs 0 and logs one message, so the two calls, one past each end,
    // make two.
    EXPECT_EQ(layers->GetLayerCost(32), 0.0f);
    EXPECT_EQ(layers->GetLayerCost(-1), 0.0f);
    EXPECT_EQ(capture.CountContaining("Index out of bounds"), 2u);
}

TEST_F(NavMeshLayersTest, StoredFormNamesItsLayersAndRoundTrips)
{
    layers->Reset();
    TypeTree tree;
    GenerateTypeTree(*layers, tree, 0);
    EXPECT_EQ(tree.m_Type, "NavMeshLayers");
    ASSERT_EQ(tree.m_Children.size(), 32u);
    auto child = [&](int i) { return std::next(tree.m_Children.begin(), i); };
    EXPECT_EQ(child(2)->m_Name, "Built-in Layer 2");
    EXPECT_EQ(child(3)->m_Name, "User Layer 0");
    // User layers count from 0 after the three built-in ones, so the number is the index minus 3:
    // 31 gives 28.
    EXPECT_EQ(child(31)->m_Name, "User Layer 28");
    EXPECT_EQ(child(0)->m_Type, "NavMeshLayerData");
    // Layer 1 may be edited in neither name nor cost, layer 0 only in its cost.
    const TypeTree* notWalkable = FindTypeTreeByPath(tree, "Built-in Layer 1.cost");
    const TypeTree* defaultCost = FindTypeTreeByPath(tree, "Built-in Layer 0.cost");
    const TypeTree* defaultName = FindTypeTreeByPath(tree, "Built-in Layer 0.name");
    const TypeTree* editType = FindTypeTreeByPath(tree, "User Layer 0.editType");
    ASSERT_TRUE(notWalkable && defaultCost && defaultName && editType);
    // Bit 0x10 is the one that marks a field as not editable, which is why it is set here and
    // clear for the default layer's cost.
    EXPECT_EQ(notWalkable->m_MetaFlag & 0x10u, 0x10u);
    EXPECT_EQ(defaultCost->m_MetaFlag & 0x10u, 0u);
    EXPECT_EQ(defaultName->m_MetaFlag & 0x10u, 0x10u);
    // 17 is 0x10 with bit 1 added; both must be set.
    EXPECT_EQ(editType->m_MetaFlag & 17u, 17u);

    // Values that Reset would not give, so the comparison below cannot pass on defaults alone.
    layers->GetLayer(4).name = "Water";
    layers->GetLayer(4).cost = 3.5f;
    const std::vector<uint8_t> bytes = WriteObjectBytes(*layers);
    auto* read = static_cast<NavMeshLayers*>(Object::Produce(ClassID(NavMeshLayers), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(ReadObjectBytes(*read, bytes.data(), bytes.size()), bytes.size());
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
    {
        EXPECT_EQ(read->GetLayer(i).name, layers->GetLayer(i).name);
        EXPECT_EQ(read->GetLayerCost(i), layers->GetLayerCost(i));
        EXPECT_EQ(read->GetLayer(i).editType, layers->GetLayer(i).editType);
    }
    Object::DestroyObject(read);
}
