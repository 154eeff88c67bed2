/*
 * Sets up the engine for the asset file tests and defines how TransferTestAsset is serialized. The
 * test classes are registered through a module of their own, listed after the foundation and
 * object model modules, and a global gtest environment starts all three before the first test
 * runs.
 */
#include <gtest/gtest.h>

#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"
#include "Runtime/AssetFiles/Tests/TransferTestObjects.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void TransferTestAsset::RegisterClass() { RegisterObjectClass<TransferTestAsset>(kConcreteClass); }

// The same body serves reading and writing, so the order of the calls is the stored layout; moving
// a field changes both sides together.
template<class TransferFunction>
void TransferTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Int);
    TRANSFER(m_Bool);
    TRANSFER(m_Byte);
    TRANSFER(m_Short);
    transfer.Align();
    TRANSFER(m_Big);
    TRANSFER(m_Double);
    transfer.Transfer(m_Float, "m_Float", kDebugPropertyMask);
    TRANSFER(m_Text);
    TRANSFER(m_Numbers);
    TRANSFER(m_Words);
    TRANSFER(m_Table);
    TRANSFER(m_Position);
    TRANSFER(m_Rotation);
    TRANSFER(m_Color);
    TRANSFER(m_Matrix);
    TRANSFER(m_Gradient);
    TRANSFER(m_Curve);
    TRANSFER(m_Weak);
    transfer.Transfer(m_Strong, "m_Strong", kStrongPPtrMask);
    transfer.Transfer(m_List, "m_List", kStrongPPtrMask);
    // When writing, this carries the blob's current length out; when reading, the transfer
    // replaces it with the stored length. The resize must come before data() is taken, since it
    // can move the buffer.
    uint32_t blobSize = uint32_t(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    if (transfer.IsReading())
        m_Blob.resize(blobSize);
    transfer.TransferTypelessData(blobSize, m_Blob.data());
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TransferTestAsset)

namespace
{
void RegisterTestClasses()
{
    Object::RegisterClassCallbacks(CLASS_TransferTestAsset, &TransferTestAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterLoadTestClasses();
}

const EngineModule kAssetFilesTestModule = {.name = "AssetFilesTests", .registerClasses = &RegisterTestClasses};
} // namespace

void StartAssetFilesForTests()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kAssetFilesTestModule};
    StartEngineForTests(kModules);
}

namespace
{
class AssetFilesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartAssetFilesForTests(); }
};

// Initialized before main, so the environment is registered before the tests start; gtest owns and
// deletes the object.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AssetFilesEnvironment);
} // namespace
