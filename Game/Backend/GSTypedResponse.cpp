#include "Game/Backend/GSTypedResponse.h"

#include "Game/Backend/GSProtocol.h"

GSData GSTypedResponse::ScriptData() const
{
    return response.GetObject(GSProtocol::kScriptData);
}

bool GSTypedResponse::HasErrors() const
{
    return response.ContainsKey(GSProtocol::kError);
}

GSData GSTypedResponse::Errors() const
{
    return response.GetObject(GSProtocol::kError);
}

const std::string* GSTypedResponse::RequestId() const
{
    return response.GetString(GSProtocol::kRequestId);
}

const std::string* GSMessage::MessageId() const
{
    return response.GetString(GSProtocol::kMessageId);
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
    if (message.ContainsKey(GSProtocol::kExtCode))
    {
        const std::string* ext = message.GetString(GSProtocol::kExtCode);
        auto it = table.find(std::string(typeText) + GSProtocol::kIdSeparator + (ext ? *ext : std::string()));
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
