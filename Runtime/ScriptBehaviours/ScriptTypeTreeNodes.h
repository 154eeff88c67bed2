#pragma once

// The type-tree nodes of script field values, as the stored format fixes them.

#include <cstdint>

#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"

class TypeTreeGenerateTransfer;

// One leaf node of the byte size.
void TypeTreeLeaf(TypeTreeGenerateTransfer& tree, const char* name, const char* typeName, int byteSize, uint32_t metaFlags,
                  const void* data);
// "string" {"Array" : "Array" [1] {"size", "data" : "char"}, align inside}.
void TypeTreeStringNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data);
// typeName {"m_FileID", "m_PathID" : "int"}.
void TypeTreePPtrNode(TypeTreeGenerateTransfer& tree, const char* name, const char* typeName, uint32_t metaFlags,
                      const void* data);
// The four-float colour: node flags gain 0x200000, children "r", "g", "b", "a" : "float" with flags 1.
void TypeTreeColorNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data);
void TypeTreeVector2Node(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data);
void TypeTreeRectOffsetNode(TypeTreeGenerateTransfer& tree, const char* name, uint32_t metaFlags, const void* data);

// The node of one value of the kind (data may be null); className is the value class's name (object
// references); alignAfter applies the alignment of a single field of 1- and 2-byte kinds.
void TypeTreeValueNode(TypeTreeGenerateTransfer& tree, ScriptFieldKind kind, const char* name, uint32_t metaFlags,
                       const void* data, const char* className, bool alignAfter);
