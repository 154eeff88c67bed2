// Images and texts written by the engine's field writer and read back into fresh ones: what a loaded
// scene gives them, sanitised after the read.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Text.h"

namespace
{
namespace UI = ZanthEngine::UI;

// Runs the engine's binary writer over the instance's script fields and returns the result as one
// flat array. The class comes from the instance itself, so GraphicFieldsRead, given an object of
// the same type, works from the same class.
std::vector<uint8_t> GraphicFieldsWritten(System::Object* instance)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(sink);
    TransferScriptInstanceWrite(transfer, instance, instance->klass, nullptr);
    // Finishes the write, so that the length taken next covers all the fields.
    transfer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    // The sink keeps its data in fixed-size blocks; this reader joins them into the contiguous
    // buffer.
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize)
        .Read(bytes.data(), 0, bytes.size());
    return bytes;
}

// Takes the bytes by value because it pads them. For 100 written bytes the buffer is 104 long and
// the block size 120, so every offset falls in the single block, and the read range stops at 100,
// before the padding.
void GraphicFieldsRead(System::Object* instance, std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() + 4); // the reader looks one word ahead
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(cacher, 0, bytes.size() - 4);
    TransferScriptInstanceRead(transfer, instance, instance->klass, nullptr);
    transfer.GetCachedReader().EndReadGetPosition();
}

struct GraphicStorageFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;

    // G is added last, once the rect transform and the canvas renderer are in place on the object.
    template<class G>
    G* Made(const char* name)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        gameObject->AddComponent<ZanthEngine::RectTransform>();
        gameObject->AddComponent<ZanthEngine::CanvasRenderer>();
        return gameObject->AddComponent<G>();
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

TEST_F(GraphicStorageFixture, LoadedImagesAndTextsKeepTheirSettingsWithinRange)
{
    UI::Image* image = Made<UI::Image>("image");
    image->set_type(UI::Image::Filled);
    image->set_fillCenter(false);
    image->set_fillClockwise(false);
    image->set_fillMethod(UI::Image::Radial180);
    image->set_fillOrigin(3);
    image->set_fillAmount(0.4f);
    UI::Image* imageCopy = Made<UI::Image>("image copy");
    // The copy was never given these settings, so the values checked below have to come through
    // the bytes.
    GraphicFieldsRead(imageCopy, GraphicFieldsWritten(image));
    EXPECT_EQ(imageCopy->get_type(), UI::Image::Filled);
    EXPECT_FALSE(imageCopy->get_fillCenter());
    EXPECT_FALSE(imageCopy->get_fillClockwise());
    EXPECT_EQ(imageCopy->get_fillMethod(), UI::Image::Radial180);
    EXPECT_EQ(imageCopy->get_fillOrigin(), 3);
    EXPECT_FLOAT_EQ(imageCopy->get_fillAmount(), 0.4f);

    // Out of range in the file: a linear fill's origin 3 and an amount above 1.
    image->m_FillMethod = UI::Image::Horizontal;
    // Written straight to the fields, past the setters, so the bytes do hold 1.5 and origin 3. The
    // copy still has origin 3 from the first read, so the 0 below shows the repair made on load.
    image->m_FillAmount = 1.5f;
    GraphicFieldsRead(imageCopy, GraphicFieldsWritten(image));
    EXPECT_EQ(imageCopy->get_fillOrigin(), 0);
    EXPECT_FLOAT_EQ(imageCopy->get_fillAmount(), 1);

    UI::Text* text = Made<UI::Text>("text");
    text->set_text(Script::NewString("stored"));
    text->set_alignment(ZanthEngine::TextAnchor::LowerRight);
    text->set_lineSpacing(1.5f);
    // Also written past the setters: on load 500 is cut to 300 and -2 is raised to 0, while the
    // maximum, never set here, comes through as 40.
    text->m_FontData->m_FontSize = 500;
    text->m_FontData->m_MinSize = -2;
    UI::Text* textCopy = Made<UI::Text>("text copy");
    GraphicFieldsRead(textCopy, GraphicFieldsWritten(text));
    EXPECT_EQ(Script::ToUTF8(textCopy->get_text()), "stored");
    EXPECT_EQ(textCopy->get_alignment(), ZanthEngine::TextAnchor::LowerRight);
    EXPECT_FLOAT_EQ(textCopy->get_lineSpacing(), 1.5f);
    EXPECT_EQ(textCopy->get_fontSize(), 300);
    EXPECT_EQ(textCopy->get_resizeTextMinSize(), 0);
    EXPECT_EQ(textCopy->get_resizeTextMaxSize(), 40);
}
} // namespace
