#pragma once

#include <cstdint>

// Static script methods the platform layer has called on the main thread: answers that arrive on any
// thread are queued under one lock, and the end of each frame (the PendingScriptCall phase) calls the
// oldest. The queue holds at most kPendingScriptCallCapacity calls, so a flood of answers cannot grow
// it without bound.
constexpr int kPendingScriptCallCapacity = 64;

// Queues a call of a static method of a script class (namespace and class name as the scripts have them),
// without an argument or with one 32-bit integer. Any thread. False, with the error logged, when a name
// is missing or the queue is full (the call is dropped).
bool QueuePendingScriptCall(const char* nameSpace, const char* className, const char* methodName);
bool QueuePendingScriptCall(const char* nameSpace, const char* className, const char* methodName, int32_t argument);

// The frame's step, main thread: takes the oldest queued call, if any, and calls its method. A method the
// scripts lack (or one that takes other arguments) is logged and the call dropped. The queue's lock is
// not held during the call, so the method may queue calls of its own (they run in later frames).
void DeliverPendingScriptCall();

// Calls still queued; and a fresh queue (the platform layer's shut-down).
int GetPendingScriptCallCount();
void ClearPendingScriptCalls();
