#pragma once

#include <map>
#include <string>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialize/TransferFlags.h"

// Test-only class id, free in the class table.
inline constexpr int CLASS_TransferTestAsset = 7;

// A named asset with a field of every kind the streams know.
class TransferTestAsset : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(TransferTestAsset, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TransferTestAsset(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    int32_t m_Int = 0;
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    uint64_t m_Big = 0;
    double m_Double = 0;
    float m_Float = 0;
    EngineString m_Text;
    DynamicArray<int32_t> m_Numbers{kMemDefault};
    std::vector<EngineString> m_Words;
    std::map<int32_t, EngineString> m_Table;
    Vector3f m_Position{0, 0, 0};
    Quaternionf m_Rotation{0, 0, 0, 1};
    ColorRGBAf m_Color{0, 0, 0, 0};
    Matrix4x4f m_Matrix{};
    Gradient m_Gradient;
    AnimationCurve m_Curve;
    PPtr<Object> m_Weak;
    PPtr<NamedObject> m_Strong;
    std::vector<PPtr<Object>> m_List;
    DynamicArray<uint8_t> m_Blob{kMemDefault};
};

// Starts memory, the object system and the registry with the test class; idempotent.
void StartAssetFilesForTests();
