#pragma once

#include <cstddef>
#include <cstdint>

// The procedural-texture kit: a linker that combines the graphs of packages into one linked binary with
// shuffled, selected outputs, and an engine that runs a linked binary on a handle: inputs and outputs are
// pushed, a computation generates the pixels of the pushed outputs and hands each to the host through
// the output callback. Every call returns 0 on success and a non-zero code on failure. The engine side
// of one handle is not thread-safe; one thread drives it at a time.

struct SubstanceContext;
struct SubstanceHandle;
struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;

enum SubstanceResult : int
{
    kSubstanceOk = 0,
    kSubstanceBadArgument = 1,
    kSubstanceBadData = 2,
    kSubstanceUnsupportedFormat = 3,
    kSubstanceUnknownUID = 4,
    kSubstanceNotFound = 5,
    kSubstanceOutOfMemory = 6,
    kSubstanceNothingSelected = 7,
};

// Callback numbers of the engine context.
enum SubstanceCallbackNumber : int
{
    kSubstanceCallbackOutputCompleted = 2, // void (SubstanceHandle*, unsigned outputIndex, void* user)
    kSubstanceCallbackOutOfMemory = 3,     // void (SubstanceHandle*, void* user)
    kSubstanceCallbackMalloc = 5,          // void* (size_t bytes, size_t alignment)
    kSubstanceCallbackFree = 6,            // void (void*)
    kSubstanceCallbackInputImage = 9,      // void (SubstanceHandle*, void* user, unsigned inputIndex, unsigned type, const SubstanceTextureRequest*)
    kSubstanceCallbackEmpty = 10,          // void* (void*): reserved, called by no step
};
// Callback number of the linker context.
inline constexpr int kSubstanceLinkerCallbackUIDCollision = 4; // void (void* user, unsigned kind, unsigned oldUID, unsigned newUID)
enum SubstanceUIDKind : unsigned
{
    kSubstanceUIDOutput = 0,
    kSubstanceUIDInput = 1,
};

typedef void (*SubstanceOutputCompletedFunction)(SubstanceHandle*, unsigned outputIndex, void* user);
typedef void (*SubstanceOutOfMemoryFunction)(SubstanceHandle*, void* user);
typedef void* (*SubstanceMallocFunction)(size_t bytes, size_t alignment);
typedef void (*SubstanceFreeFunction)(void* pointer);
struct SubstanceTextureRequest;
typedef void (*SubstanceInputImageFunction)(SubstanceHandle*, void* user, unsigned inputIndex, unsigned type,
                                            const SubstanceTextureRequest* request);
typedef void* (*SubstanceEmptyFunction)(void*);
typedef void (*SubstanceUIDCollisionFunction)(void* user, unsigned kind, unsigned oldUID, unsigned newUID);

// Output format codes the shuffle accepts: 0 (8-bit, four channels in descriptor order). Others are
// refused with kSubstanceUnsupportedFormat.
inline constexpr unsigned kSubstanceFormatRGBA8 = 0;

// One channel of a shuffled output: the source output's UID and channel; with flag word bit 0 set the
// value is source × scale + bias, else the source value as it is.
struct SubstanceChannelEntry
{
    uint32_t sourceUID;
    uint32_t channel;
    float scale;
    float bias;
};
struct SubstanceShuffleDesc
{
    SubstanceChannelEntry channels[4];
    uint32_t flags;
};
static_assert(sizeof(SubstanceChannelEntry) == 16);

// Selection modes of substanceLinkerHandleSelectOutputs.
inline constexpr int Substance_Linker_Select_Select = 1;     // adds one source output UID
inline constexpr int Substance_Linker_Select_UnselectAll = 2; // clears the selection (the UID is ignored)

// Input and output descriptions of a handle; the first word is the UID.
struct SubstanceInputDesc
{
    uint32_t uid;
    uint32_t type;
    float defaults[4];
};
struct SubstanceOutputDesc
{
    uint32_t uid;
    uint32_t formatCode;
    uint32_t mipmaps;
};

// One generated output as the kit hands it over: the buffer comes from the context's allocation callback
// and belongs to the host from then on. The mip count is never 0: the buffer holds every level it names.
struct SubstanceOutput
{
    void* buffer;
    uint16_t width;
    uint16_t height;
    uint8_t kitBytes[2];
    uint8_t mipCount;
    uint8_t unused;
};

// What the kit asks of an image input: the size and format it wants (format 0: 8-bit RGBA).
struct SubstanceTextureRequest
{
    uint8_t kitBytes[12];
    int32_t width;
    int32_t height;
    uint8_t format;
    uint8_t mipCount;
    uint8_t kitTail[2];
};
static_assert(sizeof(SubstanceTextureRequest) == 24);

// The host's answer for an image input, pushed by address as the input's value and read by the kit after
// each image callback: pixels (8-bit RGBA for format 0, 16-bit RGBA for 16, top row first) and their
// size; the request's last twelve bytes follow.
struct SubstanceTextureInputDesc
{
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t zero;
    uint8_t mipCount;
    uint8_t pad;
    uint8_t request[12];
};

// The resources record: bytes 4..35 one entry per processor core, the memory budget (bytes, 0 without
// limit) at byte 68.
inline constexpr size_t kSubstanceResourcesSize = 88;
inline constexpr size_t kSubstanceResourcesCoresOffset = 4;
inline constexpr size_t kSubstanceResourcesBudgetOffset = 68;

// Input push options.
inline constexpr unsigned kSubstancePushHint = 0x800;
// Output push options.
inline constexpr unsigned kSubstanceOutputsByUID = 2;

// Engine context.
int substanceContextInit(SubstanceContext** context, void* user, unsigned mode, int reserved);
int substanceContextSetCallback(SubstanceContext* context, int number, void* function);
int substanceContextRelease(SubstanceContext* context);

// Linker.
int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned mode, int reserved);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, int number, void* function, void* user);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// Adds every graph of a package; UIDs already used in this link are renumbered and reported.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size);
// A new output made of channels of existing outputs.
int substanceLinkerHandleCreateOutputCompEx(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned formatCode,
                                           int mipmaps, int mode, const SubstanceShuffleDesc* desc);
// Fixes an input (its linked UID) to constant values; it is no longer an input of the handle.
int substanceLinkerHandleSetConstInputValues(SubstanceLinkerHandle* handle, unsigned uid, const int32_t values[4]);
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int mode, unsigned uid);
// The binary holds every shuffled output with a selected source; it lives until the handle is released.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** binary, size_t* size);

// Engine handle over a linked binary (size 0: the binary's own header gives it).
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* binary, size_t size, void* reserved);
int substanceHandleRelease(SubstanceHandle* handle);
int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc);
int substanceHandleGetOutputDesc(SubstanceHandle* handle, unsigned index, SubstanceOutputDesc* desc);
int substanceHandlePushSetInput(SubstanceHandle* handle, unsigned options, unsigned index, unsigned type,
                                const void* value, void* reserved);
int substanceHandlePushOutputs(SubstanceHandle* handle, unsigned options, const uint32_t* uids, unsigned count, void* reserved);
int substanceHandleSetResources(SubstanceHandle* handle, unsigned reserved, const void* resources, unsigned a, unsigned b);
int substanceHandleApplyResources(SubstanceHandle* handle, unsigned reserved);
// Generates every pushed output, calling the output callback for each; the pushed list empties.
int substanceHandleStart(SubstanceHandle* handle, unsigned flags);
// Takes a generated output by UID (mode 2) into the host's record.
int substanceHandleGetOutputs(SubstanceHandle* handle, unsigned mode, unsigned uid, unsigned count, SubstanceOutput* out);
// Ends the job: outputs not taken are freed.
int substanceHandleFlush(SubstanceHandle* handle);
