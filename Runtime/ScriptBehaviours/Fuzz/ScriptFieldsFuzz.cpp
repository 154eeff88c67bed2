// The script field reader over damaged data: the bytes are read as the fields of a script class that
// holds every field kind.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/ScriptBehaviours/Tests/ScriptFieldTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The world and the behaviour are built once and shared by all inputs, so field values read from
// one input are still in place when the next one is read.
ScriptWorld* s_World = nullptr;
ScriptBehaviour* s_Behaviour = nullptr;
} // namespace

// The order matters: the engine must run before script classes can be registered, and the class
// must be registered before a script of it is added.
void ZanthFuzzInitialize()
{
    StartScriptEngineForTests();
    FieldTests::RegisterFieldTestScripts();
    s_World = new ScriptWorld();
    GameObject& holder = s_World->MakeObject("Holder", nullptr);
    s_Behaviour = s_World->AddScript(holder, Script::ClassOf<FieldTests::AllKinds>());
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // The cast holds only because the initializer attached a script of exactly this class. It also
    // means the initializer has to run before the seeds are made.
    auto* fields = reinterpret_cast<FieldTests::AllKinds*>(s_Behaviour->GetInstance());
    fields->m_Ints = Script::NewArray(Script::ClassOf<int32_t>(), 3);
    fields->m_Shorts->Add(7);
    fields->m_Style->m_Ptr->name = "Seed";
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(sink);
    TransferScriptInstanceWrite(transfer, s_Behaviour->GetInstance(), s_Behaviour->GetScriptClass(), s_Behaviour->GetCache());
    transfer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    // The sink keeps its output in separate blocks, so the bytes are gathered into one contiguous
    // buffer for the seed.
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, bytes.size());
    seeds.Add("every_field_kind", bytes.data(), bytes.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // Four zero bytes follow the input. For a size of 10 the buffer holds 14 bytes, and an empty
    // input still has a real block behind it.
    bytes.resize(size + 4);
    uint8_t* blocks[1] = {bytes.data()};
    // The block size is larger than the buffer, so each offset falls into the single block 0.
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    BinaryReadTransfer transfer;
    // The readable range ends at the input's own size, not at the padded one.
    transfer.GetCachedReader().InitRead(cacher, 0, size);
    TransferScriptInstanceRead(transfer, s_Behaviour->GetInstance(), s_Behaviour->GetScriptClass(), s_Behaviour->GetCache());
    transfer.GetCachedReader().EndReadGetPosition();
    return 0;
}
