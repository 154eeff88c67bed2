#pragma once

// The script runtime: managed classes are C++ classes with registered metadata, on a collected heap.
//
// Design, for those who write script-side code:
// - A managed class is a C++ class deriving from System::Object (reference types) or a plain struct
//   (value types, enums). Its metadata (image, namespace, name, parent, flags, fields, methods,
//   interfaces, attributes) is declared once, beside the class, with the macros of Registration.h and
//   registered by the module's registration function; the names given are the managed names
//   ("get_position", ".ctor", "op_Equality"). Each class's lookups are done once and kept.
// - Object layout: a one-word header (the Script::Class pointer), then the C++ members. Managed classes
//   have no C++ virtual functions and no C++ constructors or destructors: objects are made zeroed by
//   Script::New, their managed constructor is the method registered as ".ctor", their finalizer the one
//   registered with Finalizer(). Managed virtual methods dispatch through the class's table
//   (Script::CallVirtual); interfaces are empty C++ structs deriving from System::Object.
// - The heap is the conservative, non-moving Boehm-Demers-Weiser collector. Managed references are
//   safe in C++ locals, statics, managed fields and coroutine frames, and in garbage-collector handles.
//   Never keep one in malloc/new memory (engine containers, std::function) or in a thread_local:
//   use a handle there.
//   Every managed reference field is registered as a field, so the reachability walk sees it.
//   The collector works under AddressSanitizer as long as stack-use-after-return detection is off
//   (its fake frames live on the heap, where the collector does not look for roots).
// - Threads other than the main thread attach (AttachThread) before touching managed objects and
//   detach before they end. Finalizers run on the main thread, from Collect and RunPendingFinalizers.
// - Managed exceptions are thrown as C++ exceptions of type pointer-to-exception-class by
//   Script::Throw (catch System::Exception*). Every call from the engine goes through Script::Invoke,
//   which catches them; the invoker keeps a shadow stack of managed frames for stack traces.
// - Strings are immutable UTF-16 (System::String); arrays are one-dimensional (System::Array).
// - Coroutines are C++20 coroutines returning Script::Generator, usable as IEnumerator; their frames
//   live on the collected heap.
// - Generics are C++ templates; each instantiation used is registered; reference-type arguments share
//   the System.Object instantiation (Script::MakeGenericClass).

#include <cstdint>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"

namespace Script
{
struct Thread;

// Starts the collector and registers the core library. Call once, on the main thread; later calls do
// nothing. False when the collector cannot start.
bool Initialize();
bool IsInitialized();

// A full collection, then the pending finalizers when called on the main thread.
void Collect();
// Runs the finalizers of objects found unreachable; main thread only (elsewhere it does nothing).
void RunPendingFinalizers();
// Between frames, where there is time: a full collection (as Collect) when the heap is at least half
// way to the collection that allocation would start on its own, so that one falls less often inside a
// frame. True when it collected.
bool CollectIfDue();
// Logs at the debug level (ZANTH_LOG_DEBUG) the pause of every collection since the last call, one
// entry each: "Script heap collection paused <ms> ms". Main thread; outside collections.
void ReportCollectionPauses();
// Bytes in use on the collected heap, after the last collection.
size_t GetUsedHeapSize();
size_t GetHeapSize();

// Hears an exception that nobody can catch (finalizers, coroutine clean-up). The default, the kit's own,
// logs the exception's type and message; the engine installs its own log (null puts the default back).
class IUnhandledExceptionHandler
{
public:
    virtual ~IUnhandledExceptionHandler() = default;
    virtual void Report(System::Exception* exception);
};
IUnhandledExceptionHandler& GetIUnhandledExceptionHandler();
void SetIUnhandledExceptionHandler(IUnhandledExceptionHandler* handler);
void ReportUnhandledException(System::Exception* exception);

// Garbage-collector handles: 32-bit, non-zero, keep their object alive (and, the heap being
// non-moving, fixed in place) until freed. Safe from any attached thread.
uint32_t NewHandle(System::Object* object);
System::Object* GetHandleTarget(uint32_t handle); // null for a freed or invalid handle
void FreeHandle(uint32_t handle);                   // an invalid or freed handle is ignored

// Thread attachment: makes the calling thread's stack visible to the collector. The thread object is
// null when the runtime is not started. Detach before the thread ends.
Thread* AttachThread();
void DetachThread(Thread* thread);
bool IsThreadAttached();

// Reachability walk over registered reference fields, from given roots and from registered statics;
// each object is reported once per walk, when its class derives from the filter (null: every object),
// in batches of up to limit objects (-1: one batch per walk call).
typedef void (*LivenessCallback)(System::Object** objects, int count, void* userData);
struct LivenessWalk;
LivenessWalk* BeginLivenessWalk(const Class* filter, int limit, LivenessCallback callback, void* userData);
void WalkFromRoot(LivenessWalk* walk, System::Object* root);
void WalkFromStatics(LivenessWalk* walk);
void EndLivenessWalk(LivenessWalk* walk);

// Registers a static field (its address) so the walk from statics reaches what it holds.
void RegisterStaticField(Field* field);

} // namespace Script
