/*
 * Links procedural graphs into one binary and runs that binary to produce 8-bit RGBA textures,
 * behind a C-style API. On the linking side, packages are pushed first so that their graph UIDs
 * exist, then outputs are composed from channels of graph outputs, inputs may be fixed and sources
 * selected, and the link writes the kept graphs and outputs as bytes. On the engine side, a handle
 * reads those bytes back, takes input values and a queue of wanted outputs, and evaluates, packs
 * and mip-maps them on start. Finished buffers wait in the handle until the host collects them or
 * a flush frees them. Both kinds of handle keep a plain pointer to their context, so the context
 * must outlive them.
 */
#include "Platform/ProceduralKit/ProceduralKit.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Platform/ProceduralKit/ProceduralGenerators.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"

using namespace ProceduralKit;

namespace
{
constexpr uint32_t kBinaryMagic = 0x424C505A; // "ZPLB"
constexpr uint32_t kBinaryVersion = 1;
// Whatever the budget, one output never holds more than this while it is generated.
constexpr uint64_t kMaxWorkingBytes = 1ull << 30;

// A value fixed at link time. It is stored as four integers whatever the input's type, and becomes
// floats when the engine handle is made.
struct FixedInput
{
    uint32_t uid;
    int32_t values[4];
};

// One graph of the link with the inputs fixed for it. Its UIDs are those after renaming, not
// necessarily the ones in the package.
struct GraphInstance
{
    Graph graph;
    std::vector<FixedInput> fixed;
};

// An output the host composed: each of its four channels names a graph output by UID and one of
// that output's channels. Naming sources by UID rather than by index lets the link drop unused
// graphs without rewriting the outputs.
struct ShuffledOutput
{
    uint32_t uid = 0;
    uint32_t formatCode = 0;
    uint32_t mipmaps = 0;
    SubstanceShuffleDesc desc{};
};

// Where a graph output lives: its instance and node.
struct SourceRef
{
    size_t instance = 0;
    size_t node = 0;
};

// Searches the outputs of every instance and takes the first match, which is enough because the
// linker gives repeated UIDs a fresh value. On failure ref stays as it was.
bool FindSource(const std::vector<GraphInstance>& instances, uint32_t uid, SourceRef& ref)
{
    for (size_t i = 0; i < instances.size(); ++i)
        for (const OutputDef& output : instances[i].graph.outputs)
            if (output.uid == uid)
            {
                ref = {i, output.node};
                return true;
            }
    return false;
}

// Writes the layout that ReadBinary expects, field for field. A change to the order or the set of
// fields here must be made there too, together with a new kBinaryVersion.
void WriteBinary(const std::vector<GraphInstance>& instances, const std::vector<ShuffledOutput>& outputs,
                 std::vector<uint8_t>& out)
{
    out.clear();
    PutU32(out, kBinaryMagic);
    PutU32(out, kBinaryVersion);
    PutU32(out, 0); // total size, patched below
    PutU32(out, uint32_t(instances.size()));
    for (const GraphInstance& instance : instances)
    {
        WriteGraph(instance.graph, out);
        PutU32(out, uint32_t(instance.fixed.size()));
        for (const FixedInput& fixed : instance.fixed)
        {
            PutU32(out, fixed.uid);
            for (int32_t v : fixed.values)
                PutU32(out, uint32_t(v));
        }
    }
    PutU32(out, uint32_t(outputs.size()));
    for (const ShuffledOutput& output : outputs)
    {
        PutU32(out, output.uid);
        PutU32(out, output.formatCode);
        PutU32(out, output.mipmaps);
        PutU32(out, output.desc.flags);
        for (const SubstanceChannelEntry& entry : output.desc.channels)
        {
            PutU32(out, entry.sourceUID);
            PutU32(out, entry.channel);
            PutF32(out, entry.scale);
            PutF32(out, entry.bias);
        }
    }
    const uint32_t total = uint32_t(out.size());
    // The size sits at byte 8, after the 4-byte magic and the 4-byte version. ReadBinary finds it
    // there as header[2].
    std::memcpy(out.data() + 8, &total, 4);
}

// Rebuilds instances and outputs from linked bytes. The vectors may be partly filled when it
// returns false, so callers must drop them then.
bool ReadBinary(const void* data, size_t size, std::vector<GraphInstance>& instances, std::vector<ShuffledOutput>& outputs)
{
    if (data == nullptr)
        return false;
    if (size == 0)
    {
        // A stored binary travels without its size: its header holds it.
        uint32_t header[3];
        std::memcpy(header, data, sizeof(header));
        if (header[0] != kBinaryMagic)
            return false;
        size = header[2];
    }
    ByteReader in(data, size);
    uint32_t magic = 0, version = 0, total = 0, count = 0;
    in.U32(magic);
    in.U32(version);
    in.U32(total);
    // The recorded total must equal the given size exactly, so a binary that was cut short or has
    // extra bytes behind it is refused before any list is read.
    if (!in.Ok() || magic != kBinaryMagic || version != kBinaryVersion || total != size)
        return false;
    if (!in.U32(count) || count == 0 || count > kMaxGraphs * 8)
        return false;
    instances.resize(count);
    // count is reused for the list lengths inside this loop. That does not disturb the loop, which
    // runs over the already resized vector.
    for (GraphInstance& instance : instances)
    {
        if (!ReadGraph(in, instance.graph) || !in.U32(count) || count > kMaxInputs)
            return false;
        instance.fixed.resize(count);
        for (FixedInput& fixed : instance.fixed)
        {
            in.U32(fixed.uid);
            for (int32_t& v : fixed.values)
                in.U32(reinterpret_cast<uint32_t&>(v));
        }
    }
    if (!in.U32(count) || count > kMaxOutputs * 64)
        return false;
    outputs.resize(count);
    for (ShuffledOutput& output : outputs)
    {
        in.U32(output.uid);
        in.U32(output.formatCode);
        in.U32(output.mipmaps);
        in.U32(output.desc.flags);
        for (SubstanceChannelEntry& entry : output.desc.channels)
        {
            in.U32(entry.sourceUID);
            in.U32(entry.channel);
            in.F32(entry.scale);
            in.F32(entry.bias);
            SourceRef ref;
            // Every channel must point at an existing graph output and at component 0 to 3.
            // substanceHandleStart relies on this: it looks the sources up again without testing
            // the result.
            if (!in.Ok() || entry.channel > 3 || !FindSource(instances, entry.sourceUID, ref))
                return false;
        }
    }
    // Bytes left over after the last output also make the binary invalid.
    return in.Ok() && in.AtEnd();
}

// Counts the levels of a full chain down to 1 × 1, driven by the longer side. For 256 × 64 the
// side halves eight times, from 256 to 1, which gives 9 levels.
int MipCount(int width, int height)
{
    int levels = 1;
    for (int size = width > height ? width : height; size > 1; size >>= 1)
        ++levels;
    return levels;
}
} // namespace

// Holds the host's callbacks and its user pointer. Each callback is optional, and its absence is
// handled where it would be called.
struct SubstanceContext
{
    void* user = nullptr;
    SubstanceOutputCompletedFunction outputCompleted = nullptr;
    SubstanceOutOfMemoryFunction outOfMemory = nullptr;
    SubstanceMallocFunction allocate = nullptr;
    SubstanceFreeFunction release = nullptr;
    SubstanceInputImageFunction inputImage = nullptr;
    SubstanceEmptyFunction empty = nullptr;

    // Gives 16-byte aligned memory from the host's allocator when there is one. Output buffers
    // come from here, so whoever ends up owning one must release it with the matching function.
    void* Allocate(size_t bytes) const
    {
        if (allocate)
            return allocate(bytes, 16);
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 bytes become 32.
        return std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
    }
    // Must pair with the source Allocate used. A host that sets its own malloc has to set its own
    // free as well, and keep both while buffers are outstanding.
    void Free(void* p) const
    {
        if (release)
            release(p);
        else
            std::free(p);
    }
};

struct SubstanceLinkerContext
{
    SubstanceUIDCollisionFunction collision = nullptr;
    void* collisionUser = nullptr;
};

// State of one link. Instances and shuffled outputs are only appended to, so a source that was
// checked when an output was created can still be found at link time.
struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    std::vector<GraphInstance> instances;
    std::vector<ShuffledOutput> shuffled;
    // Input and output UIDs share this one set, so an output whose UID equals an earlier input's
    // UID counts as a collision too.
    std::set<uint32_t> usedUIDs;
    // UIDs of graph outputs, not of the shuffled outputs built from them.
    std::set<uint32_t> selected;
    // Backs the pointer that substanceLinkerHandleLink returns.
    std::vector<uint8_t> binary;
    uint32_t nextUID = 0x10000000;

    // Hands out the next number that nothing in this link uses, and marks it as used at once. Zero
    // is skipped in case the counter wraps.
    uint32_t FreshUID()
    {
        while (usedUIDs.count(nextUID) || nextUID == 0)
            ++nextUID;
        usedUIDs.insert(nextUID);
        return nextUID++;
    }
};

// State of one loaded binary. The instances, outputs and inputs lists keep their length after
// init, so indexes given to the host and references into them stay valid.
struct SubstanceHandle
{
    // An input the host can still set; its position in the inputs list is the index the host uses.
    struct Input
    {
        size_t instance;
        uint32_t uid;
        uint32_t type;
        float defaults[4];
        // Borrowed from the host and not copied. It is read during substanceHandleStart, so the
        // descriptor and its pixels must still exist then.
        const SubstanceTextureInputDesc* image = nullptr;
    };
    // A finished output that the host has not collected. The handle owns its buffer until then.
    struct Completed
    {
        uint32_t uid;
        SubstanceOutput output;
    };

    SubstanceContext* context = nullptr;
    std::vector<GraphInstance> instances;
    std::vector<ShuffledOutput> outputs;
    std::vector<Input> inputs;
    // Maps input UID to value, one map for each instance. Only fixed and pushed inputs have an
    // entry here; defaults are not copied in.
    std::vector<InputValues> values; // per instance
    std::vector<uint32_t> pending;
    std::vector<Completed> completed;
    // Working memory limit in bytes set by the host. Zero means no host limit, and
    // kMaxWorkingBytes still applies.
    uint32_t budget = 0;
};

// Engine context.

int substanceContextInit(SubstanceContext** context, void* user, unsigned, int)
{
    if (context == nullptr)
        return kSubstanceBadArgument;
    *context = new SubstanceContext;
    (*context)->user = user;
    return kSubstanceOk;
}

// The function arrives as a bare pointer and is cast by number, so its real signature must match
// that slot. Passing null clears the slot and brings back the behaviour without a callback.
int substanceContextSetCallback(SubstanceContext* context, int number, void* function)
{
    if (context == nullptr)
        return kSubstanceBadArgument;
    switch (number)
    {
    case kSubstanceCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<SubstanceOutputCompletedFunction>(function); break;
    case kSubstanceCallbackOutOfMemory: context->outOfMemory = reinterpret_cast<SubstanceOutOfMemoryFunction>(function); break;
    case kSubstanceCallbackMalloc: context->allocate = reinterpret_cast<SubstanceMallocFunction>(function); break;
    case kSubstanceCallbackFree: context->release = reinterpret_cast<SubstanceFreeFunction>(function); break;
    case kSubstanceCallbackInputImage: context->inputImage = reinterpret_cast<SubstanceInputImageFunction>(function); break;
    case kSubstanceCallbackEmpty: context->empty = reinterpret_cast<SubstanceEmptyFunction>(function); break;
    default: return kSubstanceBadArgument;
    }
    return kSubstanceOk;
}

int substanceContextRelease(SubstanceContext* context)
{
    delete context;
    return kSubstanceOk;
}

// Linker.

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned, int)
{
    if (context == nullptr)
        return kSubstanceBadArgument;
    *context = new SubstanceLinkerContext;
    return kSubstanceOk;
}

int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, int number, void* function, void* user)
{
    if (context == nullptr || number != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceBadArgument;
    context->collision = reinterpret_cast<SubstanceUIDCollisionFunction>(function);
    context->collisionUser = user;
    return kSubstanceOk;
}

int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    delete context;
    return kSubstanceOk;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceBadArgument;
    *handle = new SubstanceLinkerHandle;
    (*handle)->context = context;
    return kSubstanceOk;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    delete handle;
    return kSubstanceOk;
}

// Reads a package and adds its graphs to the link. Pushing the same package twice is allowed: the
// second copy's UIDs are all taken, so each gets a fresh one and the two copies can be addressed
// separately.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, size_t size)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    Package package;
    if (!ReadPackage(data, size, package, nullptr))
        return kSubstanceBadData;
    for (Graph& graph : package.graphs)
    {
        // A UID met before in this link gets a fresh one, reported to the host, and every reference
        // of the graph follows.
        std::map<uint32_t, uint32_t> inputMap;
        for (InputDef& input : graph.inputs)
        {
            // insert reports whether the UID was new. If a first graph used input 5 and this one
            // does too, this one's input becomes 0x10000000 when that is the first fresh number.
            if (handle->usedUIDs.insert(input.uid).second)
                continue;
            const uint32_t fresh = handle->FreshUID();
            inputMap[input.uid] = fresh;
            if (handle->context->collision)
                handle->context->collision(handle->context->collisionUser, kSubstanceUIDInput, input.uid, fresh);
            input.uid = fresh;
        }
        // Nodes refer to inputs by UID, both for images and for bound parameters, so both kinds of
        // reference must follow the renaming. Otherwise they would name the input of an earlier
        // graph.
        for (Node& node : graph.nodes)
        {
            if (auto it = inputMap.find(node.imageInput); it != inputMap.end())
                node.imageInput = it->second;
            for (ParamBinding& binding : node.bindings)
                if (auto it = inputMap.find(binding.inputUID); it != inputMap.end())
                    binding.inputUID = it->second;
        }
        // Outputs need no map, because they refer to their node by index and only their own UID
        // changes.
        for (OutputDef& output : graph.outputs)
        {
            if (handle->usedUIDs.insert(output.uid).second)
                continue;
            const uint32_t fresh = handle->FreshUID();
            if (handle->context->collision)
                handle->context->collision(handle->context->collisionUser, kSubstanceUIDOutput, output.uid, fresh);
            output.uid = fresh;
        }
        handle->instances.push_back(GraphInstance{std::move(graph), {}});
    }
    return kSubstanceOk;
}

// Composes a new output from four channel entries. The packages holding its sources must have been
// pushed already, and the sources are named by their UIDs after renaming. The new UID comes from
// the same pool as the graphs' own.
int substanceLinkerHandleCreateOutputCompEx(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned formatCode,
                                           int mipmaps, int, const SubstanceShuffleDesc* desc)
{
    if (handle == nullptr || newUID == nullptr || desc == nullptr)
        return kSubstanceBadArgument;
    if (formatCode != kSubstanceFormatRGBA8)
        return kSubstanceUnsupportedFormat;
    for (const SubstanceChannelEntry& entry : desc->channels)
    {
        SourceRef ref;
        if (entry.channel > 3 || !FindSource(handle->instances, entry.sourceUID, ref))
            return kSubstanceUnknownUID;
    }
    ShuffledOutput output;
    output.uid = handle->FreshUID();
    output.formatCode = formatCode;
    output.mipmaps = mipmaps != 0 ? 1 : 0;
    output.desc = *desc;
    // Bit 0 of the flags says that scale and bias are in use. When it is clear the values are
    // zeroed, so whatever the caller left in them does not reach the binary; the engine then
    // copies the channel unchanged.
    if ((output.desc.flags & 1) == 0)
        for (SubstanceChannelEntry& entry : output.desc.channels)
            entry.scale = entry.bias = 0.0f;
    handle->shuffled.push_back(output);
    *newUID = output.uid;
    return kSubstanceOk;
}

// Fixes a non-image input for this link. A fixed input is later missing from the engine handle's
// input list, so the host can no longer set it. Fixing the same input again replaces the earlier
// value.
int substanceLinkerHandleSetConstInputValues(SubstanceLinkerHandle* handle, unsigned uid, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceBadArgument;
    for (GraphInstance& instance : handle->instances)
        for (const InputDef& input : instance.graph.inputs)
            if (input.uid == uid && input.type != kInputImage)
            {
                FixedInput fixed{uid, {values[0], values[1], values[2], values[3]}};
                for (FixedInput& existing : instance.fixed)
                    if (existing.uid == uid)
                    {
                        existing = fixed;
                        return kSubstanceOk;
                    }
                instance.fixed.push_back(fixed);
                return kSubstanceOk;
            }
    return kSubstanceUnknownUID;
}

// Adds one graph output to the selection, or empties the selection. A common order is to unselect
// all and then select the sources one by one, since selections add up.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, int mode, unsigned uid)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    if (mode == Substance_Linker_Select_UnselectAll)
    {
        handle->selected.clear();
        return kSubstanceOk;
    }
    if (mode != Substance_Linker_Select_Select)
        return kSubstanceBadArgument;
    SourceRef ref;
    if (!FindSource(handle->instances, uid, ref))
        return kSubstanceUnknownUID;
    handle->selected.insert(uid);
    return kSubstanceOk;
}

// Builds the binary from the current selection. The returned bytes belong to the linker handle and
// are valid until the next link or the handle's release, so the host must copy them if it needs
// them longer.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** binary, size_t* size)
{
    if (handle == nullptr || binary == nullptr || size == nullptr)
        return kSubstanceBadArgument;
    // Only the shuffled outputs of selected sources, and only the graphs they read, are kept.
    std::vector<ShuffledOutput> outputs;
    std::set<size_t> used;
    for (const ShuffledOutput& output : handle->shuffled)
    {
        bool wanted = false;
        // One selected source among the four channels is enough to keep the output.
        for (const SubstanceChannelEntry& entry : output.desc.channels)
            wanted = wanted || handle->selected.count(entry.sourceUID) != 0;
        if (!wanted)
            continue;
        outputs.push_back(output);
        // All four sources are recorded, even the unselected ones, because the output cannot be
        // built without every graph it reads. The set keeps each instance once, in ascending
        // order.
        for (const SubstanceChannelEntry& entry : output.desc.channels)
        {
            SourceRef ref;
            FindSource(handle->instances, entry.sourceUID, ref);
            used.insert(ref.instance);
        }
    }
    if (outputs.empty())
        return kSubstanceNothingSelected;
    std::vector<GraphInstance> instances;
    for (size_t i : used)
        instances.push_back(handle->instances[i]);
    WriteBinary(instances, outputs, handle->binary);
    *binary = handle->binary.data();
    *size = handle->binary.size();
    return kSubstanceOk;
}

// Engine handle.

int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* binary, size_t size, void*)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceBadArgument;
    auto made = std::make_unique<SubstanceHandle>();
    if (!ReadBinary(binary, size, made->instances, made->outputs))
        return kSubstanceBadData;
    made->context = context;
    made->values.resize(made->instances.size());
    for (size_t i = 0; i < made->instances.size(); ++i)
    {
        const GraphInstance& instance = made->instances[i];
        // The stored integers are converted by value, so a fixed 3 becomes 3.0f, not the float
        // with the same bits.
        for (const FixedInput& fixed : instance.fixed)
            made->values[i][fixed.uid] = {float(fixed.values[0]), float(fixed.values[1]), float(fixed.values[2]),
                                          float(fixed.values[3])};
        for (const InputDef& input : instance.graph.inputs)
        {
            bool fixed = false;
            for (const FixedInput& f : instance.fixed)
                fixed = fixed || f.uid == input.uid;
            // Skipping fixed inputs also closes the gap in the numbering: with inputs A, B, C and
            // B fixed, C gets index 1. Hosts should find inputs by the UID in the description, not
            // by their place in the graph.
            if (fixed)
                continue;
            SubstanceHandle::Input record{i, input.uid, input.type, {}, nullptr};
            std::memcpy(record.defaults, input.defaults, sizeof(record.defaults));
            made->inputs.push_back(record);
        }
    }
    *handle = made.release();
    return kSubstanceOk;
}

// Flushes first because the uncollected buffers are freed through the context, which must
// therefore still exist here.
int substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    substanceHandleFlush(handle);
    delete handle;
    return kSubstanceOk;
}

int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceBadArgument;
    if (index >= handle->inputs.size())
        return kSubstanceNotFound;
    const SubstanceHandle::Input& input = handle->inputs[index];
    desc->uid = input.uid;
    desc->type = input.type;
    std::memcpy(desc->defaults, input.defaults, sizeof(desc->defaults));
    return kSubstanceOk;
}

int substanceHandleGetOutputDesc(SubstanceHandle* handle, unsigned index, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceBadArgument;
    if (index >= handle->outputs.size())
        return kSubstanceNotFound;
    desc->uid = handle->outputs[index].uid;
    desc->formatCode = handle->outputs[index].formatCode;
    desc->mipmaps = handle->outputs[index].mipmaps;
    return kSubstanceOk;
}

// Stores a value for one input, which takes effect at the next start and stays until it is pushed
// again. The type must be the input's own, because it decides how many bytes are read from value.
int substanceHandlePushSetInput(SubstanceHandle* handle, unsigned options, unsigned index, unsigned type,
                                const void* value, void*)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    if (index >= handle->inputs.size())
        return kSubstanceNotFound;
    SubstanceHandle::Input& input = handle->inputs[index];
    if (type != input.type)
        return kSubstanceBadArgument;
    if (options & kSubstancePushHint)
        return kSubstanceOk; // hints only help a kit that caches; this one evaluates whole graphs
    if (value == nullptr)
        return kSubstanceBadArgument;
    if (type == kInputImage)
    {
        input.image = static_cast<const SubstanceTextureInputDesc*>(value);
        return kSubstanceOk;
    }
    std::array<float, 4> v{};
    // Types 0 to 3 are one to four floats, type 4 is a single integer, and types 8, 9 and 10 are
    // two, three and four integers: type 9 gives 9 - 6 = 3. Components that are not read stay 0.
    const int count = (type <= 3) ? int(type) + 1 : (type == 4 ? 1 : int(type) - 6);
    for (int c = 0; c < count && c < 4; ++c)
    {
        // memcpy reads the components without asking for any alignment of the host's pointer.
        if (type <= 3)
            std::memcpy(&v[size_t(c)], static_cast<const uint8_t*>(value) + 4 * c, 4);
        else
        {
            int32_t i = 0;
            std::memcpy(&i, static_cast<const uint8_t*>(value) + 4 * c, 4);
            v[size_t(c)] = float(i);
        }
    }
    handle->values[input.instance][input.uid] = v;
    return kSubstanceOk;
}

// Queues outputs for the next start. All UIDs are checked before the first is queued, so a call
// with one unknown UID leaves the queue unchanged. With the hint option the UIDs are checked and
// nothing is queued.
int substanceHandlePushOutputs(SubstanceHandle* handle, unsigned options, const uint32_t* uids, unsigned count, void*)
{
    if (handle == nullptr || (uids == nullptr && count != 0) || (options & kSubstanceOutputsByUID) == 0)
        return kSubstanceBadArgument;
    for (unsigned i = 0; i < count; ++i)
    {
        bool known = false;
        for (const ShuffledOutput& output : handle->outputs)
            known = known || output.uid == uids[i];
        if (!known)
            return kSubstanceUnknownUID;
    }
    if (options & kSubstancePushHint)
        return kSubstanceOk;
    for (unsigned i = 0; i < count; ++i)
    {
        // An output already waiting is not queued again, so each one is generated at most once in
        // a start.
        bool queued = false;
        for (uint32_t uid : handle->pending)
            queued = queued || uid == uids[i];
        if (!queued)
            handle->pending.push_back(uids[i]);
    }
    return kSubstanceOk;
}

// Only the 4-byte budget is taken out of the resource block; the other fields are not read. The
// host may call this from its out-of-memory callback to raise the limit.
int substanceHandleSetResources(SubstanceHandle* handle, unsigned, const void* resources, unsigned, unsigned)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceBadArgument;
    std::memcpy(&handle->budget, static_cast<const uint8_t*>(resources) + kSubstanceResourcesBudgetOffset, 4);
    return kSubstanceOk;
}

// There is nothing to apply: substanceHandleStart reads the budget directly.
int substanceHandleApplyResources(SubstanceHandle* handle, unsigned) { return handle ? kSubstanceOk : kSubstanceBadArgument; }

namespace
{
// Answers a graph's image nodes through the host's image callback and the descriptor it pushed.
class HandleImages final : public ImageInputSource
{
public:
    HandleImages(SubstanceHandle& handle, size_t instance) : m_Handle(handle), m_Instance(instance) {}
    // Finds the input among those of this instance, lets the host supply the image, and converts
    // it to 8-bit. The returned view points into m_Pixels, so it holds only until the next call on
    // this object. It has the size of the host's descriptor, which may differ from the size asked
    // for.
    bool GetImage(uint32_t uid, int width, int height, InputImageView& out) override
    {
        for (size_t index = 0; index < m_Handle.inputs.size(); ++index)
        {
            SubstanceHandle::Input& input = m_Handle.inputs[index];
            if (input.instance != m_Instance || input.uid != uid)
                continue;
            SubstanceTextureRequest request{};
            request.width = width;
            request.height = height;
            request.format = 0;
            request.mipCount = 1;
            // The callback runs before input.image is read, so the host can push the descriptor
            // from inside it and have it used right away.
            if (m_Handle.context->inputImage)
                m_Handle.context->inputImage(&m_Handle, m_Handle.context->user, unsigned(index), kInputImage, &request);
            const SubstanceTextureInputDesc* desc = input.image;
            if (desc == nullptr || desc->pixels == nullptr || desc->width == 0 || desc->height == 0)
                return false;
            const size_t count = size_t(desc->width) * desc->height * 4;
            m_Pixels.resize(count);
            // Format 16 holds 16 bits per channel, and the high byte is kept: 0x80FF becomes 0x80.
            // Format 0 is already 8-bit. Other formats leave the input without an image.
            if (desc->format == 16)
                for (size_t i = 0; i < count; ++i)
                    m_Pixels[i] = uint8_t(static_cast<const uint16_t*>(desc->pixels)[i] >> 8);
            else if (desc->format == 0)
                std::memcpy(m_Pixels.data(), desc->pixels, count);
            else
                return false;
            out = {desc->width, desc->height, m_Pixels.data()};
            return true;
        }
        return false;
    }

private:
    SubstanceHandle& m_Handle;
    size_t m_Instance;
    std::vector<uint8_t> m_Pixels;
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v)
{
    v = v > 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; // NaN gives 0
    return uint8_t(v * 255.0f + 0.5f);
}

// Box-filters level 0 down to 1 × 1 in place after it.
void BuildMips(uint8_t* pixels, int width, int height, int levels)
{
    uint8_t* source = pixels;
    for (int level = 1; level < levels; ++level)
    {
        // A side that has reached 1 stays at 1 while the other goes on halving, as in 4 × 1, 2 ×
        // 1, 1 × 1. This must match the size sum in substanceHandleStart, or the levels would not
        // fit the buffer.
        const int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
        uint8_t* target = source + size_t(width) * height * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The second sample is held at the edge, so an image of height 1 uses its only
                    // row twice. Texels 10 and 20 then sum to 60, and (60 + 2) / 4 gives 15.
                    const int x0 = x * 2 < width ? x * 2 : width - 1, x1 = x * 2 + 1 < width ? x * 2 + 1 : width - 1;
                    const int y0 = y * 2 < height ? y * 2 : height - 1, y1 = y * 2 + 1 < height ? y * 2 + 1 : height - 1;
                    const int sum = source[(size_t(y0) * width + x0) * 4 + c] + source[(size_t(y0) * width + x1) * 4 + c] +
                                    source[(size_t(y1) * width + x0) * 4 + c] + source[(size_t(y1) * width + x1) * 4 + c];
                    target[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        source = target;
        width = w;
        height = h;
    }
}
} // namespace

// Generates the queued outputs one after another. A failing output is skipped and the rest still
// run, so the result is that of the last failure, or OK when there was none. Failed outputs leave
// the queue and must be pushed again.
int substanceHandleStart(SubstanceHandle* handle, unsigned)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    std::vector<uint32_t> pending;
    // Taking the queue over first lets a callback push more outputs without disturbing the loop;
    // they wait for the next start.
    pending.swap(handle->pending);
    // Node images by instance, kept for this call only. Outputs that share a graph evaluate it
    // once, and the next start evaluates again with the values set by then.
    std::map<size_t, std::vector<Image4f>> evaluated;
    int result = kSubstanceOk;
    for (uint32_t uid : pending)
    {
        size_t index = 0;
        // The search ends on a match, since only UIDs found in the outputs list can enter the
        // queue.
        while (index < handle->outputs.size() && handle->outputs[index].uid != uid)
            ++index;
        const ShuffledOutput& output = handle->outputs[index];
        SourceRef refs[4];
        for (int c = 0; c < 4; ++c)
            FindSource(handle->instances, output.desc.channels[c].sourceUID, refs[c]);
        // The graph behind channel 0 sets the size of the output. The graphs of the other channels
        // must come to the same size, which is tested below.
        const size_t instance = refs[0].instance;
        int width = 0, height = 0;
        GetOutputSize(handle->instances[instance].graph, handle->values[instance], width, height);

        // The host may raise the budget when told that the work does not fit; it has four tries.
        const uint64_t need = EstimateWorkingBytes(handle->instances[instance].graph, width, height);
        // The budget is read again on every try, so the loop ends as soon as the host has raised
        // it far enough. Without a callback it does not run at all.
        for (int attempt = 0; attempt < 4 && handle->budget != 0 && need > handle->budget && handle->context->outOfMemory; ++attempt)
            handle->context->outOfMemory(handle, handle->context->user);
        if ((handle->budget != 0 && need > handle->budget) || need > kMaxWorkingBytes)
        {
            result = kSubstanceOutOfMemory;
            continue;
        }
        bool sizesAgree = true;
        for (int c = 0; c < 4; ++c)
        {
            if (!evaluated.count(refs[c].instance))
            {
                int w = 0, h = 0;
                GetOutputSize(handle->instances[refs[c].instance].graph, handle->values[refs[c].instance], w, h);
                HandleImages images(*handle, refs[c].instance);
                EvaluateGraph(handle->instances[refs[c].instance].graph, handle->values[refs[c].instance], w, h, images,
                              evaluated[refs[c].instance]);
            }
            const Image4f& source = evaluated[refs[c].instance][refs[c].node];
            // The packing loop walks all four sources with one texel count, so a source of another
            // size would be read at the wrong places or past its end.
            sizesAgree = sizesAgree && source.width == width && source.height == height;
        }
        if (!sizesAgree)
        {
            result = kSubstanceBadData;
            continue;
        }
        const int levels = output.mipmaps ? MipCount(width, height) : 1;
        size_t bytes = 0;
        // Adds up the levels, which lie one behind the other in a single buffer. For 256 × 256
        // with mipmaps that is 87381 texels, or 349524 bytes.
        for (int level = 0, w = width, h = height; level < levels; ++level, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
            bytes += size_t(w) * size_t(h) * 4;
        auto* pixels = static_cast<uint8_t*>(handle->context->Allocate(bytes));
        if (pixels == nullptr)
        {
            result = kSubstanceOutOfMemory;
            continue;
        }
        const size_t count = size_t(width) * size_t(height);
        for (int c = 0; c < 4; ++c)
        {
            const SubstanceChannelEntry& entry = output.desc.channels[c];
            // The pointer starts at the wanted component and advances four floats per texel: for
            // channel 2, texel 3 is float 14. Rows are copied in order, so the buffer keeps the
            // bottom row first.
            const float* source = evaluated[refs[c].instance][refs[c].node].pixels.data() + entry.channel;
            const bool affine = (output.desc.flags & 1) != 0;
            // Scale and bias come before the clamp, so a scale of -1 with a bias of 1 inverts a
            // channel: 0.25 becomes 0.75, stored as 191.
            for (size_t i = 0; i < count; ++i)
                pixels[i * 4 + size_t(c)] = ToByte(affine ? source[i * 4] * entry.scale + entry.bias : source[i * 4]);
        }
        BuildMips(pixels, width, height, levels);
        SubstanceHandle::Completed done{uid, {}};
        done.output.buffer = pixels;
        done.output.width = uint16_t(width);
        done.output.height = uint16_t(height);
        done.output.mipCount = uint8_t(levels);
        // The result is stored before the callback runs, so the host can collect it from inside
        // the callback.
        handle->completed.push_back(done);
        if (handle->context->outputCompleted)
            handle->context->outputCompleted(handle, unsigned(index), handle->context->user);
    }
    return result;
}

// Hands over one finished output by UID. The buffer then belongs to the host, which must free it:
// the entry is erased, so a later flush does not touch it. If the same UID was finished several
// times, the oldest comes first.
int substanceHandleGetOutputs(SubstanceHandle* handle, unsigned mode, unsigned uid, unsigned count, SubstanceOutput* out)
{
    if (handle == nullptr || out == nullptr || mode != kSubstanceOutputsByUID || count != 1)
        return kSubstanceBadArgument;
    for (auto it = handle->completed.begin(); it != handle->completed.end(); ++it)
        if (it->uid == uid)
        {
            *out = it->output;
            handle->completed.erase(it);
            return kSubstanceOk;
        }
    return kSubstanceNotFound;
}

// Frees the results that were not collected and forgets the queued outputs. Input values and the
// budget stay as they are.
int substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceBadArgument;
    for (SubstanceHandle::Completed& done : handle->completed)
        handle->context->Free(done.output.buffer);
    handle->completed.clear();
    handle->pending.clear();
    return kSubstanceOk;
}
