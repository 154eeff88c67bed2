#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/RuntimeModules.h"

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

TEST(GlobalCallbacks, OneRecordOfEightArrays)
{
    EXPECT_EQ(&GlobalCallbacks::Get(), &GlobalCallbacks::Get());
    EXPECT_EQ(sizeof(GlobalCallbacks), 8 * sizeof(CallbackArray));
}

int g_RegistrarRuns = 0;
std::string g_ModuleCalls;
void ClassesOf1(void* argument) { g_ModuleCalls += *static_cast<const char*>(argument); g_ModuleCalls += '1'; }
void ClassesOf2(void*) { g_ModuleCalls += '2'; }
void CallsOf1() { g_ModuleCalls += 'x'; }
void Registrar()
{
    ++g_RegistrarRuns;
    RegisterRuntimeModule({&ClassesOf1, &CallsOf1});
    RegisterRuntimeModule({&ClassesOf2, nullptr});
}

TEST(RuntimeModules, TableFillsOnceWhicheverStepRunsFirst)
{
    ResetRuntimeModulesForTests();
    SetRuntimeModuleRegistrar(&Registrar);
    g_RegistrarRuns = 0;
    g_ModuleCalls.clear();
    RegisterModuleInternalCalls();
    char argument = '>';
    RegisterModuleClasses(&argument);
    EXPECT_EQ(g_RegistrarRuns, 1);
    EXPECT_EQ(GetRuntimeModuleCount(), 2);
    EXPECT_EQ(g_ModuleCalls, "x>12");
    ResetRuntimeModulesForTests();
}

TEST(RuntimeModules, EleventhModuleIsRefused)
{
    ResetRuntimeModulesForTests();
    LogCapture capture;
    for (int i = 0; i < 11; ++i)
        RegisterRuntimeModule({nullptr, nullptr});
    EXPECT_EQ(GetRuntimeModuleCount(), 10);
    EXPECT_TRUE(capture.Contains("Too many runtime modules"));
    ResetRuntimeModulesForTests();
}
}
