#pragma once

#include "Runtime/ObjectModel/ClassList.h"

// Numbers of the registered engine classes, made from the class list. They are stored in asset files,
// so they never change.
enum ClassIDType
{
#define ZANTH_CLASS_ID_ENUMERATOR(id, name, base, kind) CLASS_##name = id,
    ZANTH_CLASS_LIST(ZANTH_CLASS_ID_ENUMERATOR)
#undef ZANTH_CLASS_ID_ENUMERATOR
};

namespace ClassListDetail
{
#define ZANTH_CLASS_ID_VALUE(id, name, base, kind) id,
inline constexpr int kIDs[] = {ZANTH_CLASS_LIST(ZANTH_CLASS_ID_VALUE)};
#undef ZANTH_CLASS_ID_VALUE

constexpr int LargestID()
{
    int largest = 0;
    for (int id : kIDs)
        largest = id > largest ? id : largest;
    return largest;
}
} // namespace ClassListDetail

// The class-id limit: every registered id lies in 0 .. kClassIDLimit - 1.
inline constexpr int kClassIDLimit = ClassListDetail::LargestID() + 1;

// ClassID(Transform) is the id of class Transform.
#define ClassID(className) CLASS_##className
