/*
 * Follows materials from waking or rebuilding, which queues them, through linking and generating
 * on the worker to the main thread's update, which uploads finished requests to the recording
 * device. The tests stop this path at chosen points, by waiting for finished requests without
 * integrating them or by blocking the worker in a log callback, so queue lengths and removals are
 * checked without relying on time. Expected pixels come from running the kit directly. All tests
 * share one system, so the fixture drains it around each of its tests; the table tests at the end
 * use no fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <semaphore>
#include <thread>
#include <cmath>
#include <cstring>
#include <limits>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Foundation/Threads/MainThread.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"

using namespace ProceduralKit;

namespace
{
// One opaque red pixel. The tests compare a texture's whole upload with these four bytes, so a
// match also means the placeholder is 1 × 1.
const uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};

class ProceduralMaterials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = &StartProceduralTests();
        FinishAllWork();
    }
    void TearDown() override
    {
        // This also runs for a sample that a test has already destroyed. A test that destroys one
        // part by hand must set that pointer to null, or the part would be destroyed twice.
        sample.Destroy();
        FinishAllWork();
    }
    RecordingGfxDevice* device = nullptr;
    SampleMaterial sample;
};
} // namespace

TEST_F(ProceduralMaterials, LinksAndGeneratesOnTheWorkerAndShowsTheKitsPixelsAfterUpdate)
{
    sample = MakeSampleMaterial();
    // Waking showed the placeholder and queued the material for linking; the main thread links nothing.
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), std::vector<uint8_t>(kPlaceholderPixel, kPlaceholderPixel + 4));
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadPlaceholder);
    EXPECT_EQ(sample.material->GetLink(), nullptr);
    EXPECT_EQ(TestSystem().GetLinkQueueSize(), 1u);

    // One request carries both outputs of the material. Waiting this way wakes the worker but does
    // not integrate, which makes the state between generation and upload visible.
    WaitForFinished(1);
    EXPECT_NE(sample.material->GetLink(), nullptr);
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadPlaceholder); // not integrated yet
    RunFramePhase(FramePhase::kProceduralMaterials); // the frame's update takes the finished textures
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(sample.diffuse->GetWidth(), 16);
    EXPECT_EQ(sample.diffuse->GetMipCount(), 1);
    // KitPixels uses seed 7 unless told otherwise, the value the sample's "$randomseed" starts
    // with.
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID));
    EXPECT_EQ(UploadedPixels(*device, *sample.height), KitPixels(kSampleHeightUID));
}

TEST_F(ProceduralMaterials, InputsClampRoundAndFallBackAndAnEqualValueMarksNothing)
{
    // Without a wake-up there is no link and no worker involved, so values are applied on the
    // spot. The cached behaviour matters for the kFlagInputsChanged check further down.
    sample = MakeSampleMaterial({.behavior = ProceduralMaterial::kLoadOnDemandCached, .wake = false});
    std::vector<SubstanceInput>& inputs = sample.material->GetInputs();
    SubstanceInput clampedFloat;
    clampedFloat.name = "f";
    clampedFloat.internalType = kInternalFloat1;
    clampedFloat.flags = kInputClamp;
    clampedFloat.minimum = 0;
    clampedFloat.maximum = 1;
    // Each input is copied from the one before and changed a little: the int keeps the clamp flag
    // with a maximum of 10, the plain int drops the flag but keeps the range, and the choice adds
    // its list of values.
    SubstanceInput clampedInt = clampedFloat;
    clampedInt.name = "i";
    clampedInt.internalType = kInternalInt1;
    clampedInt.maximum = 10;
    SubstanceInput plainInt = clampedInt;
    plainInt.name = "p";
    plainInt.flags = 0;
    SubstanceInput choice = plainInt;
    choice.name = "e";
    choice.type = kPropertyEnum;
    choice.enumValues = {{1, "one"}, {3, "three"}};
    for (SubstanceInput* input : {&clampedFloat, &clampedInt, &plainInt, &choice})
        inputs.push_back(*input);

    struct Case
    {
        const char* name;
        float value;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Integers behave as if 0.5 were added and the fraction cut off: 3.5 gives 4, and -1.7 gives
    // -1.2 and then -1, not -2. 10.6 and -0.7 end at the clamp limits 10 and 0. For the enum, 2 is
    // not in the list and falls back to 1, while 3.9 counts as 3 yet is stored unrounded. NaN
    // passes through the clamp.
    const Case cases[] = {
        {"f", 1.5f, 1.0f}, {"f", -0.2f, 0.0f}, {"f", nan, nan},   {"i", 3.5f, 4.0f},  {"i", 10.6f, 10.0f},
        {"i", -0.7f, 0.0f}, {"p", -1.7f, -1.0f}, {"p", 2.5f, 3.0f}, {"e", 2.0f, 1.0f}, {"e", 3.9f, 3.9f},
    };
    for (const Case& c : cases)
    {
        // A fresh value for each case, since ApplyInputValue writes the adjusted number back into
        // its argument.
        SubstanceValue v;
        v.scalar[0] = c.value;
        sample.material->ApplyInputValue(c.name, v);
        const float stored = sample.material->FindInput(c.name)->value.scalar[0];
        // NaN never compares equal, even to itself, so it needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(stored)) << c.name << " " << c.value;
        else
            EXPECT_EQ(stored, c.expected) << c.name << " " << c.value;
        EXPECT_TRUE(std::isnan(c.expected) ? std::isnan(v.scalar[0]) : v.scalar[0] == c.expected) << "adjusted in place";
    }
    EXPECT_TRUE(sample.material->HasFlag(ProceduralMaterial::kFlagInputsChanged)); // a cached behaviour

    SubstanceInput* tint = sample.material->FindInput("tint");
    tint->flags = 0;
    sample.material->ClearFlag(ProceduralMaterial::kFlagInputsChanged);
    // A copy of the stored value: applying it must set neither the input's flags nor the
    // material's, or an unchanged input would cause needless generation.
    SubstanceValue same = tint->value;
    sample.material->ApplyInputValue("tint", same);
    EXPECT_EQ(tint->flags, 0u);
    EXPECT_FALSE(sample.material->HasFlag(ProceduralMaterial::kFlagInputsChanged));
    SubstanceValue unknown;
    // A name that matches no input is ignored; the call only has to return.
    sample.material->ApplyInputValue("no such input", unknown);
}

TEST_F(ProceduralMaterials, RebuildGivesNewPixelsOnlyForTheOutputsTheInputAlters)
{
    sample = MakeSampleMaterial();
    FinishAllWork();
    const std::vector<uint8_t> diffuseBefore = UploadedPixels(*device, *sample.diffuse);
    // Counted rather than compared by pixels, because a needless regeneration of the height would
    // upload the same bytes again and go unnoticed.
    const size_t heightUploads = UploadCount(*device, *sample.height);
    const float tint[4] = {0.2f, 0.9f, 0.4f, 1.0f};
    sample.material->SetInputValue("tint", tint);
    sample.material->RebuildTextures();
    FinishAllWork();
    EXPECT_NE(UploadedPixels(*device, *sample.diffuse), diffuseBefore);
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID, 7, tint));
    EXPECT_EQ(UploadCount(*device, *sample.height), heightUploads);
    EXPECT_EQ(sample.material->FindInput("tint")->value.scalar[1], 0.9f);
}

// Mended: an input set on a linked material waits for the next generation instead of being dropped by
// the next Update.
TEST_F(ProceduralMaterials, AnInputSetBeforeAnUpdateReachesTheNextGeneration)
{
    sample = MakeSampleMaterial();
    FinishAllWork();
    const float tint[4] = {0.1f, 0.2f, 0.9f, 1.0f};
    sample.material->SetInputValue("tint", tint);
    EXPECT_EQ(sample.material->FindInput("tint")->value.scalar[2], 0.3f); // waits in a request
    // Updates alone do not use up the waiting value. It stays pending until a rebuild takes it
    // along, so the count is still 1 after two of them.
    TestSystem().Update(false);
    TestSystem().Update(false);
    EXPECT_EQ(TestSystem().GetPendingInputCount(), 1u);
    sample.material->RebuildTextures();
    FinishAllWork();
    EXPECT_EQ(sample.material->FindInput("tint")->value.scalar[2], 0.9f);
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID, 7, tint));

    // Two values of one name before the generation: the second one counts.
    const float first[4] = {1, 0, 0, 1}, second[4] = {0, 1, 0, 1};
    sample.material->SetInputValue("tint", first);
    sample.material->SetInputValue("tint", second);
    // The second rebuild finds the material already queued and adds no entry. The length can be
    // checked because the worker is woken only by the wait that follows.
    sample.material->RebuildTextures();
    sample.material->RebuildTextures();
    EXPECT_EQ(TestSystem().GetGenerationQueueSize(), 1u);
    FinishAllWork();
    // The green channel tells the two values apart: 0 in the first, 1 in the second.
    EXPECT_EQ(sample.material->FindInput("tint")->value.scalar[1], 1.0f);
}

TEST_F(ProceduralMaterials, FiftyFinishedRequestsIntegrateAs41Then9)
{
    std::vector<SampleMaterial> samples;
    SampleMaterial first = MakeSampleMaterial();
    samples.push_back(first);
    // All fifty share the first sample's archive, and each is its own material with its own
    // request.
    for (int i = 1; i < 50; ++i)
        samples.push_back(MakeSampleMaterial({.archive = first.archive}));
    // The requests have to pile up unintegrated, or the update below would not meet all fifty at
    // once.
    WaitForFinished(50);
    // One update takes a limited number of requests: 41 of the 50 here, leaving 9 for the next.
    TestSystem().Update(false);
    EXPECT_EQ(TestSystem().GetFinishedCount(), 9u);
    TestSystem().Update(false);
    EXPECT_EQ(TestSystem().GetFinishedCount(), 0u);
    for (SampleMaterial& s : samples)
        EXPECT_EQ(s.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
    for (size_t i = 1; i < samples.size(); ++i)
    {
        // The archive belongs to the first sample alone. Clearing the pointer keeps Destroy() from
        // taking it while the others still use it; the fixture destroys it with samples[0].
        samples[i].archive = nullptr;
        samples[i].Destroy();
    }
    sample = samples[0];
}

// Mended: every finished request of a removed material goes, not only the first.
TEST_F(ProceduralMaterials, RemovingAMaterialDropsAllItsWorkAndDestroyingTheArchiveDropsQueuedWork)
{
    sample = MakeSampleMaterial();
    FinishAllWork();
    const float a[4] = {1, 0, 0, 1}, b[4] = {0, 0, 1, 1};
    sample.material->SetInputValue("tint", a);
    sample.material->RebuildTextures();
    // Waiting until the first request is finished makes the next rebuild a separate one. Two
    // rebuilds in a row would share one queue entry, and there would be only one result to remove.
    WaitForFinished(1);
    sample.material->SetInputValue("tint", b);
    sample.material->RebuildTextures();
    WaitForFinished(2);
    TestSystem().RemoveMaterial(sample.material);
    EXPECT_EQ(TestSystem().GetFinishedCount(), 0u);
    TestSystem().RemoveMaterial(sample.material); // a second time does nothing

    SampleMaterial other = MakeSampleMaterial();
    FinishAllWork();
    other.material->RebuildTextures();
    other.diffuse->ResetUploadedSize();
    EXPECT_EQ(TestSystem().GetGenerationQueueSize(), 1u);
    // Destroying the archive takes the queued generation with it, so the worker never starts on a
    // package that is gone. The pointer is then cleared so that Destroy() skips it.
    Object::DestroyObject(other.archive);
    other.archive = nullptr;
    EXPECT_EQ(TestSystem().GetGenerationQueueSize(), 0u);
    other.Destroy();
    sample.Destroy();
}

// Mended: a texture destroyed after its material found the material through a dangling pointer; one
// destroyed before it left the material taking work for the destroyed texture.
TEST_F(ProceduralMaterials, TexturesAndMaterialsGoInEitherOrder)
{
    SampleMaterial first = MakeSampleMaterial();
    FinishAllWork();
    // Losing one of its textures marks the material as removed. From then on, rebuilds and input
    // values are ignored, so both queues stay empty below.
    Object::DestroyObject(first.diffuse);
    first.diffuse = nullptr;
    EXPECT_TRUE(first.material->HasFlag(ProceduralMaterial::kFlagRemoved));
    first.material->RebuildTextures();
    // The temporary array lives until the end of this statement, which is long enough for the
    // call.
    first.material->SetInputValue("tint", std::array<float, 4>{1, 1, 1, 1}.data());
    EXPECT_EQ(TestSystem().GetGenerationQueueSize(), 0u);
    EXPECT_EQ(TestSystem().GetPendingInputCount(), 0u);
    SampleMaterial second = MakeSampleMaterial({.archive = first.archive});
    FinishAllWork();
    Object::DestroyObject(second.material);
    second.material = nullptr;
    // The archive still belongs to the first sample, which the fixture destroys at the end.
    second.archive = nullptr;
    second.Destroy(); // its textures after their material
    sample = first;
}

namespace
{
// Holds the worker inside a generation: the generation of a material with an input of a type the kit
// cannot take logs on the worker, and this log callback keeps it there until released.
struct WorkerHold
{
    // Both semaphores start at 0. The worker raises this one when it is inside the callback, and
    // the test waits for it.
    std::binary_semaphore entered{0};
    // Raised by the test to let the worker go on.
    std::binary_semaphore release{0};
};
// The log callback has no parameter for user data, so it finds the semaphores here. The pointer is
// set before the callback is installed and cleared after the old one is back, so it is valid for
// as long as the callback can run.
WorkerHold* gWorkerHold = nullptr;
void HoldTheWorker(const char* message, const char*, LogType)
{
    // The main thread must not be held: it is the one that releases the worker, so blocking it
    // here would deadlock the test. Other messages pass straight through.
    if (gWorkerHold && std::strstr(message, "unsupported substance input type") && !CurrentThreadIsMainThread())
    {
        gWorkerHold->entered.release();
        gWorkerHold->release.acquire();
    }
}
} // namespace

TEST_F(ProceduralMaterials, RemovingAMaterialWaitsWhileTheWorkerGeneratesIt)
{
    sample = MakeSampleMaterial({.wake = false});
    SubstanceInput odd = *sample.material->FindInput("contrast");
    odd.name = "odd";
    odd.internalType = 6; // the kit's index of "contrast", a type the step does not push
    sample.material->GetInputs().push_back(odd);
    WorkerHold hold;
    gWorkerHold = &hold;
    bool threaded = false;
    LogCallback previous = GetLogCallback(&threaded);
    // The second argument lets the callback run on other threads too; without it the worker would
    // not be held.
    SetLogCallback(&HoldTheWorker, true);
    sample.material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // Wakes the worker without waiting for it. FinishAllWork() would never return here, as the
    // worker stays blocked until the test releases it.
    TestSystem().Update(false);
    hold.entered.acquire(); // the worker is generating the material now

    std::atomic<bool> removed{false};
    // Removal blocks until the generation ends, so it needs its own thread; on this one the
    // release below would never be reached.
    std::thread remover([&] {
        TestSystem().RemoveMaterial(sample.material);
        removed.store(true);
    });
    // The remover cannot be done before the generation it waits for ends.
    EXPECT_FALSE(removed.load());
    // The release has to come before the join. The other way round, the join would wait for the
    // remover, the remover for the worker, and the worker for this thread.
    hold.release.release();
    remover.join();
    EXPECT_TRUE(removed.load());
    EXPECT_TRUE(sample.material->HasFlag(ProceduralMaterial::kFlagRemoved));
    EXPECT_EQ(TestSystem().GetFinishedCount(), 0u); // the generation's result went with it
    // The old callback goes back before the hold leaves scope, so no later message can reach a
    // destroyed semaphore.
    SetLogCallback(previous, threaded);
    gWorkerHold = nullptr;
}

TEST_F(ProceduralMaterials, DestroyingMaterialsWhileTheWorkerGeneratesLeavesNothingBehind)
{
    SampleMaterial keep = MakeSampleMaterial();
    FinishAllWork();
    // In each round the destruction may meet the worker at a different stage: before the link,
    // during the generation or after it. Repeating it gives every stage a chance.
    for (int i = 0; i < 20; ++i)
    {
        SampleMaterial doomed = MakeSampleMaterial({.archive = keep.archive});
        TestSystem().Update(false); // the worker links and generates while the material goes
        // Keeps the shared archive alive for the next round.
        doomed.archive = nullptr;
        doomed.Destroy();
    }
    // Any request left over from a destroyed material would be integrated here and touch freed
    // objects.
    FinishAllWork();
    sample = keep;
}

TEST_F(ProceduralMaterials, WaitForLoadGroupReportsProgressUntilTheGroupIsDone)
{
    sample = MakeSampleMaterial();
    float shown = 0.0f;
    LoadProgress progress;
    progress.progress = &shown;
    // Waiting also integrates: the texture is in its generated state afterwards without any other
    // update. One material makes a total of 1, so the fraction shown ends at 1 / 1 = 1.
    TestSystem().WaitForLoadGroup(&progress);
    EXPECT_TRUE(TestSystem().IsLoadGroupDone());
    EXPECT_EQ(progress.total, 1);
    EXPECT_EQ(progress.done, 1);
    EXPECT_EQ(shown, 1.0f);
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
}

TEST_F(ProceduralMaterials, AnInstanceCopyGetsItsOwnTexturesAndAnAnimatedCopyAnimates)
{
    sample = MakeSampleMaterial({.flags = ProceduralMaterial::kFlagAnimated});
    FinishAllWork();
    EXPECT_TRUE(TestSystem().IsAnimated(sample.material));
    auto* copy = static_cast<ProceduralMaterial*>(Material::GetInstantiatedMaterial(sample.material, sample.diffuse, false));
    ASSERT_EQ(copy->GetClassID(), ProceduralMaterial::kClassID);
    EXPECT_FALSE(copy->HasFlag(ProceduralMaterial::kFlagInvalid));
    // Mended: the copy's flags arrive after its wake-up, and it joins the animated list then.
    EXPECT_TRUE(TestSystem().IsAnimated(copy));
    // Until one of its values changes, the copy shows the source's textures. Setting the seed and
    // rebuilding below gives it its own.
    EXPECT_EQ(copy->GetResolvedTextures()[0], sample.diffuse);

    const float seed[4] = {3, 0, 0, 0};
    copy->SetInputValue("$randomseed", seed);
    copy->RebuildTextures();
    FinishAllWork();
    ProceduralTexture* own = copy->GetResolvedTextures()[0];
    ASSERT_NE(own, sample.diffuse);
    EXPECT_EQ(own->GetOwnerMaterial(), copy);
    EXPECT_EQ(own->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(UploadedPixels(*device, *own), KitPixels(kSampleDiffuseUID, 3));
    // The source keeps the pixels of seed 7, so the copy's generation has not written into shared
    // textures.
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID, 7));

    // Copied by value, because the material's own list goes with the material. Its textures
    // outlive it and are destroyed one by one.
    std::vector<ProceduralTexture*> copies = copy->GetResolvedTextures();
    Object::DestroyObject(copy);
    for (ProceduralTexture* texture : copies)
        Object::DestroyObject(texture);
}

TEST_F(ProceduralMaterials, ASeedFixedInTheLinkRelinksWhenItIsApplied)
{
    sample = MakeSampleMaterial({.flags = ProceduralMaterial::kFlagSizeAndSeedLinked});
    FinishAllWork();
    SubstanceLink* before = sample.material->GetLink();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(sample.material->FindInput("$randomseed")->internalIndex, uint32_t(-1)); // fixed: not an input
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID));

    // Seed 7 is the value already fixed in the link, but applying it still relinks, since a fixed
    // seed is not an input that can be set. The new link exists as soon as the call returns, and
    // the seed has an index in it.
    SubstanceValue same;
    same.scalar[0] = 7;
    sample.material->ApplyInputValue("$randomseed", same);
    EXPECT_FALSE(sample.material->HasFlag(ProceduralMaterial::kFlagSizeAndSeedLinked));
    ASSERT_NE(sample.material->GetLink(), nullptr);
    EXPECT_NE(sample.material->FindInput("$randomseed")->internalIndex, uint32_t(-1));

    const float seed[4] = {11, 0, 0, 0};
    // Now that the seed is an input, a new value takes the usual way through a request and a
    // generation, without another link.
    sample.material->SetInputValue("$randomseed", seed);
    sample.material->RebuildTextures();
    FinishAllWork();
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse), KitPixels(kSampleDiffuseUID, 11));
}

TEST_F(ProceduralMaterials, AnimationMovesTheTimeInputAtItsRate)
{
    sample = MakeSampleMaterial({.behavior = ProceduralMaterial::kLoadOnDemand});
    struct Case
    {
        float time;
        float shown; // "$time" afterwards
    };
    // The rate is 42 ms: equal to the limit does not update, a time that went back always does.
    const Case cases[] = {{1.0f, 1.0f}, {1.042f, 1.0f}, {1.043f, 1.043f}, {0.5f, 0.5f}};
    // Each case builds on the time the last one left. After 1.0, 1.042 is just 42 ms later and is
    // skipped; 1.043 is 43 ms later and is taken; 0.5 lies before it and is taken as well.
    for (const Case& c : cases)
    {
        sample.material->UpdateAnimation(c.time);
        EXPECT_EQ(sample.material->FindInput("$time")->value.scalar[0], c.shown) << c.time;
    }
    // A rate of 0 turns the animation off: even a jump to 9.0 leaves the time at 0.5.
    sample.material->SetAnimationUpdateRate(0);
    sample.material->UpdateAnimation(9.0f);
    EXPECT_EQ(sample.material->FindInput("$time")->value.scalar[0], 0.5f);
}

TEST_F(ProceduralMaterials, LoadingRulesMarkInvalidMaterialsAndTheSerializedFormRoundTrips)
{
    // No output textures: invalid, never linked.
    auto* empty = static_cast<ProceduralMaterial*>(Object::Produce(ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    empty->Reset();
    empty->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_TRUE(empty->HasFlag(ProceduralMaterial::kFlagInvalid));
    EXPECT_EQ(TestSystem().GetLinkQueueSize(), 0u);
    Object::DestroyObject(empty);

    // Mended: the bits the system keeps for itself (removed, last of a batch) are not taken from a file.
    sample = MakeSampleMaterial({.flags = 0x16001, .wake = false});
    sample.material->SetPrototypeName("");
    sample.material->FindInput("tint")->flags = 0x6;
    // Writing also changes the material being written, so the two checks after it look at the
    // sample and not at the copy read back.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*sample.material);
    EXPECT_FALSE(sample.material->HasFlag(ProceduralMaterial::kFlagInputsChanged)); // written, then cleared
    EXPECT_EQ(sample.material->GetPrototypeName(), "Bricks");                       // its own name

    auto* read = static_cast<ProceduralMaterial*>(Object::Produce(ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*read, bytes);
    // 0x16001 sets the bits 0x10000, 0x4000, 0x2000 and 0x1, and none of them comes back.
    EXPECT_EQ(read->GetFlags(), 0u);
    EXPECT_EQ(read->GetInputs().size(), 5u);
    // An input's flags do not return as they were: of 0x6, the bit 0x2 survives, 0x4 is gone and
    // 0x8 is set, which makes 0xA.
    EXPECT_EQ(read->FindInput("tint")->flags, 0xAu);
    EXPECT_EQ(read->FindInput("tint")->alteredTexturesUID, std::set<uint32_t>{kSampleDiffuseUID});
    EXPECT_EQ(read->GetPrototypeName(), "Bricks");
    Object::DestroyObject(read);

    // A texture whose format is out of range reads as 0; an archive keeps its package.
    sample.diffuse->SetFormat(1);
    std::vector<uint8_t> textureBytes = WriteObjectBytes(*sample.diffuse);
    auto* texture = static_cast<ProceduralTexture*>(Object::Produce(ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*texture, textureBytes);
    EXPECT_EQ(texture->GetPackageUID(), kSampleDiffuseUID);
    Object::DestroyObject(texture);
    auto* archive = static_cast<SubstanceArchive*>(Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectBytes(*archive, WriteObjectBytes(*sample.archive));
    EXPECT_EQ(archive->GetBufferSize(), sample.archive->GetBufferSize());
    Object::DestroyObject(archive);
}

TEST(ProceduralTables, BudgetsFormatsAndTheCoreTable)
{
    EXPECT_EQ(GetMemoryBudgetForLevel(0), 0x4000000u);
    // The budgets do not grow with the level: 3 gives 0 and 4 gives 1, both far below level 0. The
    // level's number cannot be used to compare budgets.
    EXPECT_EQ(GetMemoryBudgetForLevel(3), 0u);
    EXPECT_EQ(GetMemoryBudgetForLevel(4), 1u);
    EXPECT_EQ(GetProceduralTextureFormat(0), TextureFormat(33));
    EXPECT_EQ(GetProceduralTextureFormat(1), TextureFormat(4));
    EXPECT_EQ(GetProceduralTextureFormat(2), TextureFormat(32));
    // Formats 1 and 3 share one texture format, so the mapping cannot be turned back.
    EXPECT_EQ(GetProceduralTextureFormat(3), TextureFormat(4));
    // 256 is 2 to the power of 8: eight halvings down to 1, plus the base level, make 9.
    EXPECT_EQ(ProceduralFullChainCount(256, 256), 9);
}

// A chain's size is exact while it fits, and none at all for bad values or sizes past 64 bits.
TEST(ProceduralTables, ChainBytesAreExactOrNone)
{
    const struct
    {
        int width, height, format, mips;
        // The expected total, with -1 for none. 4 × 4 at 4 bytes is 64 + 16 + 4 = 84 for three
        // levels. A side of 2^20 needs 4 × 2^40 bytes for the base and a quarter of that for the
        // next level, far past 32 bits but exact in 64.
        int64_t bytes;
    } cases[] = {
        {4, 4, 4, 3, 64 + 16 + 4},
        {1 << 20, 1 << 20, 4, 2, (int64_t(4) << 40) + (int64_t(4) << 38)},
        {0, 4, 4, 1, -1},
        {4, 4, 4, 0, -1},
        {4, 4, 4, 33, -1},
        {INT32_MAX, INT32_MAX, 4, 1, -1},
        {INT32_MAX, INT32_MAX, 4, 32, -1},
    };
    // INT32_MAX squared times 4 is close to 2^64, beyond what int64_t holds, so both of those
    // cases must give -1 instead of a wrapped number. A count of 33 levels is refused even for a
    // small texture.
    for (const auto& c : cases)
        EXPECT_EQ(ProceduralChainBytes(c.width, c.height, TextureFormat(c.format), c.mips), c.bytes)
            << c.width << " x " << c.height << ", format " << c.format << ", " << c.mips << " levels";
}
