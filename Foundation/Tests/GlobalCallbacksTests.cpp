/*
 * Checks the order and the limits of a callback array by registering functions that append one
 * letter to a shared string, then comparing that string after Invoke. The string is global because
 * the callbacks take no arguments, so a test clears it before the Invoke it measures. The last
 * test covers the global record instead: one instance, made of three arrays.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/GlobalCallbacks.h"

namespace
{
std::string g_CallbackOrder;
void A() { g_CallbackOrder += 'a'; }
void B() { g_CallbackOrder += 'b'; }
void C() { g_CallbackOrder += 'c'; }
void D() { g_CallbackOrder += 'd'; }

TEST(CallbackArray, SeventhRegistrationIsDropped)
{
    CallbackArray array;
    g_CallbackOrder.clear();
    for (int i = 0; i < 6; ++i)
        array.Register(i % 2 ? &B : &A);
    // Six slots are taken by now, so C finds none and its letter must be missing.
    array.Register(&C);
    array.Invoke();
    EXPECT_EQ(g_CallbackOrder, "ababab");
}

TEST(CallbackArray, ReusedSlotKeepsSlotOrder)
{
    CallbackArray array;
    array.Register(&A);
    array.Register(&B);
    array.Register(&C);
    array.Unregister(&B);
    array.Register(&D);
    g_CallbackOrder.clear();
    array.Invoke();
    // The new function takes the freed slot 1, between the old slots 0 and 2.
    EXPECT_EQ(g_CallbackOrder, "adc");
}

TEST(CallbackArray, UnregisterClearsEveryCopyAndDuplicatesRunTwice)
{
    CallbackArray array;
    array.Register(&A);
    array.Register(&A);
    g_CallbackOrder.clear();
    array.Invoke();
    EXPECT_EQ(g_CallbackOrder, "aa");
    array.Unregister(&A);
    array.Unregister(&B); // absent: nothing changes
    g_CallbackOrder.clear();
    array.Invoke();
    EXPECT_EQ(g_CallbackOrder, "");
}

// RegistersC takes no argument, so it reaches the array being invoked through this pointer.
CallbackArray* g_Invoking = nullptr;
void RegistersC()
{
    g_CallbackOrder += 'r';
    g_Invoking->Register(&C);
}

TEST(CallbackArray, CallbackMayRegisterDuringInvoke)
{
    CallbackArray array;
    g_Invoking = &array;
    array.Register(&RegistersC);
    g_CallbackOrder.clear();
    array.Invoke(); // C lands in slot 1, reached later in the same loop
    EXPECT_EQ(g_CallbackOrder, "rc");
}

TEST(GlobalCallbacks, OneRecordOfTheThreeInvokedArrays)
{
    EXPECT_EQ(&GlobalCallbacks::Get(), &GlobalCallbacks::Get());
    // An extra field or a fourth array in the record would fail here.
    EXPECT_EQ(sizeof(GlobalCallbacks), 3 * sizeof(CallbackArray));
}
}
