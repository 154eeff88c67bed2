#pragma once

// Script classes whose fields the serialization tests transfer, in the image "Tests.dll".

#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/Vectors.h"

namespace FieldTests
{
enum class IntEnum : int32_t
{
};
enum class ByteEnum : uint8_t
{
};
enum class ShortEnum : int16_t
{
};

// A serializable class and struct.
struct Inner : System::Object
{
    int32_t m_Value;
    System::String* m_Label;
};
struct Point
{
    float x;
    uint8_t flag;
};

struct AllKinds : ZanthEngine::ScriptBehaviour
{
    bool m_Bool;
    uint8_t m_Byte;
    int8_t m_SByte;
    int32_t m_Int;
    float m_Float;
    double m_Double;
    System::String* m_String;
    ZanthEngine::Vector2 m_V2;
    ZanthEngine::Vector3 m_V3;
    ZanthEngine::Vector4 m_V4;
    ZanthEngine::Rect m_Rect;
    ZanthEngine::Quaternion m_Quaternion;
    ZanthEngine::Matrix4x4 m_Matrix;
    ZanthEngine::Bounds m_Bounds;
    ZanthEngine::Color m_Color;
    ZanthEngine::Color32 m_Color32;
    ZanthEngine::LayerMask m_Mask;
    IntEnum m_IntEnum;
    ByteEnum m_ByteEnum;
    ZanthEngine::GameObject* m_Reference;
    ZanthEngine::AnimationCurve* m_Curve;
    ZanthEngine::Gradient* m_Gradient;
    ZanthEngine::RectOffset* m_Offset;
    ZanthEngine::GUIStyle* m_Style;
    Inner* m_Inner;
    Point m_Point;
    System::Array* m_Ints;
    System::Array* m_ByteArray;
    System::Array* m_Strings;
    System::Collections::Generic::List<int16_t>* m_Shorts;
    System::Array* m_Inners;
    System::Array* m_References;
    void Ctor();
};

struct FilterBase : ZanthEngine::ScriptBehaviour
{
    int32_t m_BaseValue;
};
// A serializable class holding its own type: that field is skipped.
struct Chain : System::Object
{
    int32_t m_Value;
    Chain* m_Next;
};
struct FilterTable : FilterBase
{
    int32_t m_Public, m_Private, m_PrivatePlain, m_ReadOnly, m_NotSerialized, m_Dotted;
    static int32_t s_Static;
    int64_t m_Long;
    uint32_t m_UInt;
    System::Array* m_ShortArray;
    System::Collections::Generic::List<int16_t>* m_Shorts;
    System::Object* m_Delegate;
    FilterTable* m_Self;
    Chain* m_Chain;
    ShortEnum m_ShortEnum;
};
struct PrivateVariables : ZanthEngine::ScriptBehaviour
{
    int32_t m_Hidden;
};

struct Nulls : ZanthEngine::ScriptBehaviour
{
    System::String* m_Text;
    System::Array* m_Ints;
    System::Collections::Generic::List<int32_t>* m_List;
    Inner* m_Inner;
    ZanthEngine::AnimationCurve* m_Curve;
};

struct RefHolder : System::Object
{
    ZanthEngine::GameObject* m_Target;
};
struct References : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::GameObject* m_One;
    System::Array* m_Many;
    ZanthEngine::GUIStyle* m_Style;
    RefHolder* m_Holder;
    int32_t m_Plain;
    void Ctor();
};

struct WithCallbacks : ZanthEngine::ScriptBehaviour
{
    int32_t m_Value;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

struct CycleC;
struct CycleB : System::Object
{
    int32_t m_Value;
    CycleC* m_C;
};
struct CycleC : System::Object
{
    int32_t m_Value;
    CycleB* m_B;
};
struct Cycle : ZanthEngine::ScriptBehaviour
{
    CycleB* m_B;
};

struct Fragile : ZanthEngine::ScriptBehaviour
{
    Inner* m_Broken;
    int32_t m_After;
};

struct Twins : ZanthEngine::ScriptBehaviour
{
    int32_t m_Value;
    float m_Second;
    System::String* m_Name;
};

// A dozen fields of 68 bytes (the read benchmark).
struct Dozen : ZanthEngine::ScriptBehaviour
{
    int32_t a, b, c, d, e, f;
    float g, h, i, j;
    ZanthEngine::Vector3 k;
    ZanthEngine::Color l;
};

// Plain fields in runs: one that lies in memory as in the stream, a nested struct, fields declared
// against their memory order, an array of structs, and a byte that breaks the run.
struct RunPart
{
    int32_t m_X;
    float m_Y;
};
struct Runs : ZanthEngine::ScriptBehaviour
{
    int32_t m_A;
    float m_B;
    ZanthEngine::Vector3 m_C;
    RunPart m_Part;
    int32_t m_D;
    int32_t m_F, m_E; // declared E first
    System::Array* m_Parts;
    uint8_t m_Flag;
    int32_t m_G;
    double m_H;
};

// Once per process, after the script engine started.
void RegisterFieldTestScripts();
} // namespace FieldTests
