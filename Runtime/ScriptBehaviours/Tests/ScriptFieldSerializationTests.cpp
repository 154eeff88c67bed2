// Script fields written, read, remapped and described through the real streams.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/ScriptBehaviours/Tests/ScriptFieldTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace FieldTests;
typedef std::vector<uint8_t> ByteVector;

namespace
{
// Little-endian bytes as the tables give them.
struct Bytes
{
    // Grows in stream order. Nothing is padded unless Align is called, so each expected table has
    // to state its padding.
    ByteVector data;
    template<class T>
    Bytes& Put(T value)
    {
        // Copies the value's memory as it is, so the bytes are little-endian only on a
        // little-endian machine.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& U8(uint8_t v) { return Put(v); }
    Bytes& I32(int32_t v) { return Put(v); }
    Bytes& F(float v) { return Put(v); }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F(v);
        return *this;
    }
    // Pads with zeros to the next multiple of 4, counted from the start of data. One byte grows to
    // 4 and five grow to 8, while a length that is already a multiple stays as it is.
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // Writes the byte count, the characters and the padding. "abcde" takes 4 + 5 + 3 = 12 bytes,
    // and an empty string just the 4 bytes of its count.
    Bytes& Str(const std::string& s)
    {
        I32(int32_t(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Align();
    }
    // A reference takes 8 bytes: the instance ID in the file ID's place, then a zero path ID.
    Bytes& Ref(int32_t id) { return I32(id).I32(0); }
    // Adds no padding of its own, so bytes appended here must already be aligned for what follows.
    Bytes& Append(const ByteVector& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

// The writer keeps its data in separate blocks. This joins the first size bytes into one vector,
// so size must not exceed the length written.
ByteVector Drain(BlockMemoryCacheWriter& sink, size_t size)
{
    ByteVector bytes(size);
    MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, size);
    return bytes;
}

// Returns exactly the bytes of the script fields. With a null cache the command lists are built
// for this one transfer and not shared.
ByteVector WriteFields(System::Object* instance, ScriptAssetCache* cache = nullptr)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(sink);
    TransferScriptInstanceWrite(transfer, instance, instance->klass, cache);
    // Has to come before the length is taken, because the writer may still hold bytes that are not
    // yet part of the file length.
    transfer.CompleteWriting();
    return Drain(sink, sink.GetFileLength());
}

// Reads the bytes into the instance; the position where the read stopped.
size_t ReadFields(System::Object* instance, ByteVector bytes, ScriptAssetCache* cache = nullptr)
{
    bytes.resize(bytes.size() + 4); // the reader looks one word ahead of an empty range
    uint8_t* blocks[1] = {bytes.data()};
    // The block size is larger than all the data, so everything lies in the single block. Tests
    // that need block borders set up their own reader.
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    BinaryReadTransfer transfer;
    // The range leaves out the four bytes added above, so the returned position can be compared
    // with the size of the caller's data.
    transfer.GetCachedReader().InitRead(cacher, 0, bytes.size() - 4);
    TransferScriptInstanceRead(transfer, instance, instance->klass, cache);
    return transfer.GetCachedReader().EndReadGetPosition();
}

template<class Native, class Fill>
ByteVector NativeBytes(Fill fill)
{
    // Expected bytes for engine values come from the native type's own transfer and not from a
    // table, so they follow any change of that type's format.
    Native value;
    fill(value);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(sink);
    // These two types write through TransferWrite, the others through Transfer. The choice is made
    // at compile time, so the call a type lacks is never compiled.
    if constexpr (std::is_same_v<Native, GUIStyle> || std::is_same_v<Native, RectOffset>)
        value.TransferWrite(transfer);
    else
        value.Transfer(transfer);
    transfer.CompleteWriting();
    return Drain(sink, sink.GetFileLength());
}

// Writes one line per node: name, type, byte size and hexadecimal flags, then the version if it is
// not 1 and an array mark. A version 2 rectangle gives "m_Rect : Rectf (16) 800 v2". Children are
// indented by two spaces and visited until depth reaches maxDepth, so a maxDepth of 0 prints the
// node alone.
void DumpNode(const TypeTree& node, int depth, int maxDepth, std::string& out)
{
    char flags[32];
    snprintf(flags, sizeof(flags), " %x", node.m_MetaFlag);
    out += std::string(size_t(depth) * 2, ' ') + node.m_Name.c_str() + " : " + node.m_Type.c_str() + " (" +
           std::to_string(node.m_ByteSize) + ")" + flags + (node.m_Version != 1 ? " v" + std::to_string(node.m_Version) : "") +
           (node.m_IsArray ? " array" : "") + "\n";
    if (depth < maxDepth)
        for (const TypeTree& child : node.m_Children)
            DumpNode(child, depth + 1, maxDepth, out);
}

// The script fields' nodes under a root, to the depth given (1: the field nodes only).
std::string TypeTreeDump(System::Object* instance, int maxDepth, ScriptAssetCache* cache = nullptr)
{
    TypeTree root;
    TypeTreeGenerateTransfer transfer(root, 0, nullptr, 0);
    // The fields need an enclosing node. The root opened here is left out of the dump, and its
    // children start at depth 0, which is why maxDepth is lowered by one below.
    transfer.BeginTransfer("Base", "Script", nullptr, 0);
    TransferScriptInstanceTypeTree(transfer, instance, instance ? instance->klass : nullptr, cache);
    transfer.EndTransfer();
    std::string out;
    for (const TypeTree& child : root.m_Children)
        DumpNode(child, 0, maxDepth - 1, out);
    return out;
}

// Looks at direct children only and returns null for an unknown name. The pointer refers into the
// tree and is valid only as long as the tree is.
const TypeTree* FieldNode(const TypeTree& root, const char* name)
{
    for (const TypeTree& child : root.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

class ScriptFields : public ::testing::Test
{
protected:
    // Runs before every test, so both calls have to tolerate being repeated within one process.
    void SetUp() override
    {
        StartScriptEngineForTests();
        RegisterFieldTestScripts();
    }
    ScriptBehaviour* Make(Script::Class* klass)
    {
        GameObject& go = world.MakeObject("Holder", nullptr);
        return world.AddScript(go, klass);
    }
    // The cast is unchecked: T must be the class that the behaviour was made with.
    template<class T>
    T* Instance(ScriptBehaviour* behaviour)
    {
        return reinterpret_cast<T*>(behaviour->GetInstance());
    }
    ScriptWorld world;
};

System::String* FieldTestString(const char* text)
{
    return Script::NewString(text);
}

// For reference types E is a pointer, so the pointer is stripped to find the element class. Value
// types such as int32_t are used as they are and stored directly in the array.
template<class E>
System::Array* ArrayOf(std::initializer_list<E> values)
{
    System::Array* array = Script::NewArray(Script::ClassOf<std::remove_pointer_t<E>>(), int(values.size()));
    int i = 0;
    for (const E& value : values)
        array->Elements<E>()[i++] = value;
    return array;
}
} // namespace

// ----- the golden class ---------------------------------------------------------------------------------

TEST_F(ScriptFields, EveryFieldKindIsWrittenAsTheTablesGiveAndReadsBackTheSame)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<AllKinds>());
    AllKinds* a = Instance<AllKinds>(behaviour);
    GameObject& target = world.MakeObject("Target", nullptr);
    System::Object* targetWrapper = ObjectToScriptingObject(&target);
    // Nearly every field gets a value of its own, so two fields swapped or shifted in the stream
    // would show up as a difference.
    a->m_Bool = true;
    a->m_Byte = 200;
    a->m_SByte = -3;
    a->m_Int = -7;
    a->m_Float = 1.5f;
    a->m_Double = 2.25;
    a->m_String = FieldTestString("abcde");
    a->m_V2 = {1, 2};
    a->m_V3 = {3, 4, 5};
    a->m_V4 = {6, 7, 8, 9};
    a->m_Rect = ZanthEngine::Rect(10, 11, 12, 13);
    a->m_Quaternion = {0, 0, 0, 1};
    // Only two mirrored cells differ from zero. With 5 at row 0, column 1 and 6 at row 1, column
    // 0, a transposed write would exchange them.
    std::memset(&a->m_Matrix, 0, sizeof(a->m_Matrix));
    a->m_Matrix.m01 = 5; // row 0, column 1
    a->m_Matrix.m10 = 6;
    a->m_Bounds.m_Center = {1, 2, 3};
    a->m_Bounds.m_Extents = {4, 5, 6};
    a->m_Color = ZanthEngine::Color(0.25f, 0.5f, 0.75f, 1);
    a->m_Color32 = ZanthEngine::Color32(1, 2, 3, 4);
    a->m_Mask.m_Mask = 0x30;
    a->m_IntEnum = IntEnum(9);
    a->m_ByteEnum = ByteEnum(4);
    a->m_Reference = reinterpret_cast<ZanthEngine::GameObject*>(targetWrapper);
    // The engine value objects already exist with a native value behind them, so the test changes
    // that value in place.
    a->m_Offset->m_Ptr->left = 1;
    a->m_Offset->m_Ptr->bottom = 4;
    a->m_Style->m_Ptr->name = "Box";
    a->m_Style->m_Ptr->fontSize = 12;
    a->m_Inner = Script::New<Inner>();
    a->m_Inner->m_Value = 77;
    a->m_Point = {2.5f, 1};
    a->m_Ints = ArrayOf<int32_t>({1, 2, 3});
    a->m_ByteArray = ArrayOf<uint8_t>({1, 2, 3, 4, 5});
    a->m_Strings = ArrayOf<System::String*>({FieldTestString("x"), nullptr});
    a->m_Shorts->Add(-1);
    a->m_Shorts->Add(2);
    // Null elements are used on purpose: the class array must write a default object for its null,
    // and the reference array a null reference.
    a->m_Inners = ArrayOf<Inner*>({nullptr});
    a->m_References = ArrayOf<ZanthEngine::GameObject*>({nullptr});
    int targetID = target.GetInstanceID();

    Bytes expected;
    // Each one-byte field takes 4 bytes because padding follows it. The double follows the float
    // directly, without being moved to a multiple of 8.
    expected.U8(1).Align().U8(200).Align().Put(int8_t(-3)).Align().I32(-7).F(1.5f).Put(2.25).Str("abcde");
    expected.Floats({1, 2}).Floats({3, 4, 5}).Floats({6, 7, 8, 9}).Floats({10, 11, 12, 13}).Floats({0, 0, 0, 1});
    expected.Floats({0, 5, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // row by row
    // The bounds are written as center then extents, the float color as four floats, and the
    // 32-bit color as four single bytes that need no padding.
    expected.Floats({1, 2, 3, 4, 5, 6}).Floats({0.25f, 0.5f, 0.75f, 1}).U8(1).U8(2).U8(3).U8(4).I32(0x30);
    expected.I32(9).U8(4).Align().Ref(targetID);
    expected.Append(NativeBytes<AnimationCurve>([](AnimationCurve&) {}));
    expected.Append(NativeBytes<Gradient>([](Gradient&) {}));
    // RectOffset is written with left first and bottom last; the two sides between them were not
    // set and stay 0.
    expected.I32(1).I32(0).I32(0).I32(4);
    expected.Append(NativeBytes<GUIStyle>([](GUIStyle& s) { s.name = "Box"; s.fontSize = 12; }));
    expected.I32(77).Str("");               // Inner {m_Value, m_Label}
    expected.F(2.5f).U8(1).Align();         // Point {x, flag}
    expected.I32(3).I32(1).I32(2).I32(3);   // int[]
    expected.I32(5).U8(1).U8(2).U8(3).U8(4).U8(5).Align();
    expected.I32(2).Str("x").Str("");       // string[] with a null
    // Two 16-bit values fill exactly 4 bytes, so Align adds nothing here. An odd count would need
    // two bytes of padding.
    expected.I32(2).Put(int16_t(-1)).Put(int16_t(2)).Align();
    expected.I32(1).I32(0).Str("");         // Inner[] with a null element
    expected.I32(1).Ref(0);                 // GameObject[] with null

    // Compared as raw bytes, so order, padding and counts must all match, not only the values.
    ByteVector written = WriteFields(a, behaviour->GetCache());
    EXPECT_EQ(expected.data, written);
    // The null element of the class array now holds a default instance.
    ASSERT_NE(nullptr, a->m_Inners->Elements<Inner*>()[0]);

    ScriptBehaviour* copy = Make(Script::ClassOf<AllKinds>());
    AllKinds* b = Instance<AllKinds>(copy);
    // The read must end exactly where the data does; a field that took too much or too little
    // would move this position.
    EXPECT_EQ(written.size(), ReadFields(b, written, copy->GetCache()));
    // Writing the copy again compares all fields at once. The checks that follow look at single
    // values, so that a write and a read that are wrong in the same way do not go unseen.
    EXPECT_EQ(written, WriteFields(b, copy->GetCache()));
    EXPECT_EQ(targetWrapper, reinterpret_cast<System::Object*>(b->m_Reference));
    EXPECT_EQ(5.0f, b->m_Matrix.m01);
    EXPECT_EQ("Box", b->m_Style->m_Ptr->name);
    // The null string was written as an empty one, so it comes back as an empty string and no
    // longer as null.
    EXPECT_EQ(std::string(""), ScriptingStringToUTF8(b->m_Strings->Elements<System::String*>()[1]).c_str());
    EXPECT_EQ(2, b->m_Shorts->get_Count());
}

TEST_F(ScriptFields, TheTypeTreeOfEveryFieldKindIsTheStoredFormat)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<AllKinds>());
    // Sizes are unpadded sums of the members: Point has 4 + 1 = 5, a reference 4 + 4 = 8 and the
    // bounds 12 + 12 = 24. A size of -1 marks a node whose length depends on its content, and an
    // object that contains such a node is -1 itself.
    const char* expected =
        "m_Bool : UInt8 (1) 4900\n"
        "m_Byte : UInt8 (1) 4800\n"
        "m_SByte : SInt8 (1) 4800\n"
        "m_Int : int (4) 800\n"
        "m_Float : float (4) 800\n"
        "m_Double : double (8) 800\n"
        "m_String : string (-1) 8800\n"
        "  Array : Array (-1) 4801 array\n"
        "m_V2 : Vector2f (8) 200800\n"
        "m_V3 : Vector3f (12) 200800\n"
        "m_V4 : Vector4f (16) 200800\n"
        "m_Rect : Rectf (16) 800 v2\n"
        "m_Quaternion : Quaternionf (16) 200800\n"
        "m_Matrix : Matrix4x4f (64) 800\n"
        "m_Bounds : AABB (24) 800\n"
        "  m_Center : Vector3f (12) 200800\n"
        "  m_Extent : Vector3f (12) 200800\n"
        "m_Color : ColorRGBA (16) 200800\n"
        "m_Color32 : ColorRGBA (4) 800 v2\n"
        "  rgba : unsigned int (4) 801\n"
        "m_Mask : BitField (4) 800 v2\n"
        "  m_Bits : unsigned int (4) 400801\n"
        "m_IntEnum : int (4) 800\n"
        "m_ByteEnum : UInt8 (1) 4800\n"
        "m_Reference : PPtr<$GameObject> (8) 800\n"
        "  m_FileID : int (4) 800\n"
        "  m_PathID : int (4) 800\n"
        "m_Curve : AnimationCurve (-1) 800 v2\n"
        "  m_Curve : vector (-1) 801\n"
        "  m_PreInfinity : int (4) 801\n"
        "  m_PostInfinity : int (4) 801\n"
        "m_Gradient : GradientNEW (66) 8800\n"
        "m_Offset : RectOffset (16) 800\n"
        "m_Style : GUIStyle (-1) 8800\n"
        "m_Inner : Inner (-1) 8800\n"
        "  m_Value : int (4) 800\n"
        "  m_Label : string (-1) 8800\n"
        "m_Point : Point (5) 8800\n"
        "  x : float (4) 800\n"
        "  flag : UInt8 (1) 4800\n"
        "m_Ints : vector (-1) 800\n"
        "  Array : Array (-1) 800 array\n"
        "m_ByteArray : vector (-1) c800\n"
        "  Array : Array (-1) 4800 array\n"
        "m_Strings : vector (-1) 8800\n"
        "  Array : Array (-1) 8800 array\n"
        "m_Shorts : vector (-1) 4800\n"
        "  Array : Array (-1) 800 array\n"
        "m_Inners : Inner (-1) 8800\n"
        "  Array : Array (-1) 8800 array\n"
        "m_References : vector (-1) 800\n"
        "  Array : Array (-1) 800 array\n";
    // The children of these fields are listed; the others' are checked below or by their own types.
    static const char* const kListed[] = {"m_String", "m_Bounds", "m_Color32", "m_Mask", "m_Reference", "m_Curve",
                                          "m_Inner", "m_Point", "m_Ints", "m_ByteArray", "m_Strings", "m_Shorts",
                                          "m_Inners", "m_References"};
    TypeTree tree;
    {
        TypeTreeGenerateTransfer generate(tree, 0, nullptr, 0);
        generate.BeginTransfer("Base", "Script", nullptr, 0);
        TransferScriptInstanceTypeTree(generate, behaviour->GetInstance(), Script::ClassOf<AllKinds>(), behaviour->GetCache());
        generate.EndTransfer();
    }
    std::string filtered;
    for (const TypeTree& field : tree.m_Children)
    {
        // Listed fields are dumped with their direct children, the rest as a single line. Adding a
        // name to kListed therefore also means adding its child lines to the expected text.
        bool listed = false;
        for (const char* name : kListed)
            listed = listed || field.m_Name == name;
        DumpNode(field, 0, listed ? 1 : 0, filtered);
    }
    EXPECT_EQ(expected, filtered);

    // Generates a second, fresh tree and looks three levels below selected fields, which reaches
    // the size and data nodes inside arrays.
    TypeTree root;
    TypeTreeGenerateTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Script", nullptr, 0);
    TransferScriptInstanceTypeTree(transfer, behaviour->GetInstance(), Script::ClassOf<AllKinds>(), behaviour->GetCache());
    transfer.EndTransfer();
    std::string details;
    for (const char* name : {"m_String", "m_Matrix", "m_ByteArray", "m_Inners", "m_References", "m_Offset"})
        DumpNode(*FieldNode(root, name), 0, 3, details);
    const TypeTree* style = FieldNode(root, "m_Style");
    ASSERT_NE(nullptr, style);
    std::string styleNames;
    for (const TypeTree& child : style->m_Children)
        styleNames += std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + " ";
    // Names and types in stream order. The eight states and the font listed here are also the
    // style's nine references that the remapping test counts.
    EXPECT_EQ("m_Name:string m_Normal:GUIStyleState m_Hover:GUIStyleState m_Active:GUIStyleState "
              "m_Focused:GUIStyleState m_OnNormal:GUIStyleState m_OnHover:GUIStyleState m_OnActive:GUIStyleState "
              "m_OnFocused:GUIStyleState m_Border:RectOffset m_Margin:RectOffset m_Padding:RectOffset "
              "m_Overflow:RectOffset m_Font:PPtr<Font> m_FontSize:int m_FontStyle:int m_Alignment:int m_WordWrap:bool "
              "m_RichText:bool m_TextClipping:int m_ImagePosition:int m_ContentOffset:Vector2f m_FixedWidth:float "
              "m_FixedHeight:float m_StretchWidth:bool m_StretchHeight:bool ",
              styleNames);
    EXPECT_NE(std::string::npos, details.find("m_String : string (-1) 8800\n  Array : Array (-1) 4801 array\n"
                                              "    size : int (4) 801\n    data : char (1) 801\n"));
    EXPECT_NE(std::string::npos, details.find("m_Matrix : Matrix4x4f (64) 800\n  e00 : float (4) 800\n"
                                              "  e01 : float (4) 800\n"));
    // A class array's field node carries the class name, while its element node is called "Generic
    // Script".
    EXPECT_NE(std::string::npos, details.find("m_Inners : Inner (-1) 8800\n  Array : Array (-1) 8800 array\n"
                                              "    size : int (4) 800\n    data : Generic Script (-1) 8800\n"));
    EXPECT_NE(std::string::npos, details.find("    data : PPtr<$GameObject> (8) 800\n"));
    EXPECT_NE(std::string::npos, details.find("m_ByteArray : vector (-1) c800\n  Array : Array (-1) 4800 array\n"
                                              "    size : int (4) 800\n    data : UInt8 (1) 800\n"));
    EXPECT_NE(std::string::npos, details.find("m_Offset : RectOffset (16) 800\n  m_Left : int (4) 800\n"));
}

// ----- the field rules -------------------------------------------------------------------------------

TEST_F(ScriptFields, TheFieldRulesPickTheSerializedFields)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<FilterTable>());
    std::string names;
    TypeTree root;
    TypeTreeGenerateTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Script", nullptr, 0);
    {
        // The capture covers only the generation, where the command lists are built on first use
        // of this class's cache.
        LogCapture log;
        TransferScriptInstanceTypeTree(transfer, behaviour->GetInstance(), Script::ClassOf<FilterTable>(),
                                       behaviour->GetCache());
        // Once by each of the four lists built together.
        EXPECT_EQ(4u, log.CountContaining("Unsupported enum type 'FieldTests.ShortEnum' used for field 'm_ShortEnum' in "
                                          "class 'FilterTable'"));
    }
    transfer.EndTransfer();
    // Collects the names in tree order, so the comparison checks both which fields are chosen and
    // the order in which they are stored.
    for (const TypeTree& child : root.m_Children)
        names += std::string(child.m_Name.c_str()) + " ";
    // Base class fields first; the skipped ones: private without the attribute, readonly, static,
    // not-serialized, a '.' name, long, uint, short[], a delegate, the class's own type, a short enum.
    EXPECT_EQ("m_BaseValue m_Public m_Private m_Shorts m_Self m_Chain ", names);
    EXPECT_EQ(1u, FieldNode(root, "m_Chain")->m_Children.size());

    ScriptBehaviour* privates = Make(Script::ClassOf<PrivateVariables>());
    EXPECT_EQ("m_Hidden : int (4) 800\n", TypeTreeDump(privates->GetInstance(), 1, privates->GetCache()));
}

// ----- null rules ---------------------------------------------------------------------------------------

TEST_F(ScriptFields, NullFieldsFollowTheNullRules)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Nulls>());
    Nulls* n = Instance<Nulls>(behaviour);
    ByteVector written = WriteFields(n, behaviour->GetCache());
    // string "", empty int[], empty List<int>, a default Inner, a default curve (no keys, clamp modes).
    Bytes expected;
    // In field order: text, array, list, the Inner's number and label, then the curve's key count
    // and its two modes. That is eight words or 32 bytes, although every field was null.
    expected.Str("").I32(0).I32(0).I32(0).Str("").I32(0).I32(2).I32(2);
    EXPECT_EQ(expected.data, written);
    EXPECT_EQ(nullptr, n->m_Ints);   // written as empty, stays null
    EXPECT_EQ(nullptr, n->m_List);
    EXPECT_NE(nullptr, n->m_Inner);  // a null class field gets a default instance
    EXPECT_EQ(nullptr, n->m_Curve);  // written from a temporary

    ScriptBehaviour* other = Make(Script::ClassOf<Nulls>());
    Nulls* m = Instance<Nulls>(other);
    // Reading does not bring the nulls back. The stream holds only empty values, so the other
    // instance receives empty objects.
    ReadFields(m, written, other->GetCache());
    ASSERT_NE(nullptr, m->m_Text);
    EXPECT_EQ(0, m->m_Text->get_Length());
    ASSERT_NE(nullptr, m->m_Ints);
    EXPECT_EQ(0, int(m->m_Ints->get_Length()));
    ASSERT_NE(nullptr, m->m_List);
    EXPECT_EQ(0, m->m_List->get_Count());
    ASSERT_NE(nullptr, m->m_Curve);
    EXPECT_EQ(0, m->m_Curve->m_Ptr->GetKeyCount());
}

TEST_F(ScriptFields, ArraysKeepTheirObjectWhenTheCountMatchesAndListsKeepTheirItems)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Nulls>());
    Nulls* n = Instance<Nulls>(behaviour);
    // Has the same length as the first data read below, which is the condition for keeping the
    // array object.
    System::Array* same = ArrayOf<int32_t>({0, 0, 0});
    n->m_Ints = same;
    n->m_List = Script::New<System::Collections::Generic::List<int32_t>>();
    n->m_List->Ctor(8);
    for (int i = 0; i < 8; ++i)
        n->m_List->Add(100 + i);
    // Lowers the count without touching the storage, so slots 3 to 7 still hold 103 to 107. The
    // test uses them to see whether reading overwrites more than the count.
    n->m_List->_size = 3;
    System::Array* items = n->m_List->_items;
    Bytes data;
    data.I32(3).U8('s').U8(0).U8('t').Align(); // cut at the zero byte
    // The array gets 7, 8, 9 and the list 1, 2, 3, each with a matching count of 3. The rest is a
    // default Inner and an empty curve, which keeps the stream complete.
    data.I32(3).I32(7).I32(8).I32(9).I32(3).I32(1).I32(2).I32(3).I32(0).Str("").I32(0).I32(2).I32(2);
    ReadFields(n, data.data, behaviour->GetCache());
    EXPECT_EQ(same, n->m_Ints);
    EXPECT_EQ(9, n->m_Ints->Elements<int32_t>()[2]);
    EXPECT_EQ(items, n->m_List->_items);
    EXPECT_EQ(3, n->m_List->get_Count());
    EXPECT_EQ(103, items->Elements<int32_t>()[3]); // slots past the count keep their values
    EXPECT_EQ(1, n->m_Text->get_Length());
    Bytes longer;
    // Five elements do not fit the array of three, so a new array must replace it.
    longer.Str("").I32(5).I32(1).I32(2).I32(3).I32(4).I32(5).I32(0).I32(0).Str("").I32(0).I32(2).I32(2);
    ReadFields(n, longer.data, behaviour->GetCache());
    EXPECT_NE(same, n->m_Ints);
    EXPECT_EQ(5, int(n->m_Ints->get_Length()));
}

// ----- references ------------------------------------------------------------------------------------

namespace
{
// Records every reference the remapper asks about and sends each non-null ID to one target. ID 0
// stays 0, so null references remain null even when results are written back.
class ShiftFunctor : public GenerateIDFunctor
{
public:
    explicit ShiftFunctor(InstanceID to) : m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags flags) override
    {
        seen.push_back({id, flags});
        return id == 0 ? 0 : m_To;
    }
    // Kept in visiting order, so its length tells how many references were found and its first
    // entry belongs to the first field.
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;

private:
    InstanceID m_To;
};
} // namespace

TEST_F(ScriptFields, RemappingVisitsEveryReferenceAndWritesBackOnlyWhenAsked)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<References>());
    References* r = Instance<References>(behaviour);
    GameObject& first = world.MakeObject("First", nullptr);
    GameObject& second = world.MakeObject("Second", nullptr);
    auto* firstWrapper = reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&first));
    r->m_One = firstWrapper;
    r->m_Many = ArrayOf<ZanthEngine::GameObject*>({firstWrapper, nullptr});
    // The native style stores plain instance IDs instead of wrappers. One state's background and
    // the font are set; the other seven backgrounds are visited as ID 0.
    r->m_Style->m_Ptr->states[2].background = first.GetInstanceID();
    r->m_Style->m_Ptr->font = first.GetInstanceID();
    r->m_Holder = Script::New<RefHolder>();
    r->m_Holder->m_Target = firstWrapper;

    // The pass without write-back has to come first, since it expects the original references and
    // the second pass replaces them.
    for (bool writeBack : {false, true})
    {
        ShiftFunctor functor(second.GetInstanceID());
        // Both passes call the functor for every reference. The flag decides only whether its
        // answer is stored.
        PPtrRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        TransferScriptInstanceRemapPPtrs(remap, r, Script::ClassOf<References>(), behaviour->GetCache());
        // One, the array's two, the style's nine, the nested holder's one.
        ASSERT_EQ(13u, functor.seen.size());
        EXPECT_EQ(first.GetInstanceID(), functor.seen[0].first);
        EXPECT_EQ(0x800u, functor.seen[0].second);
        ZanthEngine::GameObject* expected = writeBack ? reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&second))
                                                      : firstWrapper;
        EXPECT_EQ(expected, r->m_One);
        EXPECT_EQ(expected, r->m_Many->Elements<ZanthEngine::GameObject*>()[0]);
        EXPECT_EQ(expected, r->m_Holder->m_Target);
        EXPECT_EQ(writeBack ? second.GetInstanceID() : first.GetInstanceID(), r->m_Style->m_Ptr->font);
    }
    // A reference whose object is gone becomes null even without write-back.
    r->m_One = reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(&first));
    DestroyObjectImmediate(&first);
    // Answers 0 for every ID, but without write-back that answer is not stored. The null checked
    // below therefore comes from the destroyed object.
    ShiftFunctor keep(0);
    PPtrRemapTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&keep);
    TransferScriptInstanceRemapPPtrs(remap, r, Script::ClassOf<References>(), behaviour->GetCache());
    EXPECT_EQ(nullptr, r->m_One);
}

TEST_F(ScriptFields, AReferenceOfAnotherClassReadsAsNull)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<References>());
    References* r = Instance<References>(behaviour);
    Bytes data;
    data.Ref(behaviour->GetInstanceID()); // a script behaviour where a GameObject is expected
    // A complete stream is written first and only its first 8 bytes, the reference in m_One, are
    // replaced, so all later fields stay in place. The ID belongs to a living object, so only its
    // class can be the reason for null.
    ByteVector bytes = WriteFields(r, behaviour->GetCache());
    std::memcpy(bytes.data(), data.data.data(), 8);
    ReadFields(r, bytes, behaviour->GetCache());
    EXPECT_EQ(nullptr, r->m_One);
}

// ----- callbacks and depth ------------------------------------------------------------------------------

TEST_F(ScriptFields, SerializationCallbacksRunInTheirOrder)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<WithCallbacks>());
    WithCallbacks* w = Instance<WithCallbacks>(behaviour);
    w->m_Value = 5;
    // Removes entries from creating the behaviour, so the list starts with the write.
    ScriptLog().clear();
    ByteVector bytes = WriteFields(w, behaviour->GetCache());
    ReadFields(w, bytes, behaviour->GetCache());
    TypeTreeDump(w, 1, behaviour->GetCache());
    ShiftFunctor functor(0);
    for (bool writeBack : {false, true})
    {
        PPtrRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        TransferScriptInstanceRemapPPtrs(remap, w, Script::ClassOf<WithCallbacks>(), behaviour->GetCache());
    }
    // The write and the read account for the first two entries. The type tree and the two remaps
    // together add only three more, so not every transfer runs both callbacks.
    std::vector<std::string> expected = {"before value=5", "after value=5", "before value=5", "before value=5",
                                         "after value=5"};
    EXPECT_EQ(expected, ScriptLog());
}

TEST_F(ScriptFields, ASelfReferencingCompositionStopsAtTheDepthLimitWithOneMessage)
{
    // Opened before the behaviour is made, so the message is counted no matter when the lists are
    // first built. The read reuses the write's cached lists and adds no second message.
    LogCapture log;
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Cycle>());
    ByteVector bytes = WriteFields(behaviour->GetInstance(), behaviour->GetCache());
    ReadFields(behaviour->GetInstance(), bytes, behaviour->GetCache());
    EXPECT_EQ(1u, log.CountContaining("Serialization depth limit exceeded at 'FieldTests::CycleC'. There may be an object "
                                      "composition cycle in one or more of your serialized classes."));
    // B at depths 1, 3, 5, 7 and C at 2, 4, 6, 8: each level writes its int, C at depth 8 drops its B field.
    EXPECT_EQ(8u * 4u, bytes.size());
    // Without a cache the lists are built per transfer: the message comes again.
    WriteFields(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(2u, log.CountContaining("Serialization depth limit exceeded"));
}

// ----- damaged data -----------------------------------------------------------------------------------

TEST_F(ScriptFields, DamagedCountsAreRefusedAndTheFieldKeepsItsValue)
{
    struct Case
    {
        const char* what;
        int32_t count;
    };
    for (Case c : {Case{"negative", -1}, Case{"beyond the data", 1000}, Case{"huge", 0x7fffffff}})
    {
        SCOPED_TRACE(c.what);
        ScriptBehaviour* behaviour = Make(Script::ClassOf<Nulls>());
        Nulls* n = Instance<Nulls>(behaviour);
        // Holds one element, so a count that was wrongly accepted would replace the array or
        // change its content.
        System::Array* kept = ArrayOf<int32_t>({4});
        n->m_Ints = kept;
        System::String* text = FieldTestString("kept");
        n->m_Text = text;
        LogCapture log;
        Bytes data;
        // The first word is the text's count and the second the array's, so both fields meet the
        // bad value. Only 12 bytes exist, which makes 1000 too large as well.
        data.I32(c.count).I32(c.count).I32(1);
        ReadFields(n, data.data, behaviour->GetCache());
        EXPECT_EQ(text, n->m_Text);
        EXPECT_EQ(kept, n->m_Ints);
        EXPECT_GE(log.CountContaining("damaged element count"), 1u);
    }
    // An array of classes, strings and engine values take the same check.
    ScriptBehaviour* behaviour = Make(Script::ClassOf<AllKinds>());
    ByteVector bytes = WriteFields(behaviour->GetInstance(), behaviour->GetCache());
    // Puts the huge number over each word in turn. Some words are counts, others plain values or
    // IDs, and no result is compared: the loop passes when every read returns. The instance is
    // reused, so later rounds start from whatever earlier ones left in it.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        ByteVector damaged = bytes;
        // Times four bytes per element this is 2 to the power of 32, which wraps to 0 in 32 bits.
        // A check on such a product would let it through.
        int32_t huge = 0x40000000;
        std::memcpy(&damaged[at], &huge, 4);
        LogCapture quiet;
        ReadFields(behaviour->GetInstance(), damaged, behaviour->GetCache());
    }
}

TEST_F(ScriptFields, ANestedObjectThatCannotBeCreatedSkipsItsBytes)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Fragile>());
    Fragile* f = Instance<Fragile>(behaviour);
    f->m_After = 3;
    ByteVector bytes = WriteFields(f, behaviour->GetCache()); // builds the lists while the class can be made
    f->m_Broken = nullptr;
    // The flag sits on the class shared by the whole process, so it must be cleared again before
    // other tests create an Inner.
    Script::ClassOf<Inner>()->flags |= Script::kClassAbstract; // creating it now raises
    LogCapture log;
    ByteVector again = WriteFields(f, behaviour->GetCache());
    Bytes data;
    // The first 12 bytes belong to the Inner: its number, then "lost" with its count. They have to
    // be consumed although there is no object to take them, or m_After would read 11 instead of
    // 42.
    data.I32(11).Str("lost").I32(42);
    ReadFields(f, data.data, behaviour->GetCache());
    // Restored before the checks, so the class is usable again whatever they find.
    Script::ClassOf<Inner>()->flags &= ~uint32_t(Script::kClassAbstract);
    EXPECT_EQ(bytes, again); // defaults written in place of the missing object
    EXPECT_EQ(nullptr, f->m_Broken);
    EXPECT_EQ(42, f->m_After); // the stream stayed in step
    EXPECT_GE(log.CountContaining("could not be created"), 1u);
}

TEST_F(ScriptFields, EngineValueObjectsWithoutANativeValueReadAsDefaults)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<AllKinds>());
    AllKinds* a = Instance<AllKinds>(behaviour);
    ByteVector normal = WriteFields(a, behaviour->GetCache());
    // Their m_Ptr is null now.
    a->m_Curve->Cleanup();
    a->m_Gradient->Cleanup();
    a->m_Offset->Cleanup();
    a->m_Style->Cleanup();
    // With no native value present, the writer must produce the same bytes as for an untouched
    // default value, which keeps the stream's layout independent of the missing value.
    EXPECT_EQ(normal, WriteFields(a, behaviour->GetCache()));
    ReadFields(a, normal, behaviour->GetCache()); // nowhere to copy into: no crash
    EXPECT_EQ(nullptr, a->m_Offset->m_Ptr);
}

// Plain fields are read in runs; the result must be the field-by-field one in every case.
TEST_F(ScriptFields, PlainFieldsReadTheSameInRunsAcrossBlocksAndFromShortData)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Runs>());
    Runs* r = Instance<Runs>(behaviour);
    r->m_A = 1;
    r->m_B = 2;
    r->m_C = {3, 4, 5};
    r->m_Part = {6, 7};
    r->m_D = 8;
    r->m_E = 9;
    r->m_F = 10;
    r->m_Parts = ArrayOf<RunPart>({{11, 12}, {13, 14}});
    r->m_Flag = 15;
    r->m_G = 16;
    r->m_H = 17;
    Bytes expected;
    // These fields occupy bytes 0 to 40 without a gap: two words, a vector up to 20, the nested
    // pair up to 28 and three more words. The part array, which needs a count and storage of its
    // own, ends that stretch.
    expected.I32(1).F(2).Floats({3, 4, 5}).I32(6).F(7).I32(8).I32(9).I32(10);
    expected.I32(2).I32(11).F(12).I32(13).F(14).U8(15).Align().I32(16).Put(17.0);
    ByteVector bytes = WriteFields(r, behaviour->GetCache());
    ASSERT_EQ(expected.data, bytes);

    // A threshold such as 20 for m_C.z is the offset just past the value: 4 + 4 + 12. A value that
    // is only partly inside the data counts as absent and must read as zero.
    auto check = [](Runs* read, size_t validBytes) {
        // Every field whose bytes lie inside the data has its value; the others read as zero.
        EXPECT_EQ(validBytes >= 4 ? 1 : 0, read->m_A);
        EXPECT_EQ(validBytes >= 8 ? 2.f : 0.f, read->m_B);
        EXPECT_EQ(validBytes >= 20 ? 5.f : 0.f, read->m_C.z);
        EXPECT_EQ(validBytes >= 28 ? 7.f : 0.f, read->m_Part.m_Y);
        EXPECT_EQ(validBytes >= 32 ? 8 : 0, read->m_D);
        EXPECT_EQ(validBytes >= 36 ? 9 : 0, read->m_E);
        EXPECT_EQ(validBytes >= 40 ? 10 : 0, read->m_F);
        EXPECT_EQ(validBytes >= 64 ? 16 : 0, read->m_G);
        EXPECT_EQ(validBytes >= 72 ? 17.0 : 0.0, read->m_H);
    };
    // The data in blocks of 8 bytes: runs cross block ends.
    {
        ScriptBehaviour* other = Make(Script::ClassOf<Runs>());
        Runs* read = Instance<Runs>(other);
        // The padding keeps the last block pointer backed by memory, as 76 bytes do not divide
        // evenly by 8. The read range below still ends at the real size.
        ByteVector padded = bytes;
        padded.resize(bytes.size() + 8);
        std::vector<uint8_t*> blocks;
        for (size_t at = 0; at < padded.size(); at += 8)
            blocks.push_back(padded.data() + at);
        // With blocks of 8 bytes the vector at offsets 8 to 20 already crosses a border at 16, so
        // a run cannot be copied in one piece.
        MemoryCacherReadBlocks cacher(blocks.data(), padded.size(), 8);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().InitRead(cacher, 0, bytes.size());
        TransferScriptInstanceRead(transfer, read, read->klass, other->GetCache());
        EXPECT_EQ(bytes.size(), transfer.GetCachedReader().EndReadGetPosition());
        check(read, bytes.size());
        // An assertion that stops the test, because the next check indexes the second element.
        ASSERT_EQ(2, read->m_Parts->get_Length());
        EXPECT_EQ(13, read->m_Parts->At<RunPart>(1).m_X);
        EXPECT_EQ(15, read->m_Flag);
    }
    // Data that ends inside a run: the fields before the end keep what the stream gave.
    for (size_t cut : {size_t(6), size_t(8), size_t(12), size_t(36), size_t(68)})
    {
        SCOPED_TRACE(cut);
        ScriptBehaviour* other = Make(Script::ClassOf<Runs>());
        Runs* read = Instance<Runs>(other);
        LogCapture log;
        ReadFields(read, ByteVector(bytes.begin(), bytes.begin() + long(cut)), other->GetCache());
        check(read, cut);
        // One message per read, however many fields lie behind the end of the data.
        EXPECT_EQ(1u, log.CountContaining("corrupted"));
    }
}

// A class of plain values only is one run read with one copy: whole, across block ends and from short
// data it reads as field by field.
TEST_F(ScriptFields, AClassOfPlainValuesReadsAsOneRun)
{
    ScriptBehaviour* behaviour = Make(Script::ClassOf<Dozen>());
    Dozen* d = Instance<Dozen>(behaviour);
    d->a = 1;
    d->f = 6;
    d->j = 10.5f;
    d->k = {11, 12, 13};
    d->l = {0.25f, 0.5f, 0.75f, 1};
    ByteVector bytes = WriteFields(d, behaviour->GetCache());
    // Ten four-byte fields, a vector of 12 and a color of 16 bytes make 68, without any padding.
    ASSERT_EQ(68u, bytes.size());
    auto check = [&](Dozen* read, size_t validBytes) {
        EXPECT_EQ(validBytes >= 4 ? 1 : 0, read->a);
        EXPECT_EQ(validBytes >= 24 ? 6 : 0, read->f);
        EXPECT_EQ(validBytes >= 40 ? 10.5f : 0.f, read->j);
        EXPECT_EQ(validBytes >= 52 ? 13.f : 0.f, read->k.z);
        EXPECT_EQ(validBytes >= 68 ? 1.f : 0.f, read->l.a);
    };
    // 68 puts all real data into the first block, so the run can be copied whole. 8 forces the
    // same read across block borders, and both must give the same values.
    for (size_t blockSize : {size_t(68), size_t(8)})
    {
        SCOPED_TRACE(blockSize);
        Dozen* read = Instance<Dozen>(Make(Script::ClassOf<Dozen>()));
        ByteVector padded = bytes;
        padded.resize(bytes.size() + 8);
        std::vector<uint8_t*> blocks;
        for (size_t at = 0; at < padded.size(); at += blockSize)
            blocks.push_back(padded.data() + at);
        MemoryCacherReadBlocks cacher(blocks.data(), padded.size(), blockSize);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().InitRead(cacher, 0, bytes.size());
        // The cache belongs to the first behaviour but serves here for another instance, which
        // works because both are of the same class.
        TransferScriptInstanceRead(transfer, read, read->klass, behaviour->GetCache());
        EXPECT_EQ(bytes.size(), transfer.GetCachedReader().EndReadGetPosition());
        check(read, bytes.size());
    }
    // 2 ends inside the first field, so everything reads as zero. 24 ends right behind f. 50 ends
    // inside k.z, which lies at 48 to 52 and must therefore be zero.
    for (size_t cut : {size_t(2), size_t(24), size_t(50)})
    {
        SCOPED_TRACE(cut);
        Dozen* read = Instance<Dozen>(Make(Script::ClassOf<Dozen>()));
        LogCapture log;
        ReadFields(read, ByteVector(bytes.begin(), bytes.begin() + long(cut)), behaviour->GetCache());
        check(read, cut);
        EXPECT_EQ(1u, log.CountContaining("corrupted"));
    }
}

// ----- threads -----------------------------------------------------------------------------------------

TEST_F(ScriptFields, TwoThreadsBuildingTheFirstCacheGetIdenticalResults)
{
    ScriptBehaviour* first = Make(Script::ClassOf<Twins>());
    ScriptBehaviour* second = Make(Script::ClassOf<Twins>());
    Instance<Twins>(first)->m_Value = 1;
    Instance<Twins>(second)->m_Value = 1;
    // The threads can only compete if both behaviours share one cache. Nothing has been written
    // yet, so its lists for writing are still to be built.
    ASSERT_EQ(first->GetCache(), second->GetCache());
    // Each thread fills a vector of its own, and both are read only after the joins, so the cache
    // is what the two threads share.
    ByteVector a, b;
    std::thread one([&] { a = WriteFields(first->GetInstance(), first->GetCache()); });
    std::thread two([&] { b = WriteFields(second->GetInstance(), second->GetCache()); });
    one.join();
    two.join();
    EXPECT_EQ(a, b);
    // Without a cache the lists are built afresh, which gives a reference result that the
    // competing threads could not have influenced.
    EXPECT_EQ(WriteFields(first->GetInstance(), nullptr), a);
    // Equal bytes alone would not show everything: the count proves that the shared list holds one
    // set of commands and was not filled twice.
    EXPECT_EQ(3, GetCachedTransferCommandCount(first->GetCache(), kScriptTransferWrite));
}
