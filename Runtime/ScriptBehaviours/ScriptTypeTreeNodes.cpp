/*
 * Describes the stream layout of each kind of script field value by emitting named, typed nodes
 * into a type-tree generator; no field value is read or written here. TypeTreeValueNode chooses
 * the layout by kind and builds it from the small helpers for leaves, vectors, strings, references
 * and colours, which GUIStyle::TransferTypeTree shares. Every BeginTransfer is paired with an
 * EndTransfer, and whatever is emitted between the two becomes a child of that node. Names, order,
 * sizes, versions and alignment are all part of the stored format, so they can change only
 * together with the code that reads and writes the values.
 */
#include "Runtime/ScriptBehaviours/ScriptTypeTreeNodes.h"

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
// Added to the caller's flags on the parent node of vectors, quaternions and the four-float
// colour. The rectangle, matrix and bounds parents go without it, although the two vectors inside
// a bounds carry it.
constexpr uint32_t kVectorNodeFlag = 0x200000;

// The names array must hold at least count entries, as nothing here checks it. The flags go on
// every leaf alike.
void FloatLeaves(TypeTreeGenerateTransfer& tree, const char* const* names, int count, uint32_t flags)
{
    for (int i = 0; i < count; ++i)
        TypeTreeLeaf(tree, names[i], "float", 4, flags, nullptr);
}

// The count takes a prefix of the shared names: 2 gives x and y, 4 gives all of them, and a larger
// count would run past the table. The caller's flags stay on the parent, while the float children
// get 0.
void VectorNode(TypeTreeGenerateTransfer& tree, const char* name, const char* typeName, int count, uint32_t metaFlags,
                const void* data)
{
    static const char* const kNames[] = {"x", "y", "z", "w"};
    tree.BeginTransfer(name, typeName, data, metaFlags | kVectorNodeFlag);
    FloatLeaves(tree, kNames, count, 0);
    tree.EndTransfer();
}
} // namespace

void TypeTreeLeaf(TypeTreeGenerateTransfer& tree, const char* name, const char* typeName, int byteSize, uint32_t metaFlags,
                  const void* data)
{
    tree.BeginTransfer(name, typeName, data, metaFlags);
    // The size is set between begin and end because the active node is the new leaf only during
    // that time; after EndTransfer it would land on another node.
    tree.GetActiveNode()->m_ByteSize = byteSize;
    tree.EndTransfer();
}

void TypeTreeStringNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data)
{
    // Only gives the array transfer an address for its size element; no real string length is
    // involved.
    int32_t size = 0;
    tree.BeginTransfer(name, "string", data, metaFlags);
    tree.BeginArrayTransfer("Array", "Array", &size, 1);
    TypeTreeLeaf(tree, "data", "char", 1, 0, nullptr);
    tree.EndArrayTransfer();
    // Aligning before the node closes makes the padding part of the string itself, so the
    // alignment step at the end of TypeTreeValueNode can leave strings out.
    tree.Align();
    tree.EndTransfer();
}

// A reference is always two 4-byte integers, 8 bytes in all; only the type name tells what it may
// point to.
void TypeTreePPtrNode(TypeTreeGenerateTransfer& tree, const char* name, const char* typeName, uint32_t metaFlags,
                      const void* data)
{
    tree.BeginTransfer(name, typeName, data, metaFlags);
    TypeTreeLeaf(tree, "m_FileID", "int", 4, 0, nullptr);
    TypeTreeLeaf(tree, "m_PathID", "int", 4, 0, nullptr);
    tree.EndTransfer();
}

void TypeTreeColorNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data)
{
    static const char* const kNames[] = {"r", "g", "b", "a"};
    tree.BeginTransfer(name, "ColorRGBA", data, metaFlags | kVectorNodeFlag);
    // The children carry flags 1 where those of a vector carry 0, which is why the colour does not
    // go through VectorNode.
    FloatLeaves(tree, kNames, 4, 1);
    tree.EndTransfer();
}

void TypeTreeVector2Node(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data)
{
    VectorNode(tree, name, "Vector2f", 2, metaFlags, data);
}

void TypeTreeRectOffsetNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data)
{
    tree.BeginTransfer(name, "RectOffset", data, metaFlags);
    for (const char* member : {"m_Left", "m_Right", "m_Top", "m_Bottom"})
        TypeTreeLeaf(tree, member, "int", 4, 0, nullptr);
    tree.EndTransfer();
}

// Emits only the members, so the caller must have opened the enclosing GUIStyle node. The order of
// the calls is the order of the members in the stream.
void GUIStyle::TransferTypeTree(TypeTreeGenerateTransfer& tree)
{
    static const char* const kStates[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                     "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    TypeTreeStringNode(tree, "m_Name", 0, nullptr);
    tree.Align();
    // One state takes 24 bytes: 8 for the background reference and 16 for the four colour floats.
    for (const char* state : kStates)
    {
        tree.BeginTransfer(state, "GUIStyleState", nullptr, 0);
        TypeTreePPtrNode(tree, "m_Background", "PPtr<Texture2D>", 0, nullptr);
        TypeTreeColorNode(tree, "m_TextColor", 0, nullptr);
        tree.EndTransfer();
    }
    for (const char* offset : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"})
        TypeTreeRectOffsetNode(tree, offset, 0, nullptr);
    TypeTreePPtrNode(tree, "m_Font", "PPtr<Font>", 0, nullptr);
    for (const char* member : {"m_FontSize", "m_FontStyle", "m_Alignment"})
        TypeTreeLeaf(tree, member, "int", 4, 0, nullptr);
    TypeTreeLeaf(tree, "m_WordWrap", "bool", 1, 0, nullptr);
    TypeTreeLeaf(tree, "m_RichText", "bool", 1, 0, nullptr);
    // The two flags above take one byte each, so the stream is aligned before the 4-byte integer
    // that follows.
    tree.Align();
    TypeTreeLeaf(tree, "m_TextClipping", "int", 4, 0, nullptr);
    TypeTreeLeaf(tree, "m_ImagePosition", "int", 4, 0, nullptr);
    TypeTreeVector2Node(tree, "m_ContentOffset", 0, nullptr);
    TypeTreeLeaf(tree, "m_FixedWidth", "float", 4, 0, nullptr);
    TypeTreeLeaf(tree, "m_FixedHeight", "float", 4, 0, nullptr);
    TypeTreeLeaf(tree, "m_StretchWidth", "bool", 1, 0, nullptr);
    TypeTreeLeaf(tree, "m_StretchHeight", "bool", 1, 0, nullptr);
    // Pads after the two trailing one-byte flags, so that whatever follows the style starts
    // aligned.
    tree.Align();
}

// Emits exactly one node with its children for a known kind. The data pointer is passed on for
// most kinds, but curves, gradients, offsets and styles use a local default instance in its place,
// and className matters to object references alone.
void TypeTreeValueNode(TypeTreeGenerateTransfer& tree, ScriptFieldKind kind, const char* name, uint32_t metaFlags,
                       const void* data, const char* className, bool alignAfter)
{
    switch (kind)
    {
    // A bool is stored as one byte and shares the node type of an unsigned byte.
    case kFieldKindBool:
    case kFieldKindUInt8: TypeTreeLeaf(tree, name, "UInt8", 1, metaFlags, data); break;
    case kFieldKindSInt8: TypeTreeLeaf(tree, name, "SInt8", 1, metaFlags, data); break;
    case kFieldKindUInt16: TypeTreeLeaf(tree, name, "UInt16", 2, metaFlags, data); break;
    case kFieldKindSInt16: TypeTreeLeaf(tree, name, "SInt16", 2, metaFlags, data); break;
    case kFieldKindInt: TypeTreeLeaf(tree, name, "int", 4, metaFlags, data); break;
    case kFieldKindUInt: TypeTreeLeaf(tree, name, "unsigned int", 4, metaFlags, data); break;
    case kFieldKindSInt64: TypeTreeLeaf(tree, name, "SInt64", 8, metaFlags, data); break;
    case kFieldKindUInt64: TypeTreeLeaf(tree, name, "UInt64", 8, metaFlags, data); break;
    case kFieldKindFloat: TypeTreeLeaf(tree, name, "float", 4, metaFlags, data); break;
    case kFieldKindDouble: TypeTreeLeaf(tree, name, "double", 8, metaFlags, data); break;
    case kFieldKindString: TypeTreeStringNode(tree, name, metaFlags, data); break;
    case kFieldKindVector2: VectorNode(tree, name, "Vector2f", 2, metaFlags, data); break;
    case kFieldKindVector3: VectorNode(tree, name, "Vector3f", 3, metaFlags, data); break;
    case kFieldKindVector4: VectorNode(tree, name, "Vector4f", 4, metaFlags, data); break;
    case kFieldKindQuaternion: VectorNode(tree, name, "Quaternionf", 4, metaFlags, data); break;
    case kFieldKindRect:
    {
        static const char* const kNames[] = {"x", "y", "width", "height"};
        tree.BeginTransfer(name, "Rectf", data, metaFlags);
        // The version belongs to the node being built, so it is set after BeginTransfer and before
        // the children.
        tree.SetVersion(2);
        FloatLeaves(tree, kNames, 4, 0);
        tree.EndTransfer();
        break;
    }
    case kFieldKindMatrix4x4:
    {
        // Sixteen floats, 64 bytes, in the row order of the stream: e01 is the second float, row 0
        // and column 1. The managed value keeps columns, which is why CopyScriptMatrixTransposed
        // stands between the two.
        static const char* const kNames[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        tree.BeginTransfer(name, "Matrix4x4f", data, metaFlags);
        FloatLeaves(tree, kNames, 16, 0);
        tree.EndTransfer();
        break;
    }
    case kFieldKindBounds:
        tree.BeginTransfer(name, "AABB", data, metaFlags);
        VectorNode(tree, "m_Center", "Vector3f", 3, 0, nullptr);
        VectorNode(tree, "m_Extent", "Vector3f", 3, 0, nullptr);
        tree.EndTransfer();
        break;
    case kFieldKindColor: TypeTreeColorNode(tree, name, metaFlags, data); break;
    // Shares the type name ColorRGBA with the four-float colour; version 2 and the single packed
    // 4-byte child tell the two layouts apart.
    case kFieldKindColor32:
        tree.BeginTransfer(name, "ColorRGBA", data, metaFlags);
        tree.SetVersion(2);
        TypeTreeLeaf(tree, "rgba", "unsigned int", 4, 1, nullptr);
        tree.EndTransfer();
        break;
    case kFieldKindLayerMask:
        tree.BeginTransfer(name, "BitField", data, metaFlags);
        tree.SetVersion(2);
        TypeTreeLeaf(tree, "m_Bits", "unsigned int", 4, 0x400001, nullptr);
        tree.EndTransfer();
        break;
    case kFieldKindAnimationCurve:
    {
        AnimationCurve curve;
        tree.BeginTransfer(name, "AnimationCurve", &curve, metaFlags);
        // The curve describes its own members through its Transfer method, so this node follows
        // the curve class without a second list of names here.
        curve.Transfer(tree);
        tree.EndTransfer();
        break;
    }
    case kFieldKindGradient:
    {
        Gradient gradient;
        tree.BeginTransfer(name, "GradientNEW", &gradient, metaFlags);
        gradient.Transfer(tree);
        tree.EndTransfer();
        break;
    }
    case kFieldKindRectOffset:
    {
        RectOffset offset;
        TypeTreeRectOffsetNode(tree, name, metaFlags, &offset);
        break;
    }
    case kFieldKindGUIStyle:
    {
        GUIStyle style;
        tree.BeginTransfer(name, "GUIStyle", &style, metaFlags);
        // The members come from a static method that needs no instance; the local style only gives
        // the parent node an address.
        GUIStyle::TransferTypeTree(tree);
        tree.EndTransfer();
        break;
    }
    // The class name goes in behind a dollar sign: Texture2D gives "PPtr<$Texture2D>", and a null
    // name gives "PPtr<$>". The references inside a GUIStyle are named without the sign.
    case kFieldKindObjectReference:
    {
        // Class names have no length limit.
        EngineString typeName = EngineString("PPtr<$") + (className != nullptr ? className : "") + ">";
        TypeTreePPtrNode(tree, name, typeName.c_str(), metaFlags, data);
        break;
    }
    // A kind without a layout, such as kFieldKindNone, adds no node and also skips the alignment
    // below.
    default: return;
    }
    // Only plain kinds of 1 or 2 bytes need this. The test for more than 0 keeps out the kinds
    // that are no plain copy, for which PlainFieldKindSize gives 0. With alignAfter false, small
    // values stay packed one after another.
    if (alignAfter && PlainFieldKindSize(kind) > 0 && PlainFieldKindSize(kind) <= 2)
        tree.Align();
}
