#include "Game/Backend/GSTypedResponse.h"

#include "Game/Wire/BackendProtocol.h"

namespace BP = Corlith::BackendProtocol;

GSData GSTypedResponse::ScriptData() const
{
    return response.GetObject(BP::kScriptData);
}

bool GSTypedResponse::HasErrors() const
{
    return response.ContainsKey(BP::kError);
}

GSData GSTypedResponse::Errors() const
{
    return response.GetObject(BP::kError);
}

const std::string* GSTypedResponse::RequestId() const
{
    return response.GetString(BP::kRequestId);
}

const std::string* GSMessage::MessageId() const
{
    return response.GetString(BP::kMessageId);
}

std::map<std::string, GSMessage::Handler, std::less<>>& GSMessage::handlers()
{
    static std::map<std::string, Handler, std::less<>> table;
    return table;
}

void GSMessage::NotifyHandlers(const GSObject& message)
{
    auto& table = handlers();
    const std::string* type = message.Type();
    const std::string_view typeText = type ? std::string_view(*type) : std::string_view();
    if (message.ContainsKey(BP::kExtCode))
    {
        const std::string* ext = message.GetString(BP::kExtCode);
        auto it = table.find(std::string(typeText) + BP::kIdSeparator + (ext ? *ext : std::string()));
        if (it != table.end())
        {
            if (it->second)
                it->second(message);
            return;
        }
    }
    auto it = table.find(typeText);
    if (it != table.end() && it->second)
        it->second(message);
}

std::function<void(const GSMessage&)> GSMessageHandler::_AllMessages;

void GSMessageHandler::HandleMessage(const GSObject& message)
{
    if (_AllMessages)
        _AllMessages(GSMessage(message));
    GSMessage::NotifyHandlers(message);
}
