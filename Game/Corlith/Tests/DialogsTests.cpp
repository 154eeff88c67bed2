// The dialog factory on the scene host: list layouts, locks, completions before closing, the word
// filter, blank input and the busy dialog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Shared by the completions below, in the order they ran. It outlives a test, so DialogScene
// empties it; build the scene before opening dialogs or reading answers.
std::vector<std::string> g_dialogAnswers;

// Receives the completions; each also says whether its dialog had begun to close.
struct DialogAnswers : ZE::ScriptBehaviour
{
    void Done() { g_dialogAnswers.push_back("done"); }
    void Index(int32_t index) { g_dialogAnswers.push_back("index " + std::to_string(index)); }
    // The brackets keep the edges visible: an empty text reads "text []", and spaces at either end
    // still show.
    void Text(System::String* text) { g_dialogAnswers.push_back("text [" + std::string(Script::ToUTF8(text).c_str()) + "]"); }
    ZANTH_MANAGED_CLASS(DialogAnswers);
};

ZANTH_REGISTER(DialogAnswers)
{
    c.Name("CorlithTests", "DialogAnswers").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Done);
    ZANTH_METHOD(Index);
    ZANTH_METHOD(Text);
}

struct DialogScene
{
    DialogScene()
    {
        // A function-local static is initialised once per process, so the first scene registers
        // the class and later ones do not repeat it. The comma expression drops the call's result
        // and yields true.
        static const bool registered = (Script::RegisterClass<DialogAnswers>(SceneHost::TestImage()), true);
        (void)registered;
        g_dialogAnswers.clear();
        host.MakeCanvas();
        // Focus is read back through EventSystem::get_current(), so the tests that check the
        // selected field need this object.
        host.NewGameObject("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
        answers = host.NewGameObject("answers")->AddComponent<DialogAnswers>();
    }
    SceneHost host;
    DialogAnswers* answers;
};

ZE::Vector2 PositionOf(ZE::GameObject* object)
{
    return Script::As<ZE::RectTransform>(object->get_transform())->get_anchoredPosition();
}

// Counts on the list entries being the first children of Panel, in list order. Anything placed
// ahead of them would shift the indices the tests use.
ZE::GameObject* ButtonAt(ZE::GameObject* dialog, int index)
{
    return ChildNamed(dialog, "Panel")->get_transform()->GetChild(index)->get_gameObject();
}

// Ends the busy state when it starts.
struct BusyDialogKiller : ZE::ScriptBehaviour
{
    void Start() { PlayerRecord::Activity(false); }
    ZANTH_MANAGED_CLASS(BusyDialogKiller);
};

ZANTH_REGISTER(BusyDialogKiller)
{
    c.Name("CorlithTests", "BusyDialogKiller").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Start);
}

// Reads a flag on the part while it still exists, which tells a dialog that is closing from one
// already destroyed.
bool Hiding(ZE::GameObject* part) { return part->GetComponent<RectTransformDynamics>()->hidden; }
} // namespace

TEST(Dialogs, AOneColumnListPlacesItsEntriesAndAnswersTheIndexBeforeClosing)
{
    DialogScene scene;
    ZE::GameObject* dialog = Dialogs::MultiButtonDialog(
        "Pick", {"a", "b", "c"}, MakeHandler<IndexedDialogHandler>(scene.answers, "Index", 1), {}, false);
    EXPECT_EQ(dialog->get_transform()->get_parent()->get_gameObject(), SceneHost::Find("Canvas"));
    EXPECT_EQ(LabelOf(ChildNamed(dialog, "TitleLabel")), "Pick");
    for (int i = 0; i < 3; ++i)
    {
        ZE::GameObject* button = ButtonAt(dialog, i);
        // Rows start at -170 and step down by 80, so the three entries lie at -170, -250 and -330.
        EXPECT_FLOAT_EQ(PositionOf(button).y, -170.0f - 80.0f * float(i));
        EXPECT_EQ(LabelOf(ChildNamed(button, "LabelText")), std::string(1, char('a' + i)));
        EXPECT_FALSE(ChildNamed(button, "LockIcon")->get_activeSelf());
    }
    // Three rows of 80 on top of 180 for the rest of the panel: 180 + 3 * 80 = 420.
    EXPECT_FLOAT_EQ(Script::As<ZE::RectTransform>(ChildNamed(dialog, "Panel")->get_transform())->get_sizeDelta().y, 420);
    // the second entry's button reaches the dialog through its grandparent
    scene.host.Frame();
    ButtonAt(dialog, 1)->GetComponent<ZE::UI::Button>()->Press();
    // No frame runs between the press and these checks: the answer arrives inside Press, and the
    // root, panel and backdrop are already marked as hiding when it returns.
    EXPECT_EQ(g_dialogAnswers, (std::vector<std::string>{"index 1"}));
    EXPECT_TRUE(Hiding(dialog) && Hiding(ChildNamed(dialog, "Panel")) && Hiding(ChildNamed(dialog, "Backdrop")));
    scene.host.Seconds(0.5f);
    EXPECT_EQ(SceneHost::Find("ButtonListDialog(Clone)"), nullptr) << "the parts destroy themselves once hidden";
}

// The name of the picture a list button's icon shows.
static std::string IconPicture(ZE::GameObject* button, const char* icon)
{
    ZE::Sprite* sprite = ChildNamed(button, icon)->GetComponent<ZE::UI::Image>()->get_sprite();
    return sprite != nullptr ? std::string(Script::ToUTF8(sprite->get_name()).c_str()) : std::string();
}

TEST(Dialogs, TwoColumnsCountOnlyCompletedRowsAndLocksFollowTheUnlockableFlag)
{
    DialogScene scene;
    // the interface atlas holds the lock pictures the icons show
    ZE::GameObject* atlas = Content::NewPrefabRoot("uiAtlas");
    // The store is filled and offered as a prefab under Atlases/ before LoadAtlas asks for it by
    // its bare name, and loaded before the first dialog looks for its icons.
    auto* store = atlas->AddComponent<AtlasStore>();
    store->sprites = Script::NewArray<ZE::Sprite*>(2);
    store->sprites->At<ZE::Sprite*>(0) = SceneHost::OneColourSprite("lockIcon", 4, 4, ZE::Color(1, 1, 1, 1));
    store->sprites->At<ZE::Sprite*>(1) = SceneHost::OneColourSprite("unlockIcon", 4, 4, ZE::Color(1, 1, 1, 1));
    scene.host.AddPrefab("Atlases/uiAtlas", atlas);
    SpriteStore::LoadAtlas("uiAtlas");
    for (int count : {3, 4})
    {
        std::vector<std::string> buttons(std::size_t(count), "x");
        // The lock list may be shorter than the button list. An entry past its end is not locked,
        // as the empty list in the one-column test shows.
        ZE::GameObject* dialog = Dialogs::TwoColumnMultiButtonDialog("T", buttons, nullptr, {false, true});
        // Filled row by row: index 2 starts the second row, back at x -100 and 80 lower.
        const float expected[][2] = {{-100, -170}, {100, -170}, {-100, -250}, {100, -250}};
        for (int i = 0; i < count; ++i)
        {
            EXPECT_FLOAT_EQ(PositionOf(ButtonAt(dialog, i)).x, expected[i][0]);
            EXPECT_FLOAT_EQ(PositionOf(ButtonAt(dialog, i)).y, expected[i][1]);
        }
        // Height is 180 plus 80 per completed row: 3 / 2 = 1 row gives 260 and 4 / 2 = 2 rows give
        // 340. A half-filled row is placed but adds no height.
        EXPECT_FLOAT_EQ(Script::As<ZE::RectTransform>(ChildNamed(dialog, "Panel")->get_transform())->get_sizeDelta().y,
                        count == 3 ? 260 : 340);
        ZE::GameObject* locked = ButtonAt(dialog, 1);
        // Without the unlockable flag a locked entry has no Button component at all, so there is
        // nothing to press.
        EXPECT_EQ(locked->GetComponent<ZE::UI::Button>(), nullptr);
        EXPECT_FLOAT_EQ(LabelColorOf(ChildNamed(locked, "LabelText")).a, 0.5f);
        EXPECT_TRUE(ChildNamed(locked, "LockIcon")->get_activeSelf());
        EXPECT_FALSE(ChildNamed(locked, "UnlockIcon")->get_activeSelf());
        EXPECT_EQ(IconPicture(locked, "LockIcon"), "lockIcon");
        EXPECT_EQ(IconPicture(locked, "UnlockIcon"), "unlockIcon");
    }
    // One column, unlockable: the locked entry keeps both icons and its button.
    ZE::GameObject* dialog = Dialogs::MultiButtonDialog("T", {"a", "b"}, nullptr, {true}, true);
    EXPECT_NE(ButtonAt(dialog, 0)->GetComponent<ZE::UI::Button>(), nullptr);
    EXPECT_TRUE(ChildNamed(ButtonAt(dialog, 0), "UnlockIcon")->get_activeSelf());
    dialog->GetComponent<DialogMulti>()->CancelButton();
    EXPECT_TRUE(Hiding(dialog));
    // Loaded atlases are held outside the scene and would otherwise stay for later tests.
    SpriteStore::UnloadAll();
}

TEST(Dialogs, TheInputDialogSelectsItsFieldAboutASecondAfterItSlidesIn)
{
    // The root's show runs its enable handling again on the first frame; the focus must outlive that.
    DialogScene scene;
    ZE::GameObject* dialog =
        Dialogs::InputDialog("Name", "Type", 12, MakeHandler<TextDialogHandler>(scene.answers, "Text", 1), false);
    ZE::GameObject* field = ChildNamed(dialog, "EntryField");
    // The focus must arrive between 0.9 and 1.3 seconds: the first check fails if it comes early,
    // the second if it is late or lost.
    scene.host.Seconds(0.9f);
    EXPECT_NE(ZE::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject(), field);
    scene.host.Seconds(0.4f);
    EXPECT_EQ(ZE::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject(), field);
}

TEST(Dialogs, TheWordFilterIsLiteralAndCaseBlindAndBlankInputFollowsAllowEmpty)
{
    // Each row is text, word to find, replacement, result. A hit inside a word counts (undarned),
    // the dot in a.b must not match axb, $1 is put in as it stands, and a text without a hit keeps
    // its spaces.
    const std::u16string cases[][4] = {
        {u"You DARN thing", u"darn", u"d**n", u"You d**n thing"},
        {u"undarned", u"darn", u"d**n", u"und**ned"},
        {u"a.b axb", u"a.b", u"$1", u"$1 axb"},
        {u"  spaced  ", u"zz", u"y", u"  spaced  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogTextInput::ReplaceCaseInsensitiveFind(c[0], c[1], c[2]), c[3]);

    DialogScene scene;
    // The pairs work in list order on the running result: " Darn it " becomes " d**n it " by the
    // first, then " gosh it " by the second.
    scene.host.LoadCatalogue(R"({"swearReplacements": [["darn", "d**n"], ["d**n", "gosh"]]})");
    // The refusing case goes first: it checks that no answer has been recorded yet, and the final
    // comparison expects its text ahead of the empty one.
    for (bool allowEmpty : {false, true})
    {
        ZE::GameObject* dialog =
            Dialogs::InputDialog("Name", "Type", 12, MakeHandler<TextDialogHandler>(scene.answers, "Text", 1), allowEmpty);
        auto* field = ChildNamed(dialog, "EntryField")->GetComponent<ZE::UI::InputField>();
        EXPECT_EQ(field->get_characterLimit(), 12);
        field->set_text(Script::NewString("   "));
        dialog->GetComponent<DialogTextInput>()->Submit();
        // Three spaces count as blank: refused without allowEmpty, otherwise accepted and handed
        // on as an empty string.
        EXPECT_EQ(Hiding(dialog), allowEmpty);
        if (!allowEmpty)
        {
            EXPECT_EQ(ZE::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject(),
                      field->get_gameObject())
                << "refused: the field is selected again";
            EXPECT_TRUE(g_dialogAnswers.empty());
            field->set_text(Script::NewString(" Darn it "));
            dialog->GetComponent<DialogTextInput>()->Submit();
        }
    }
    // later entries see what earlier ones made; the spaces around stay
    EXPECT_EQ(g_dialogAnswers, (std::vector<std::string>{"text [ gosh it ]", "text []"}));
}

TEST(Dialogs, TheBusyDialogHidesItsPanelOnlyForTwoEmptyTextsAndTheSharedOneStaysSingle)
{
    DialogScene scene;
    DialogActivity* plain = Dialogs::ActivityDialog("", "");
    EXPECT_FALSE(ChildNamed(plain->get_gameObject(), "Panel")->get_activeSelf());
    // A null title is not treated as an empty one: two empty strings hide the panel, null with an
    // empty string shows it.
    DialogActivity* titled = Dialogs::ActivityDialog(nullptr, "");
    EXPECT_TRUE(ChildNamed(titled->get_gameObject(), "Panel")->get_activeSelf());
    plain->Kill();
    titled->Kill();
    scene.host.Seconds(0.5f);

    PlayerRecord::Activity(false); // none shown: nothing
    PlayerRecord::Activity(true);
    DialogActivity* first = PlayerRecord::activityDialog;
    // Asking again while one is shown makes a new dialog and lets the earlier one go, so the
    // shared pointer changes.
    PlayerRecord::Activity(true);
    EXPECT_NE(PlayerRecord::activityDialog, first);
    scene.host.Seconds(0.5f);
    // op_Implicit asks whether the object is still alive. The pointer to a destroyed object can be
    // non-null, so comparing with nullptr would not show that the dialog is gone.
    EXPECT_FALSE(ZE::Object::op_Implicit(first));
    EXPECT_TRUE(ZE::Object::op_Implicit(PlayerRecord::activityDialog));
    PlayerRecord::Activity(false);
    scene.host.Seconds(0.5f);
    EXPECT_FALSE(ZE::Object::op_Implicit(PlayerRecord::activityDialog));
    // The pointer is static and would otherwise carry the dead dialog into the next test.
    PlayerRecord::activityDialog = nullptr;
}

TEST(Dialogs, TwoQuestionsStackAndEachAnswersItsOwnCompletion)
{
    DialogScene scene;
    // Two button texts take a completion with an index, No being 0; a single button takes one
    // without arguments.
    ZE::GameObject* first = Dialogs::Dialog("A", "a", "No", "Yes", MakeHandler<IndexedDialogHandler>(scene.answers, "Index", 1));
    ZE::GameObject* second = Dialogs::Dialog("B", "b", "OK", MakeHandler<DialogHandler>(scene.answers, "Done", 0));
    ZE::Transform* canvas = SceneHost::Find("Canvas")->get_transform();
    const int32_t last = canvas->get_childCount() - 1;
    EXPECT_EQ(canvas->GetChild(last)->get_gameObject(), second) << "the newest dialog is drawn on top";
    EXPECT_EQ(canvas->GetChild(last - 1)->get_gameObject(), first);
    EXPECT_EQ(LabelOf(ChildNamed(first, "YesLabel")), "Yes");
    // pressed as a player presses them: through the prefabs' buttons
    ChildNamed(second, "OkButton")->GetComponent<ZE::UI::Button>()->Press();
    ChildNamed(first, "NoButton")->GetComponent<ZE::UI::Button>()->Press();
    // Answers follow the order of the presses, not the order in which the dialogs were made.
    EXPECT_EQ(g_dialogAnswers, (std::vector<std::string>{"done", "index 0"}));
}

TEST(Dialogs, ABusyDialogKilledInTheFrameItWasMadeGoes)
{
    static const bool registered = (Script::RegisterClass<BusyDialogKiller>(SceneHost::TestImage()), true);
    (void)registered;
    DialogScene scene;
    // killed before its first frame, and killed in its first frame after its panels started (as an ad
    // kit's answer arrives), with and without its panel
    PlayerRecord::Activity(true);
    // Kept by hand, because the next Activity(true) overwrites activityDialog and this dialog's
    // end could no longer be checked.
    DialogActivity* early = PlayerRecord::activityDialog;
    PlayerRecord::Activity(false);
    DialogActivity* bare = Dialogs::ActivityDialog("", "");
    bare->Kill();
    scene.host.Frame();
    PlayerRecord::Activity(true);
    DialogActivity* late = PlayerRecord::activityDialog;
    scene.host.NewGameObject("killer")->AddComponent<BusyDialogKiller>(); // starts after the dialog
    scene.host.Seconds(0.5f);
    for (DialogActivity* busy : {early, bare, late})
        EXPECT_FALSE(ZE::Object::op_Implicit(busy));
    // Counting the canvas's children also catches a root object left on screen after its dialog
    // component is gone.
    EXPECT_EQ(SceneHost::Find("Canvas")->get_transform()->get_childCount(), 0) << "nothing is left on screen";
    PlayerRecord::activityDialog = nullptr;
}
