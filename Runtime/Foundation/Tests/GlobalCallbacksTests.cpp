/*
 * Checks which functions a CallbackArray calls, and in what order, by registering functions that
 * append one letter each to g_Calls and comparing the string after Invoke. The string is shared by
 * the tests, so it is cleared before each Invoke. The last test checks the identity and size of
 * the global record instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

namespace
{
std::string g_Calls;
void A() { g_Calls += 'a'; }
void B() { g_Calls += 'b'; }
void C() { g_Calls += 'c'; }
void D() { g_Calls += 'd'; }

TEST(CallbackArray, SeventhRegistrationIsDropped)
{
    CallbackArray array;
    g_Calls.clear();
    // Even slots get A and odd slots B, filling all six; if C were accepted as the seventh, the
    // string would end in c.
    for (int i = 0; i < 6; ++i)
        array.Register(i % 2 ? &B : &A);
    array.Register(&C);
    array.Invoke();
    EXPECT_EQ(g_Calls, "ababab");
}

TEST(CallbackArray, ReusedSlotKeepsSlotOrder)
{
    CallbackArray array;
    array.Register(&A);
    array.Register(&B);
    array.Register(&C);
    array.Unregister(&B);
    array.Register(&D);
    g_Calls.clear();
    array.Invoke();
    // The new function takes the freed slot 1, between the old slots 0 and 2.
    EXPECT_EQ(g_Calls, "adc");
}

TEST(CallbackArray, UnregisterClearsEveryCopyAndDuplicatesRunTwice)
{
    CallbackArray array;
    array.Register(&A);
    array.Register(&A);
    g_Calls.clear();
    array.Invoke();
    EXPECT_EQ(g_Calls, "aa");
    array.Unregister(&A);
    array.Unregister(&B); // absent: nothing changes
    g_Calls.clear();
    array.Invoke();
    EXPECT_EQ(g_Calls, "");
}

// Callbacks take no arguments, so RegistersC finds its array here; it must point to a live array
// before Invoke.
CallbackArray* g_Invoking = nullptr;
void RegistersC()
{
    g_Calls += 'r';
    g_Invoking->Register(&C);
}

TEST(CallbackArray, CallbackMayRegisterDuringInvoke)
{
    CallbackArray array;
    g_Invoking = &array;
    array.Register(&RegistersC);
    g_Calls.clear();
    array.Invoke(); // C lands in slot 1, reached later in the same loop
    EXPECT_EQ(g_Calls, "rc");
}

TEST(GlobalCallbacks, OneRecordOfTheThreeInvokedArrays)
{
    EXPECT_EQ(&GlobalCallbacks::Get(), &GlobalCallbacks::Get());
    // Adding a member to the record without adapting this count fails the test.
    EXPECT_EQ(sizeof(GlobalCallbacks), 3 * sizeof(CallbackArray));
}
}
