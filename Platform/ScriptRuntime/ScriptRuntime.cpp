#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unordered_set>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Heap.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Foundation/Utilities/FrameCosts.h"
#include "Foundation/Threads/Mutex.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZANTH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANTH_LEAK_CHECKED 1
#endif
#endif
#ifndef ZANTH_LEAK_CHECKED
#define ZANTH_LEAK_CHECKED 0
#endif
#if ZANTH_LEAK_CHECKED
#include <cstdlib>
#include <gc/gc_mark.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace Script
{
struct Thread
{
    pthread_t id;
    bool registered; // false when the thread was already known to the collector
};

namespace
{
bool s_Initialized = false;
pthread_t s_InitThread;
DoorSlot<IUnhandledExceptionHandler> s_UnhandledHandler;
uint32_t s_OutOfMemoryHandle = 0;

// Handle slots live in uncollectable memory: scanned as roots, never freed by the collector.
struct HandleTable
{
    Mutex mutex;
    System::Object** slots = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    DynamicArray<uint32_t> freeSlots{kMemScriptRuntime};
};
HandleTable& Handles()
{
    // Lives for the process: the memory manager is gone before static destructors run.
    static HandleTable& table = *new HandleTable();
    return table;
}

DynamicArray<Field*>& StaticFields()
{
    static DynamicArray<Field*>& fields = *new DynamicArray<Field*>(kMemScriptRuntime);
    return fields;
}

bool OnMainThread()
{
    return pthread_equal(pthread_self(), s_InitThread) != 0;
}

void RunFinalizer(void* object, void*)
{
    System::Object* managed = static_cast<System::Object*>(object);
    try
    {
        managed->klass->finalizer(managed);
    }
    catch (...)
    {
        ReportUnhandledException(CurrentExceptionAsManaged());
    }
}

void IgnoreWarning(char*, GC_word)
{
}

// The processors this process may run on (its affinity), not all the machine has: the collector's
// parallel markers beyond those only take turns.
unsigned ProcessorsToMarkOn()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0; // the collector's own choice
    const int count = CPU_COUNT(&set);
    return count > 0 ? unsigned(count) : 0u;
}

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// Pauses recorded by the collector's event callback (inside the collection: nothing may be allocated
// or logged there), reported later from the main thread. A ring: under a burst of more collections
// than it holds between two reports, the oldest are counted but not itemised.
constexpr unsigned kPauseRing = 64;
std::atomic<uint64_t> s_PauseNanoseconds[kPauseRing];
std::atomic<uint64_t> s_PausesRecorded{0};
uint64_t s_PausesReported = 0;
uint64_t s_CollectionStart = 0;

void OnCollectionEvent(GC_EventType event)
{
    if (event == GC_EVENT_START)
        s_CollectionStart = MonotonicNanoseconds();
    else if (event == GC_EVENT_END && s_CollectionStart != 0)
    {
        const uint64_t index = s_PausesRecorded.load(std::memory_order_relaxed);
        const uint64_t pause = MonotonicNanoseconds() - s_CollectionStart;
        s_PauseNanoseconds[index % kPauseRing].store(pause, std::memory_order_relaxed);
        AddFrameCost(FrameCost::kScriptCollection, pause);
        s_PausesRecorded.store(index + 1, std::memory_order_release);
        s_CollectionStart = 0;
    }
}
} // namespace

#if ZANTH_LEAK_CHECKED
// The leak checker does not scan the collector's heap, so native blocks that only managed objects hold
// would read as leaks at exit: the live managed objects are handed to it as roots first.
void RegisterManagedHeapWithLeakChecker()
{
    GC_gcollect();
    GC_call_with_alloc_lock(
        [](void*) -> void* {
            GC_enumerate_reachable_objects_inner(
                [](void* object, size_t bytes, void*) { __lsan_register_root_region(object, bytes); }, nullptr);
            return nullptr;
        },
        nullptr);
}
#endif

bool Initialize()
{
    if (s_Initialized)
        return true;
#if ZANTH_LEAK_CHECKED
    // Registered after the leak checker's own exit step, so it runs before it.
    std::atexit(&RegisterManagedHeapWithLeakChecker);
#endif
    GC_set_finalize_on_demand(1);
    GC_set_warn_proc(&IgnoreWarning);
    // Stop-the-world collections, not the incremental mode: the game's largest level keeps about 2.5 MB
    // live in a heap of 4 to 16 MB, whose full collection takes about 2 ms of processor time
    // (BM_CollectWithTheMassiveLevelLive, CollectWithALevelsHeap), inside a frame when the markers do
    // not outnumber the processors (below); the shell collects between frames where there is time. The incremental mode with a 5 ms limit only pays off
    // from tens of megabytes live (about 30 ms a full pause at 100 MB), and it makes every allocation
    // 3 to 4 times slower.
    if (const unsigned processors = ProcessorsToMarkOn())
        GC_set_markers_count(processors);
    GC_INIT();
    GC_set_on_collection_event(&OnCollectionEvent);
    if (!GC_is_init_called())
        return false;
    GC_allow_register_threads();
    s_InitThread = pthread_self();
    s_Initialized = true;
    if (!RegisterCoreLibrary())
    {
        ZANTH_LOG_ERROR("%s", "The script runtime's core library could not be registered");
        s_Initialized = false;
        return false;
    }
    s_OutOfMemoryHandle = NewHandle(NewException<System::OutOfMemoryException>("Out of memory"));
    return true;
}

bool IsInitialized()
{
    return s_Initialized;
}

System::Object* AllocateObject(const Class* klass, size_t size, bool scanned)
{
    void* memory = scanned ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (memory == nullptr)
        Throw(static_cast<System::Exception*>(GetHandleTarget(s_OutOfMemoryHandle)));
    if (!scanned)
        memset(memory, 0, size);
    System::Object* object = static_cast<System::Object*>(memory);
    object->klass = const_cast<Class*>(klass);
    if (klass->finalizer != nullptr)
        GC_register_finalizer_ignore_self(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return object;
}

void Collect()
{
    if (!s_Initialized)
        return;
    GC_gcollect();
    RunPendingFinalizers();
}

constexpr size_t kWorthCollectingBytes = 2u << 20;

bool CollectIfDue()
{
    if (!s_Initialized)
        return false;
    // Allocation starts a collection after about heap / divisor bytes; a small heap is not worth a
    // collection between frames (its own are short and the roots cost the same).
    const size_t divisor = std::max<size_t>(1, size_t(GC_get_free_space_divisor()));
    if (GC_get_bytes_since_gc() < std::max<size_t>(GC_get_heap_size() / divisor, kWorthCollectingBytes) / 2)
        return false;
    Collect();
    return true;
}

void ReportCollectionPauses()
{
    const uint64_t recorded = s_PausesRecorded.load(std::memory_order_acquire);
    if (recorded == s_PausesReported)
        return;
    if (recorded - s_PausesReported > kPauseRing)
    {
        ZANTH_LOG_DEBUG("Script heap collections: %llu more than were itemised",
                        static_cast<unsigned long long>(recorded - s_PausesReported - kPauseRing));
        s_PausesReported = recorded - kPauseRing;
    }
    for (; s_PausesReported < recorded; ++s_PausesReported)
        ZANTH_LOG_DEBUG("Script heap collection paused %.2f ms",
                        double(s_PauseNanoseconds[s_PausesReported % kPauseRing].load(std::memory_order_relaxed)) / 1e6);
}

void RunPendingFinalizers()
{
    if (!s_Initialized || !OnMainThread())
        return;
    // Finalizers may allocate and drop more finalizable objects; run until none is pending.
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
}

size_t GetUsedHeapSize()
{
    return GC_get_heap_size() - GC_get_free_bytes();
}

size_t GetHeapSize()
{
    return GC_get_heap_size();
}

void IUnhandledExceptionHandler::Report(System::Exception* exception)
{
    char name[256] = "";
    AppendFullName(exception->klass, name, sizeof(name));
    EngineString message = ToUTF8(exception->m_Message);
    ZANTH_LOG_ERROR("Unhandled script exception %s: %s", name, message.c_str());
}

IUnhandledExceptionHandler& GetIUnhandledExceptionHandler() { return s_UnhandledHandler.Get(); }
void SetIUnhandledExceptionHandler(IUnhandledExceptionHandler* handler) { s_UnhandledHandler.Set(handler); }

void ReportUnhandledException(System::Exception* exception)
{
    if (exception == nullptr)
        return;
    s_UnhandledHandler.Get().Report(exception);
}

uint32_t NewHandle(System::Object* object)
{
    HandleTable& table = Handles();
    MutexLock lock(table.mutex);
    uint32_t index;
    if (!table.freeSlots.empty())
    {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        if (table.used == table.capacity)
        {
            uint32_t capacity = table.capacity == 0 ? 1024 : table.capacity * 2;
            System::Object** slots =
                static_cast<System::Object**>(GC_MALLOC_UNCOLLECTABLE(capacity * sizeof(System::Object*)));
            if (slots == nullptr)
                return 0;
            memset(slots, 0, capacity * sizeof(System::Object*));
            if (table.slots != nullptr)
            {
                memcpy(slots, table.slots, table.capacity * sizeof(System::Object*));
                GC_FREE(table.slots);
            }
            table.slots = slots;
            table.capacity = capacity;
        }
        index = table.used++;
    }
    table.slots[index] = object;
    return index + 1;
}

System::Object* GetHandleTarget(uint32_t handle)
{
    HandleTable& table = Handles();
    MutexLock lock(table.mutex);
    if (handle == 0 || handle > table.used)
        return nullptr;
    return table.slots[handle - 1];
}

void FreeHandle(uint32_t handle)
{
    HandleTable& table = Handles();
    MutexLock lock(table.mutex);
    if (handle == 0 || handle > table.used || table.slots[handle - 1] == nullptr)
        return;
    table.slots[handle - 1] = nullptr;
    table.freeSlots.push_back(handle - 1);
}

Thread* AttachThread()
{
    if (!s_Initialized)
        return nullptr;
    Thread* thread = ZANTH_NEW(Thread, kMemScriptRuntime)();
    thread->id = pthread_self();
    thread->registered = false;
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) == GC_SUCCESS && GC_register_my_thread(&base) == GC_SUCCESS)
            thread->registered = true;
    }
    return thread;
}

void DetachThread(Thread* thread)
{
    if (thread == nullptr)
        return;
    // The collector can only forget the calling thread.
    if (thread->registered && pthread_equal(thread->id, pthread_self()))
        GC_unregister_my_thread();
    ZANTH_DELETE(thread, kMemScriptRuntime);
}

bool IsThreadAttached()
{
    return s_Initialized && GC_thread_is_registered();
}

void RegisterStaticField(Field* field)
{
    StaticFields().push_back(field);
}

// The walk's state is in uncollectable memory with collector-allocated containers, so the objects it
// holds stay visible while it runs.
struct LivenessWalk
{
    typedef gc_allocator<System::Object*> Allocator;
    const Class* filter;
    int limit;
    LivenessCallback callback;
    void* userData;
    std::unordered_set<System::Object*, std::hash<System::Object*>, std::equal_to<System::Object*>, Allocator> visited;
    std::vector<System::Object*, Allocator> pending;
    std::vector<System::Object*, Allocator> batch;

    void Push(System::Object* object)
    {
        if (object != nullptr && visited.insert(object).second)
            pending.push_back(object);
    }
    void ScanValue(const Class* valueClass, char* value)
    {
        for (const Class* c = valueClass; c != nullptr && c->valueType; c = c->parent)
            for (const Field* field : c->fields)
                ScanField(field, value - kObjectHeaderSize);
    }
    // base: the address the field's offset counts from.
    void ScanField(const Field* field, char* base)
    {
        if ((field->flags & kFieldStatic) || field->type == nullptr)
            return;
        char* address = base + field->offset;
        if (!field->type->valueType)
            Push(*reinterpret_cast<System::Object**>(address));
        else if (!field->type->isEnum && !field->type->fields.empty())
            ScanValue(field->type, address);
    }
    void ScanObject(System::Object* object)
    {
        const Class* klass = object->klass;
        if (klass->type.code == kTypeSZArray)
        {
            System::Array* array = static_cast<System::Array*>(object);
            const Class* element = klass->elementClass;
            uint32_t size = ElementSizeOf(element);
            for (uintptr_t i = 0; i < array->length; ++i)
            {
                char* address = static_cast<char*>(array->Data()) + i * size;
                if (!element->valueType)
                    Push(*reinterpret_cast<System::Object**>(address));
                else if (!element->isEnum && !element->fields.empty())
                    ScanValue(element, address);
            }
            return;
        }
        if (klass->valueType)
        {
            ScanValue(klass, static_cast<char*>(Unbox(object)));
            return;
        }
        for (const Class* c = klass; c != nullptr; c = c->parent)
            for (const Field* field : c->fields)
                ScanField(field, reinterpret_cast<char*>(object));
    }
    void Run()
    {
        while (!pending.empty())
        {
            System::Object* object = pending.back();
            pending.pop_back();
            if (filter == nullptr || IsSubclassOf(object->klass, filter))
            {
                batch.push_back(object);
                if (limit > 0 && int(batch.size()) >= limit)
                    Flush();
            }
            ScanObject(object);
        }
        Flush();
    }
    void Flush()
    {
        if (!batch.empty() && callback != nullptr)
            callback(batch.data(), int(batch.size()), userData);
        batch.clear();
    }
};

LivenessWalk* BeginLivenessWalk(const Class* filter, int limit, LivenessCallback callback, void* userData)
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(LivenessWalk));
    if (memory == nullptr)
        return nullptr;
    LivenessWalk* walk = new (memory) LivenessWalk();
    walk->filter = filter;
    walk->limit = limit;
    walk->callback = callback;
    walk->userData = userData;
    return walk;
}

void WalkFromRoot(LivenessWalk* walk, System::Object* root)
{
    if (walk == nullptr)
        return;
    walk->Push(root);
    walk->Run();
}

void WalkFromStatics(LivenessWalk* walk)
{
    if (walk == nullptr)
        return;
    for (const Field* field : StaticFields())
    {
        if (field->staticAddress == nullptr || field->type == nullptr)
            continue;
        if (!field->type->valueType)
            walk->Push(*static_cast<System::Object**>(field->staticAddress));
        else if (!field->type->isEnum && !field->type->fields.empty())
            walk->ScanValue(field->type, static_cast<char*>(field->staticAddress));
    }
    walk->Run();
}

void EndLivenessWalk(LivenessWalk* walk)
{
    if (walk == nullptr)
        return;
    walk->~LivenessWalk();
    GC_FREE(walk);
}

} // namespace Script
