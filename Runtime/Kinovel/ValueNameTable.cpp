/*
 * Turns a fixed list of value names into a table that pairs each name with its CRC-32. Callers
 * hold a position in the list, and the first call of either accessor hashes the whole list before
 * any entry is returned.
 */
#include "Runtime/Kinovel/ValueNameTable.h"

#include "Runtime/Kinovel/PathHash.h"

namespace kinovel
{
namespace
{
// The order is part of the contract, since positions serve as keys: entry 43 has to stay
// "GravityWeight" to agree with kGravityWeightName.
constexpr const char* kNames[kValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};
} // namespace

const ValueNameEntry* GetValueNameTable()
{
    struct Table
    {
        ValueNameEntry entries[kValueNameCount];
        Table()
        {
            for (int i = 0; i < kValueNameCount; ++i)
                entries[i] = {Crc32(kNames[i]), kNames[i]};
        }
    };
    // A function-local static is constructed once while concurrent first callers wait, so no lock
    // is needed. The entries point at string literals, which live as long as the program.
    static const Table table;
    return table.entries;
}

// Indexes the table directly, so position must lie in 0 to 102.
uint32_t GetValueNameId(int position) { return GetValueNameTable()[position].id; }
} // namespace kinovel
