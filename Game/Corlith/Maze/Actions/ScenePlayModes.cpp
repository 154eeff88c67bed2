/*
 * Gives the actions the level time, the current missions and two kinds of dialog. For each dialog
 * a new game object with an ActionAnswer is made, which holds the completion on the heap while the
 * dialog is open. The dialog calls the behaviour back by method name; it runs the completion and
 * destroys its game object, and OnDestroy frees the completion.
 */
#include "Game/Corlith/Maze/Actions/ScenePlayModes.h"

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
ActionAnswer* NewAnswer()
{
    ZE::GameObject* gameObject = ZE::GameObject::New("ActionAnswer");
    ActionAnswer* answer = gameObject->AddComponent<ActionAnswer>();
    // Both start as null because each dialog sets just one of them, while the answer methods and
    // OnDestroy test or delete either.
    answer->question = nullptr;
    answer->password = nullptr;
    return answer;
}

class ScenePlayModes : public IPlayModes
{
public:
    float LevelTime() override { return ZE::Time::get_timeSinceLevelLoad(); }
    std::vector<DictPtr> CurrentMissions() override { return Data::GetCurrentMissions(); }

    void MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                           std::function<void(int32_t)> completion) override
    {
        ActionAnswer* answer = NewAnswer();
        answer->question = new std::function<void(int32_t)>(std::move(completion));
        // The handler is bound by name and argument count, so the text must match the method
        // registered with ZANTH_METHOD below.
        Dialogs::MultiButtonDialog(title, buttons, MakeHandler<IndexedDialogHandler>(answer, "QuestionAnswered", 1), {}, false);
    }

    void InputDialog(const std::string& title, const std::string& message, int32_t characterLimit,
                     std::function<void(const std::string&)> completion) override
    {
        ActionAnswer* answer = NewAnswer();
        answer->password = new std::function<void(const std::string&)>(std::move(completion));
        Dialogs::InputDialog(title, message, characterLimit, MakeHandler<TextDialogHandler>(answer, "PasswordEntered", 1),
                             true);
    }
};

ScenePlayModes s_scenePlayModes;
} // namespace

IPlayModes& GetScenePlayModes() { return s_scenePlayModes; }

void ActionAnswer::QuestionAnswered(int32_t index)
{
    if (question != nullptr)
        (*question)(index);
    // Destroyed even without a completion, and only after the call, since OnDestroy deletes the
    // function being run.
    ZE::Object::Destroy(get_gameObject());
}

void ActionAnswer::PasswordEntered(System::String* text)
{
    if (password != nullptr)
        (*password)(std::string(Script::ToUTF8(text).c_str()));
    ZE::Object::Destroy(get_gameObject());
}

void ActionAnswer::OnDestroy()
{
    delete question;
    delete password;
    // Cleared so that a later answer or a second OnDestroy finds nothing to call or delete.
    question = nullptr;
    password = nullptr;
}

ZANTH_REGISTER(ActionAnswer)
{
    c.Name("Corlith", "ActionAnswer").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(QuestionAnswered);
    ZANTH_METHOD(PasswordEntered);
    ZANTH_METHOD(OnDestroy);
}

void RegisterActionClasses(Script::Image* image) { Script::RegisterClass<ActionAnswer>(image); }
} // namespace Corlith
