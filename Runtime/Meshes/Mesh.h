/*
 * Declares the geometry asset, the records it is built from and the list node through which
 * components follow its changes. Vertices, indices, skin and bind poses sit in separate members
 * that have to agree: a skin, when present, has one entry per vertex. CompressedMesh fills these
 * members directly, while other code goes through the setters and the mutable getters. Dirty
 * flags, a render thread fence and a cached device buffer stand between this data and drawing.
 * Storage the render thread may still be reading must therefore be waited for before it is
 * replaced.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/ObjectModel/NamedObject.h"

class VBO;
struct MessageIdentifier;
struct CompressedMesh;

// SubMesh::topology and SetIndices carry these values as plain integers, so renumbering an entry
// changes the meaning of integers already held.
enum MeshTopology
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};

struct BoneInfluence
{
    // When decoded from a compressed mesh, up to three weights are read in 31sts, stopping once
    // their sum reaches 31. If three fall short, the fourth takes the rest: 20, 5 and 3 sum to 28,
    // so weight[3] becomes 3/31. A first weight of 31 gives 1, 0, 0, 0 and uses up only one bone
    // index.
    float weight[4] = {0, 0, 0, 0};
    // Unused slots hold index 0 with weight 0, so an index of 0 alone does not show that bone 0
    // influences the vertex.
    int32_t boneIndex[4] = {0, 0, 0, 0};
};

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0;
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;
};

struct BoneInfluence2
{
    // Unlike BoneInfluence there are no default values here: a plain local starts indeterminate,
    // while elements a std::vector adds by resize are zeroed.
    float weight[2];
    int32_t boneIndex[2];
};

class Mesh;

// A component's link into the users of one mesh (renderers, colliders, particle systems): they receive
// "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete". Lives inside its owner.
class MeshUserNode
{
public:
    // The owner is only pointed at, not owned. A node starts unlinked with null links; the mesh's
    // own list head is built this way too, with a null owner.
    explicit MeshUserNode(Object* owner = nullptr) : m_Owner(owner) {}
    // Runs for nodes that were never linked as well, so RemoveFromList must accept null links.
    // Without the unlinking, the neighbours would keep pointers to a destroyed node.
    ~MeshUserNode() { RemoveFromList(); }
    // Neighbours point at this node's address, so a copy would carry links that nobody points back
    // to. With copying deleted there is no implicit move either, which also holds for a class that
    // has a node as a member.
    MeshUserNode(const MeshUserNode&) = delete;
    MeshUserNode& operator=(const MeshUserNode&) = delete;

    // Links into the mesh's users, leaving any other mesh's list first.
    void InsertInList(Mesh& mesh);
    void RemoveFromList();
    // Relies on the list being circular: even the last linked node has a non-null m_Next.
    // Unlinking must therefore set m_Next back to null.
    bool IsInList() const { return m_Next != nullptr; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class Mesh;
    Object* m_Owner;
    MeshUserNode* m_Prev = nullptr;
    MeshUserNode* m_Next = nullptr;
};

// Flags of Mesh::SetIndices.
enum MeshSetIndicesFlags : uint32_t
{
    // Each value is a single bit, so flags combine with |: skipping both range and bounds is 16 |
    // 32 = 48.
    kMeshIndices16Bit = 1,
    kMeshIndicesCollisionDirty = 4,
    kMeshIndicesOnlyResize = 8,
    kMeshIndicesDontComputeRange = 16,
    kMeshIndicesDontComputeBounds = 32,
};

// The geometry asset: interleaved vertex data, one buffer of 16-bit indices shared by the submeshes,
// skin and bind poses, blend shapes and bounds. Keeps the device buffer it is drawn with.
class Mesh : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Mesh(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Mesh() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // --- layout ---
    const VertexStreamsLayout& GetStreamsLayout() const;
    // Decompression passes kVertexChannelsFullPrecision instead of this layout and takes only the
    // streams layout from the mesh.
    const VertexChannelsLayout& GetChannelsLayout() const;
    // Returns the channels that were added; nothing happens when count, mask and layouts already match.
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& channels);
    uint32_t ResizeVerticesWithCurrentLayouts(uint32_t vertexCount, uint32_t channelMask);
    void InitChannelsToDefault(uint32_t firstVertex, uint32_t count, uint32_t channelMask);

    // --- reading ---
    const VertexData& GetVertexData() const { return m_VertexData; }
    // Hands out the data itself and sets no dirty flag, so a writer has to record the change
    // separately.
    VertexData& GetVertexData() { return m_VertexData; }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SubMeshes.size()); }
    // The index is not checked; it must be below GetSubMeshCount().
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SubMeshes[index]; }
    // Indices take two bytes each, so a buffer of 72 bytes holds 36 indices, counted over all
    // submeshes.
    uint32_t GetTotalIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    const uint16_t* GetSubMeshIndexPointer(uint32_t submesh) const;
    uint32_t GetPrimitiveCount() const;
    const AABB& GetBounds() const { return m_LocalAABB; }
    void ExtractVertexArray(std::vector<Vector3f>& out) const;
    void ExtractNormalArray(std::vector<Vector3f>& out) const;
    void ExtractTangentArray(std::vector<Vector4f>& out) const;
    void ExtractColorArray(std::vector<ColorRGBA32>& out) const;
    void ExtractUVArray(int set, std::vector<Vector2f>& out) const;
    const std::vector<BoneInfluence>& GetSkin() const { return m_Skin; }
    std::vector<BoneInfluence>& GetSkin() { return m_Skin; }
    const std::vector<Matrix4x4f>& GetBindPose() const { return m_BindPose; }
    std::vector<Matrix4x4f>& GetBindPose() { return m_BindPose; }
    // Per bind pose the hash of its bone's path, for skeletons without bone transforms.
    const std::vector<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    std::vector<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const std::vector<MinMaxAABB>& GetCachedBonesBounds();
    int GetMaxBoneIndex();
    // 1: one bone index per vertex; 2: BoneInfluence2 per vertex; 4: the skin itself; null otherwise.
    const void* GetCachedSkin(int bonesPerVertex);

    // --- settings ---
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    uint8_t GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(uint8_t mode) { m_StreamCompression = mode; }
    bool GetIsReadable() const { return m_IsReadable; }
    // Changes only the flag; no vertex or index memory is released here.
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    // One-way: the class declares no call that clears the flag again.
    void MarkDynamic() { m_Dynamic = true; }
    bool IsDynamic() const { return m_Dynamic; }
    void SetVertexBufferHint(bool hint) { m_VertexBufferHint = hint; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    UserList& GetUserList() { return m_Users; }
    // The components linked in as users, oldest first.
    std::vector<Object*> GetObjectUsers() const;
    bool IsCollisionCacheDirty() const { return m_CollisionDirty; }
    bool IsVertexDataDirty() const { return m_VertexDataDirty; }

    // --- editing ---
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetUv(int set, const Vector2f* uvs, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    bool SetIndices(const void* indices, uint32_t count, uint32_t submesh, int topology, uint32_t flags);
    void GetTriangles(std::vector<uint32_t>& out) const;
    void ExtractTriangles(std::vector<uint32_t>& out, uint32_t submesh) const;
    void RecalculateBounds();
    void SetBounds(const AABB& box);
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // --- change records ---
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(uint32_t submesh);
    void UpdateSubMeshVertexRange(uint32_t submesh);
    // Call this before replacing vertex storage. Decompression does so just before it reallocates
    // the vertex block, because the render thread may still be using the old one.
    void WaitOnRenderThreadUse();
    void SetRenderThreadFence(uint32_t fence);

    // --- device ---
    VBO* GetSharedVBO(uint32_t channelMask);
    // The channels the device buffer was filled for.
    uint32_t GetVBOChannels() const { return m_VBOChannels; }
    bool FillVertexBuffer(uint32_t channelMask, VBO& vbo);
    void GetVertexBufferData(VertexBufferData& out, uint32_t channelMask);
    void GetIndexBufferData(IndexBufferData& out) const;
    void UploadMeshData(bool markNotReadable);

private:
    // Decompression writes the index buffer, vertex data, bind poses and skin without going
    // through the setters. It checks the streams first, so damaged data returns before any member
    // is touched. The skin is decoded after the vertices, and ResizeVertices then runs again
    // because the streams layout can depend on the skin.
    friend struct CompressedMesh;
    friend class MeshTransferAccess;

    friend class MeshUserNode;
    void ReleaseResources();
    // keepsVertices: the mesh holds on to its vertex data after the upload.
    void UpdateVertexBuffer(uint32_t channelMask, bool keepsVertices);
    void SendToObjectUsers(const MessageIdentifier& message);
    void ClearSkinCaches();
    void NotifyBoundsChanged();
    void ResizeSubMeshIndices(uint32_t submesh, uint32_t count);
    // Defined outside this header, so it can be instantiated only where that definition is
    // visible.
    template<class T>
    void SetChannel(int channel, const T* data, uint32_t count, const char* name);

    VertexData m_VertexData;
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_InternalMeshID = 0;
    int32_t m_MeshUsageFlags = 0;
    // Kept as bytes so that decompressing a temporary CompressedMesh can swap its 16-bit stream in
    // without unpacking. The buffer is then cut to two bytes per item: a 75-byte stream of 36
    // items ends up as 72 bytes.
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    // Decoded from 16 floats per matrix; an incomplete last matrix is dropped, so 40 items give
    // two. With fewer than 16 items the existing poses stay as they are.
    std::vector<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    std::vector<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    std::vector<MinMaxAABB> m_CachedBonesAABB;
    // Empty for an unskinned mesh. Decompression resizes a non-empty skin to the new vertex count
    // even when the stream carries no weights.
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_CachedSkin2;
    std::vector<int32_t> m_CachedSkin1;
    // -1 lies below the lowest valid bone index, 0.
    int m_MaxBoneIndex = -1;
    AABB m_LocalAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_CollisionDirty = false;
    UserList m_Users;
    // Embedding a node makes Mesh itself non-copyable, and linked nodes hold this member's
    // address, so the mesh must stay where it was created.
    MeshUserNode m_ObjectUsers; // circular list head
    uint32_t m_RenderThreadFence = 0;
    bool m_FencePending = false;
    // A raw pointer: destroying the members does not free the buffer, so it has to be released
    // explicitly.
    VBO* m_VBO = nullptr;
    uint32_t m_VBOChannels = 0;
    // This flag and the next start true because a new mesh has no device buffer holding its data
    // yet.
    bool m_VertexDataDirty = true;
    bool m_IndicesDirty = true;
    bool m_Dynamic = false;
    bool m_VertexBufferHint = false;
    bool m_Released = false;
};

// A new mesh made from code (reset and awoken), or null.
Mesh* NewMeshObject();
