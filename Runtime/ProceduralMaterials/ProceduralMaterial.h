#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"

class Image;
class ProceduralTexture;
class SubstanceArchive;
class Texture2D;
struct SubstanceHandle;
struct SubstanceTextureInputDesc;
struct SubstanceTextureRequest;
struct SubstanceOutput;

// The identity of a material's generated content, which names its output cache folder.
struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// The kit handle that the materials of one link batch share.
struct SubstanceLink
{
    void* data = nullptr; // the linked binary
    SubstanceHandle* handle = nullptr;
    int32_t shareCount = 0;
    bool ownsData = false; // false when the binary is the archive's stored copy
};

// One image input's answer to the kit: the texture it reads, the 8-bit copy made on the kit's request,
// the descriptor pushed as the input's value and, for the 16-bit requests, the widened copy.
struct TextureInputSlot
{
    Texture2D* texture = nullptr;
    Image* image = nullptr;
    SubstanceTextureInputDesc* descriptor = nullptr;
    uint16_t* buffer = nullptr;
};

// The output map of one generation: texture → generated output.
typedef std::map<ProceduralTexture*, SubstanceOutput> SubstanceOutputs;

// A material whose textures are generated at run time from a package graph and its inputs.
class ProceduralMaterial : public Material
{
    ZANTH_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum Flags : uint32_t
    {
        kFlagAnimated = 0x4,
        kFlagCloneTextures = 0x8,
        kFlagSizeAndSeedLinked = 0x20,
        kFlagGenerateRequested = 0x40,
        kFlagClone = 0x80,
        kFlagInvalid = 0x800,
        kFlagGenerateAllOutputs = 0x1000,
        kFlagLastOfLinkBatch = 0x2000,
        kFlagRemoved = 0x4000,
        kFlagOutputsCached = 0x8000,
        kFlagInputsChanged = 0x10000,
    };
    enum LoadingBehavior : int32_t
    {
        kLoadOnDemand = 0,
        kLoadLinkEarly = 1,
        kLoadGenerateOnAwake = 2,
        kLoadBaked = 3,
        kLoadLinkEarlyCached = 4,
        kLoadOnDemandCached = 5,
    };
    enum InputPass
    {
        kValuePass = 0,
        kHintPass = 1,
    };

    explicit ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ProceduralMaterial() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    Material* CloneForInstance() override;

    static ProceduralMaterial* CreateProceduralMaterial(AwakeFromLoadMode mode, MemoryLabel label);
    static ProceduralMaterial* Clone(ProceduralMaterial& source);
    void RebuildTextures();
    void UpdateAnimation(float time);
    static void ReloadAll(bool unload, bool load);
    void ReleaseLink();
    SubstanceHandle* GetSubstanceHandle() const;
    void ResolveReferences(bool threaded);

    // Inputs.
    SubstanceInput* FindInput(const char* name);
    void SetInputValue(const char* name, const float value[4]);
    // Stores a value with the enumeration, clamp and rounding rules (v is adjusted in place).
    void ApplyInputValue(const char* name, SubstanceValue& v);

    // The generation step (the system's worker): 1 when the request goes on to the finished list.
    int Generate(SubstanceOutputs& outputs);
    void ApplyTextureInput(unsigned inputIndex, const SubstanceTextureRequest& request);
    void FreeTextureInputs();

    // Flags are shared by the main thread and the worker.
    uint32_t GetFlags() const { return m_Flags.load(std::memory_order_acquire); }
    bool HasFlag(uint32_t flag) const { return (GetFlags() & flag) != 0; }
    void SetFlag(uint32_t flag) { m_Flags.fetch_or(flag, std::memory_order_acq_rel); }
    void ClearFlag(uint32_t flag) { m_Flags.fetch_and(~flag, std::memory_order_acq_rel); }
    void SetFlags(uint32_t flags) { m_Flags.store(flags, std::memory_order_release); }

    int32_t GetBudgetLevel() const { return m_BudgetLevel; }
    void SetBudgetLevel(int32_t level) { m_BudgetLevel = level; }
    int32_t GetIdleBudgetLevel() const { return m_IdleBudgetLevel; }
    int32_t GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_LoadingBehavior = behavior; }
    int32_t GetLoadGroup() const { return m_LoadGroup; }
    SubstanceArchive* GetPackage() const { return m_Package; }
    SubstanceLink* GetLink() const { return m_Link.load(std::memory_order_acquire); }
    void SetLink(SubstanceLink* link) { m_Link.store(link, std::memory_order_release); }
    const EngineString& GetPrototypeName() const { return m_PrototypeName; }
    std::vector<ProceduralTexture*>& GetResolvedTextures() { return m_ResolvedTextures; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    std::vector<TextureInputSlot>& GetTextureInputs() { return m_TextureInputs; }
    const Hash128& GetHash() const { return m_Hash; }

    // What an asset or a test sets up before waking the material.
    void SetPackage(SubstanceArchive* archive);
    void SetPrototypeName(const char* name) { m_PrototypeName = name; }
    void SetTextures(const std::vector<ProceduralTexture*>& textures);
    void SetInputs(std::vector<SubstanceInput> inputs) { m_Inputs = std::move(inputs); }
    void SetHash(const Hash128& hash) { m_Hash = hash; }
    void SetAnimationUpdateRate(int32_t milliseconds) { m_AnimationUpdateRate = milliseconds; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }

private:
    void BindAlphaSources();
    void CloneTextures();
    void ApplyInputs(InputPass pass, bool& changed, std::set<uint32_t>& toCompute);
    void PushOutputs(InputPass pass, bool& changed, std::set<uint32_t>& toCompute, const std::set<uint32_t>& cached);
    void FreeTextureInputSlots();

    int32_t m_BudgetLevel = 0;
    int32_t m_IdleBudgetLevel = 4;
    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    std::atomic<SubstanceLink*> m_Link{nullptr}; // written by the worker's link, read by the main thread
    EngineString m_PrototypeName;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_ResolvedTextures;
    std::vector<SubstanceInput> m_Inputs;
    Hash128 m_Hash;
    std::vector<TextureInputSlot> m_TextureInputs;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
    std::atomic<uint32_t> m_Flags{0};
    int32_t m_LoadingBehavior = kLoadLinkEarly;
    int32_t m_LoadGroup = 0;
};

// Memory budget of a level: 64, 128 or 256 MiB, 0 (no limit) for 3, 1 byte above.
uint32_t GetMemoryBudgetForLevel(uint32_t level);

// Links a batch of materials into one shared kit handle (the system's worker, under its link mutex).
void PackSubstances(std::vector<ProceduralMaterial*>& materials);
