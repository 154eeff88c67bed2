/*
 * Keeps the process-wide device pointers and the behaviour that devices inherit.
 * InitializeGfxDevice turns the selected API into a device kind, has a client made with the
 * creation flags and installs it through SetGfxDevice; DestroyGfxDevice takes it all down again.
 * The API and flags are read at that moment, so they must be set beforehand. CPU skinning goes in
 * batches of BeginSkinning, SkinMesh for each mesh and EndSkinning. The texture id map has its own
 * mutex and the id counters are atomic, while the device pointers are plain variables that must
 * not change while another thread reads them.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Math/Matrix4x4.h"

// Installs the forwarder of the current device as the player's device, or the default (GfxDevicePlayerInterface.cpp).
void InstallPlayerGfxDevice(bool installed);

namespace
{
// Holds the last id given out: the first fetch_add returns 10 and CreateTextureID adds one, giving
// 11.
std::atomic<uint32_t> gTextureIDCounter{10};
std::atomic<uint32_t> gComputeBufferIDCounter{0};

GfxDevice* gDevice = nullptr;
GfxDevice* gRealDevice = nullptr;
std::thread::id gRenderThread;
GfxThreadingMode gThreadingMode = kGfxThreadingNone;
RenderingAPI gSelectedRenderingAPI = kRenderingAPINone;
uint32_t gCreationFlags = kGfxCreateDirect;
int gSurfaceWidth = 0;
int gSurfaceHeight = 0;
DoorSlot<IGfxSkinning> gSkinning;

// Indexed directly by renderer kind, so only kinds 0 to 31 have a place.
GfxDeviceMaker gMakers[32] = {};

// The list is built on first use, so a callback registered during static initialisation finds it
// constructed.
std::vector<NativeRenderCallback>& NativeCallbacks()
{
    static std::vector<NativeRenderCallback> callbacks;
    return callbacks;
}

const char kNoRecording[] = "GfxDevice does not support recording";

int RunSkinJob(void* job)
{
    gSkinning.Get().RunJob(job);
    return 0;
}

// Texture ids to native textures.
struct TextureMap
{
    std::mutex lock;
    std::unordered_map<uint32_t, intptr_t> entries;
};
TextureMap* gTextureMap = nullptr;
}

// --- Texture id map ---

void TextureIdMap::Initialize()
{
    // The lock lives inside the map and cannot guard its creation, so the map has to exist before
    // threads share it. The GfxDevice constructor calls this for that reason as well as the
    // accessors below.
    if (gTextureMap == nullptr)
        gTextureMap = new TextureMap();
}

void TextureIdMap::UpdateTexture(TextureID id, intptr_t nativeTexture)
{
    Initialize();
    std::lock_guard<std::mutex> guard(gTextureMap->lock);
    // An id that is already mapped gets the new native texture in place of the old one.
    gTextureMap->entries[id.m_ID] = nativeTexture;
}

void TextureIdMap::RemoveTexture(TextureID id)
{
    Initialize();
    std::lock_guard<std::mutex> guard(gTextureMap->lock);
    gTextureMap->entries.erase(id.m_ID);
}

intptr_t TextureIdMap::QueryNativeTexture(TextureID id)
{
    Initialize();
    std::lock_guard<std::mutex> guard(gTextureMap->lock);
    auto it = gTextureMap->entries.find(id.m_ID);
    // Zero stands for an unknown id, so a texture registered with the value 0 looks the same as
    // one never registered.
    return it != gTextureMap->entries.end() ? it->second : 0;
}

// --- Skinning and native callbacks ---

IGfxSkinning& GetIGfxSkinning()
{
    return gSkinning.Get();
}

void SetIGfxSkinning(IGfxSkinning* skinning)
{
    gSkinning.Set(skinning);
}

void RegisterNativeRenderCallback(NativeRenderCallback callback)
{
    NativeCallbacks().push_back(callback);
}

void UnregisterNativeRenderCallback(NativeRenderCallback callback)
{
    std::vector<NativeRenderCallback>& callbacks = NativeCallbacks();
    // Takes out the first match only: a callback registered twice needs two calls to go. The
    // return has to follow the erase, which shifts the later elements and would upset the index.
    for (size_t i = 0; i < callbacks.size(); ++i)
        if (callbacks[i] == callback)
        {
            callbacks.erase(callbacks.begin() + long(i));
            return;
        }
}

// --- Base device ---

struct GfxDevice::SkinJobList
{
    struct Entry
    {
        void* job;
        VBO* target;
    };
    struct Range
    {
        const SkinJobList* list;
        size_t begin;
        size_t end;
    };
    // Reserved for the begun count: ranges read entries while more are added.
    std::vector<Entry> entries;
    // Submitted jobs hold pointers to these elements, so this vector must not reallocate during a
    // batch either; BeginSkinning reserves one place per job.
    std::vector<Range> ranges;
    size_t capacity = 0;
    // Index of the first entry not yet given to the scheduler; entries from here to the end still
    // wait for a full range or for FinishSkinJobs.
    size_t handedOver = 0;
    size_t perJob = 1;

    // A range of meshes a job, so small meshes pay for their hand-over; no mesh is split.
    static int RunRange(void* data)
    {
        const Range& range = *static_cast<const Range*>(data);
        for (size_t i = range.begin; i < range.end; ++i)
            RunSkinJob(range.list->entries[i].job);
        return 0;
    }
};

GfxDevice::GfxDevice()
{
    // Each shader type starts at the shared null record, so GetBuiltinParamIndices can dereference
    // the pointer before a program has been bound.
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_BuiltinParamIndices[i] = &m_NullParamIndices;
    m_Stats.ResetFrameStats();
    m_SavedStats.ResetFrameStats();
    m_VBOList = new VBOListLink();
    // The head is a sentinel in a circular list: when no buffer is live it links to itself, and a
    // walk ends on coming back to it.
    m_VBOList->prev = m_VBOList->next = m_VBOList;
    TextureIdMap::Initialize();
}

GfxDevice::~GfxDevice()
{
    // Buffers may outlive the device, so they are taken off the list before its head is freed;
    // otherwise they would keep links to deleted memory.
    while (m_VBOList->next != m_VBOList)
        m_VBOList->next->Unlink();
    delete m_VBOList;
    DeleteBatchState(m_Batch);
    delete m_SkinJobs;
    // The built-in values are a member of this object, so the lookups pointing at them are
    // redirected while they still exist.
    if (gDevice == this)
        SetGfxDevice(nullptr);
    if (gRealDevice == this)
        gRealDevice = nullptr;
}

void GfxDevice::OnCreate() {}
void GfxDevice::OnDelete() {}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The matrix elements below are negated in place, so a repeated call with the same value must
    // do nothing or it would undo the earlier flip.
    if (m_InvertProjectionMatrix == invert)
        return;
    m_InvertProjectionMatrix = invert;
    m_BuiltinParamValues.GetVector(kShaderVecProjectionParams).x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const GfxRecordedValue&, const Prismol::PropertySheet*)
{
    ZANTH_LOG_ERROR("%s", kNoRecording);
}

void GfxDevice::RecordSetMaterial(const GfxRecordedValue*, const GfxRecordedValue*, const GfxRecordedValue*,
                                  const GfxRecordedValue*, const GfxRecordedValue&, const Prismol::PropertySheet*)
{
    ZANTH_LOG_ERROR("%s", kNoRecording);
}

void GfxDevice::RecordSetColor(const GfxRecordedValue*, const Prismol::PropertySheet*)
{
    ZANTH_LOG_ERROR("%s", kNoRecording);
}

void GfxDevice::RecordEnableFog(FogMode, const GfxRecordedValue&, const GfxRecordedValue&, const GfxRecordedValue&,
                                const GfxRecordedValue*, const Prismol::PropertySheet*)
{
    ZANTH_LOG_ERROR("%s", kNoRecording);
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], uint32_t transformType)
{
    SetWorldMatrix(matrix);
    // The low two bits are the normalization mode and bit 2 the backface flag: a type of 6 gives
    // mode 2 with backface on.
    SetNormalizationBackface(int(transformType & 3), ((transformType >> 2) & 1) != 0);
}

void GfxDevice::SetInverseScale(float invScale)
{
    m_BuiltinParamValues.GetScale() = Vector4f(0, 0, 0, invScale);
}

void GfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    // Copies the contents into the device's own block, so the caller may change or free its block
    // before the draw.
    m_MaterialProperties.GetProperties().assign(block.GetProperties().begin(), block.GetProperties().end());
    m_MaterialProperties.GetValues().assign(block.GetValues().begin(), block.GetValues().end());
}

GpuProgram* GfxDevice::CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output)
{
    return ::CreateGpuProgram(source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::BeginSkinning(int maxSkinCount)
{
    // The ranges read the list: none of an earlier batch may still run.
    FinishSkinJobs();
    if (m_SkinJobs == nullptr)
        m_SkinJobs = new SkinJobList();
    const size_t count = size_t(maxSkinCount > 0 ? maxSkinCount : 0);
    m_SkinJobs->entries.reserve(count);
    m_SkinJobs->capacity = count;
    // Counting restarts at the first entry, so the list must be empty here. EndSkinning is what
    // empties it, which is why each batch has to be ended before the next begins.
    m_SkinJobs->handedOver = 0;
    JobScheduler* scheduler = GetJobScheduler();
    const int jobs = JobRangeCount(scheduler, maxSkinCount, 1);
    // Rounded up, so the full ranges never outnumber the jobs: 10 meshes over 4 jobs give 13 / 4 =
    // 3 per range, hence three ranges, with one mesh left for FinishSkinJobs.
    m_SkinJobs->perJob = (count + size_t(jobs) - 1) / size_t(jobs);
    m_SkinJobs->ranges.clear();
    m_SkinJobs->ranges.reserve(size_t(jobs));
    // A group of -1 means that SkinMesh runs its jobs at once on the calling thread: there is no
    // scheduler, it has no workers, or no meshes were announced.
    m_SkinJobGroup = scheduler && scheduler->GetWorkerCount() > 0 && maxSkinCount > 0 ? scheduler->BeginGroup(jobs) : -1;
}

// Maps stream 0 of the target, copies the input into a job and either runs it or queues it. On
// success the stream stays mapped until EndSkinning, because a worker may still be writing to it.
// On failure nothing is added to the list.
bool GfxDevice::SkinMesh(const SkinMeshInfo& skin, VBO* vbo)
{
    void* output = nullptr;
    if (vbo)
    {
        VertexStreamData stream;
        if (!vbo->MapVertexStream(stream, 0))
            return false;
        output = stream.buffer;
    }
    void* job = gSkinning.Get().CopyJob(skin, output);
    if (job == nullptr)
    {
        // No job will reach EndSkinning for this target, so the mapping made above has to be
        // undone here.
        if (vbo)
            vbo->UnmapVertexStream(0);
        return false;
    }
    if (m_SkinJobs == nullptr)
        m_SkinJobs = new SkinJobList();
    SkinJobList& list = *m_SkinJobs;
    JobScheduler* scheduler = GetJobScheduler();
    if (m_SkinJobGroup >= 0 && list.entries.size() >= list.capacity)
    {
        // More meshes than begun for: the list is about to grow under the ranges, so finish them first
        // and skin the rest here.
        FinishSkinJobs();
    }
    // After an overflow the group stays at -1, so the remaining meshes of the batch come this way
    // too. The vector may then grow freely, as no range is reading it.
    if (!scheduler || m_SkinJobGroup < 0)
    {
        list.entries.push_back({job, vbo});
        RunSkinJob(job);
        return true;
    }
    // The entry has to be in the list before its range is submitted, since a worker may start at
    // once. Within the begun count the reserved storage does not move.
    list.entries.push_back({job, vbo});
    // Nothing is submitted until a whole range has gathered: at 3 per range, the third, sixth and
    // ninth meshes each hand one over.
    if (list.entries.size() - list.handedOver >= list.perJob)
    {
        list.ranges.push_back({&list, list.handedOver, list.entries.size()});
        list.handedOver = list.entries.size();
        scheduler->SubmitJob(m_SkinJobGroup, &SkinJobList::RunRange, &list.ranges.back(), nullptr);
    }
    return true;
}

// Returns once no range is running any more. Calling it again is harmless, because the group is
// then -1.
void GfxDevice::FinishSkinJobs()
{
    JobScheduler* scheduler = GetJobScheduler();
    // Without a group SkinMesh has already run each listed job itself, so going through the list
    // here would skin those meshes twice.
    if (m_SkinJobs == nullptr || m_SkinJobGroup < 0 || scheduler == nullptr)
    {
        m_SkinJobGroup = -1;
        return;
    }
    // The last, short range runs here while the others finish.
    SkinJobList& list = *m_SkinJobs;
    for (size_t i = list.handedOver; i < list.entries.size(); ++i)
        RunSkinJob(list.entries[i].job);
    list.handedOver = list.entries.size();
    scheduler->WaitForGroup(m_SkinJobGroup);
    m_SkinJobGroup = -1;
}

int GfxDevice::EndSkinning()
{
    // Must come first: the loop below unmaps the buffers and frees the jobs that workers may still
    // be using.
    FinishSkinJobs();
    int count = 0;
    if (m_SkinJobs)
    {
        for (SkinJobList::Entry& entry : m_SkinJobs->entries)
        {
            if (entry.target)
                entry.target->UnmapVertexStream(0);
            gSkinning.Get().ReleaseJob(entry.job);
            // Counts each job that was made, with or without a target; meshes for which SkinMesh
            // returned false are not included.
            ++count;
        }
        m_SkinJobs->entries.clear();
    }
    return count;
}

void GfxDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                          int mipLevel, int face, uint32_t)
{
    SetRenderTargets(count, colorHandles, depthHandle, mipLevel, face);
}

bool GfxDevice::IsValidRenderTargetSize(int width, int height, RenderTextureFormat, int)
{
    return width <= m_MaxRenderBufferSize && height <= m_MaxRenderBufferSize;
}

TextureID GfxDevice::CreateTextureID()
{
    return TextureID(gTextureIDCounter.fetch_add(1) + 1);
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // The counter starts at 0, so the first buffer gets id 1.
    return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1) + 1);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMap::UpdateTexture(texture, nativeTexture);
}

intptr_t GfxDevice::QueryNativeTextureID(TextureID id)
{
    return TextureIdMap::QueryNativeTexture(id);
}

// Works from a snapshot of the list: a callback added during the run waits for the next one, and
// one removed by an earlier callback is still called this time.
void GfxDevice::RunNativeRenderCallbacks(int eventID)
{
    // A copy: a callback may unregister itself.
    std::vector<NativeRenderCallback> callbacks = NativeCallbacks();
    for (NativeRenderCallback callback : callbacks)
    {
        // Bracketed for each callback, not once for the whole run, so that state changed by one is
        // dealt with before the next begins.
        PrepareExternalAccess();
        callback(eventID);
        FinishExternalAccess();
    }
}

void GfxDevice::ImmediateShape(float x, float y, float z, float size, int shape)
{
    if (shape == 0)
    {
        // Six faces of four corners each, counter-clockwise seen from outside.
        static const float kFaces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
            {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        // The corners are -1 or 1 on each axis, so size is half an edge: size 2 around x = 0
        // reaches from -2 to 2. Six faces of four corners send 24 vertices.
        for (const auto& face : kFaces)
            for (const auto& corner : face)
                ImmediateVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
        ImmediateEnd();
    }
    else if (shape == 1)
    {
        // An icosahedron: twelve unit directions, twenty triangles.
        const float a = 0.525731112f, b = 0.850650808f;
        // Each direction has length 1 (0.5257 squared plus 0.8507 squared), so r below is the
        // distance from the centre to each corner.
        const float dirs[12][3] = {{-a, 0, b}, {a, 0, b},  {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                                   {0, -b, a}, {0, -b, -a}, {b, a, 0},  {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
        static const int kTris[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                         {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                         {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                         {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
        const float r = size * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const auto& tri : kTris)
            for (int v : tri)
                ImmediateVertex(x + dirs[v][0] * r, y + dirs[v][1] * r, z + dirs[v][2] * r);
        ImmediateEnd();
    }
    else
        ZANTH_LOG_ERROR("Unknown ImmediateShape");
}

// Lights are stored in view space, so the view matrix must already be set, and a light has to be
// set up again when the view changes. The index is added to the first slot of each group, so it
// must stay within the number of light slots.
void GfxDevice::SetupVertexLightParams(int light, const GfxVertexLight& data)
{
    const Matrix4x4f& view = m_BuiltinParamValues.GetMatrix(kShaderMatView);
    m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, data.color[0], data.color[1], data.color[2],
                                   data.color[3]);
    Vector3f position(data.position[0], data.position[1], data.position[2]);
    if (data.type == kLightDirectional)
    {
        // For a directional light, position holds a direction: it is only rotated, then negated,
        // and w = 0 marks it as having no place. The other types store a transformed point with w
        // = 1.
        Vector3f d = view.MultiplyVector3(position);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, -d.x, -d.y, -d.z, 0.0f);
    }
    else
    {
        Vector3f p = view.MultiplyPoint3(position);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, p.x, p.y, p.z, 1.0f);
    }
    float rangeSq = data.range * data.range;
    if (data.spotAngle <= 0.0f)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightSpotDirection0 + light, 0, 0, 1, 0);
        // No cosine is below -1, so as an outer limit it leaves no direction outside the cone.
        m_BuiltinParamValues.SetVector(kShaderVecLightAtten0 + light, -1.0f, 1.0f, data.quadAtten, rangeSq);
        return;
    }
    float angle = data.spotAngle / 180.0f * 3.14159265358979f;
    Vector3f d = view.MultiplyVector3(Vector3f(data.spotDirection[0], data.spotDirection[1], data.spotDirection[2]));
    m_BuiltinParamValues.SetVector(kShaderVecLightSpotDirection0 + light, -d.x, -d.y, -d.z, 0.0f);
    // spotAngle is the full cone, so half of it is the outer edge and a quarter the inner one. At
    // 60 degrees the cosines are about 0.866 (30 degrees) and 0.966 (15 degrees), and the stored
    // scale is 1 / 0.0999, about 10.
    float cosOuter = std::cos(angle * 0.5f);
    float cosInner = std::cos(angle * 0.25f);
    float difference = cosInner - cosOuter;
    // A very narrow cone can round both cosines to the same value; the scale is then 1 instead of
    // a division by zero.
    m_BuiltinParamValues.SetVector(kShaderVecLightAtten0 + light, cosOuter, difference == 0.0f ? 1.0f : 1.0f / difference,
                                   data.quadAtten, rangeSq);
}

void GfxDevice::CalculateDeviceProjectionMatrix(float m[16], bool usesGLDepthRange, bool invertProjection)
{
    // With the GL depth range the matrix is left as it is, and invertProjection has no effect
    // either.
    if (usesGLDepthRange)
        return;
    if (invertProjection)
        for (int i = 1; i < 16; i += 4)
            m[i] = -m[i];
    // Elements 2, 6, 10 and 14 are the z row and the one after each is w, so z becomes (z + w) /
    // 2: a depth of -w turns into 0 and w stays w. Each w element is read unchanged.
    for (int i = 2; i < 16; i += 4)
        m[i] = 0.5f * m[i] + 0.5f * m[i + 1];
}

void GfxDevice::LinkVBO(VBO* vbo)
{
    vbo->InsertAfter(*m_VBOList);
}

void GfxDevice::UnlinkVBO(VBO* vbo)
{
    vbo->Unlink();
}

void GfxDevice::MarkAllVBOsLost()
{
    // The walk starts after the head because that is a bare link, not a VBO, and must not be cast
    // to one.
    for (VBOListLink* node = m_VBOList->next; node != m_VBOList; node = node->next)
        static_cast<VBO*>(node)->MarkBuffersLost();
}

void GfxDevice::RecreateAllVBOs()
{
    for (VBOListLink* node = m_VBOList->next; node != m_VBOList; node = node->next)
        static_cast<VBO*>(node)->Recreate();
    // Asked for separately, as the walk above reaches linked buffers only.
    GetDynamicVBO().Recreate();
}

int GfxDevice::GetLiveVBOCount() const
{
    int count = 0;
    for (VBOListLink* node = m_VBOList->next; node != m_VBOList; node = node->next)
        ++count;
    return count;
}

// --- Threadable device ---

GfxThreadableDevice::GfxThreadableDevice()
{
    m_IsThreadable = true;
}

void GfxThreadableDevice::SetShadersMainThread(GpuProgramFogVariants**, const Prismol::PropertySheet*)
{
    ZANTH_LOG_ERROR("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// --- Accessors ---

GfxDevice& GetGfxDevice()
{
    return gDevice != nullptr ? *gDevice : GetNullGfxDevice();
}

void SetGfxDevice(GfxDevice* device)
{
    // The null device is never "set": it is what stands when nothing is.
    if (device == &GetNullGfxDevice())
        device = nullptr;
    // Also the way to retire a device: passing null before the delete leaves callers with the null
    // device and no lookups into freed memory.
    gDevice = device;
    SetBuiltinParamValues(device ? &device->GetBuiltinParamValues() : nullptr);
    InstallPlayerGfxDevice(device != nullptr);
}

GfxDevice& GetRealGfxDevice()
{
    return gRealDevice ? *gRealDevice : GetGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    gRealDevice = device;
    // The calling thread is recorded even when device is null, so call this on the thread that is
    // to own the device.
    gRenderThread = std::this_thread::get_id();
}

void SetRealGfxDeviceThreadOwnership()
{
    gRenderThread = std::this_thread::get_id();
}

bool IsRealGfxDeviceThread()
{
    // A default thread id matches no running thread, so this is false everywhere until an owner
    // has been recorded.
    return gRenderThread == std::this_thread::get_id();
}

void DestroyRealGfxDevice()
{
    if (gRealDevice == nullptr)
        return;
    GfxDevice* device = gRealDevice;
    // Cleared before the delete, so that code run by the destructor no longer finds the dying
    // device here.
    gRealDevice = nullptr;
    delete device;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gThreadingMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return gThreadingMode;
}

// --- Creation ---

void RegisterGfxDeviceMaker(GfxDeviceRenderer kind, GfxDeviceMaker maker)
{
    // A kind out of range is ignored, and a second maker for the same kind replaces the first.
    if (kind >= 0 && kind < 32)
        gMakers[kind] = maker;
}

bool HasGfxDeviceMaker(GfxDeviceRenderer kind)
{
    return kind >= 0 && kind < 32 && gMakers[kind] != nullptr;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer kind, bool)
{
    // Lets through just the kinds that can be real devices, which also keeps the index below
    // inside the table. A maker registered for another kind is not used here.
    if (kind != kGfxRendererOpenGLES20 && kind != kGfxRendererOpenGLES30 && kind != kGfxRendererMetal)
        return nullptr;
    GfxDeviceMaker maker = gMakers[kind];
    return maker ? maker() : nullptr;
}

void SetSelectedRenderingAPI(RenderingAPI api)
{
    gSelectedRenderingAPI = api;
}

RenderingAPI GetSelectedRenderingAPI()
{
    return gSelectedRenderingAPI;
}

void SetGfxSurfaceSize(int width, int height)
{
    // Negative sizes are stored as 0.
    gSurfaceWidth = width > 0 ? width : 0;
    gSurfaceHeight = height > 0 ? height : 0;
}

int GetGfxSurfaceWidth()
{
    return gSurfaceWidth;
}

int GetGfxSurfaceHeight()
{
    return gSurfaceHeight;
}

void SetGfxDeviceCreationFlags(uint32_t flags)
{
    gCreationFlags = flags;
}

uint32_t GetGfxDeviceCreationFlags()
{
    return gCreationFlags;
}

bool InitializeGfxDevice()
{
    // The creation flags ask for the real device directly unless threaded rendering was switched on: then
    // a client records every call for the render thread.
    GfxDeviceRenderer kind;
    switch (gSelectedRenderingAPI)
    {
    case kRenderingAPIOpenGLES2: kind = kGfxRendererOpenGLES20; break;
    case kRenderingAPIOpenGLES3: kind = kGfxRendererOpenGLES30; break;
    case kRenderingAPIMetal: kind = kGfxRendererMetal; break;
    default: kind = kGfxRendererNull; break;
    }
    GfxDevice* device = CreateGfxDeviceClient(kind, gCreationFlags);
    // When no device was made this installs null, so the null device stands and the function
    // returns false.
    SetGfxDevice(device);
    return device != nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = gDevice;
    // Uninstalled first, so that nothing reaches the device through GetGfxDevice while it is being
    // deleted.
    SetGfxDevice(nullptr);
    // Driven directly, the current and the real device can be one object. Forgetting it here
    // leaves nothing for DestroyRealGfxDevice, so it is deleted once; a separate real device goes
    // after its client.
    if (device == gRealDevice)
        gRealDevice = nullptr;
    delete device;
    DestroyRealGfxDevice();
}

// The flags combine freely and the order does not depend on the caller: 5 (4 + 1) reloads
// textures, then render textures, and leaves shaders alone.
void ReloadGraphicsResources(uint32_t flags)
{
    // Textures first: shaders and render textures made again may sample them.
    if (flags & kReloadTextures)
        GetITextures().ReloadTextures();
    if (flags & kReloadShaders)
        GetIShaders().ReloadShaders();
    if (flags & kReloadRenderTextures)
        GetITextures().ReloadRenderTextures();
}
