/*
 * Sends web requests through the engine's WWW objects and runs them as coroutines that can be
 * paused and stopped. Rest::Execute turns its parameters into a url, body and header list and
 * gives Rest::Do to a coroutine manager; Do yields the request, and once resumed passes it to the
 * callback and disposes it. ZanthCoroutineManager has a hidden game object drive Coroutine::Run,
 * which steps the task. Script objects are held through handles that their C++ owners must free,
 * and started coroutines stay in the manager's list until they stop.
 */
#include "ScriptApi/Analytics/Transport.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Game/Wire/AnalyticsTexts.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Analytics/Logger.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/YieldInstructions.h"

namespace ZanthEngine::Analytics
{
namespace
{
std::string UpperCase(std::string text)
{
    // The cast matters because toupper is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Utf8Of(System::String* text) { return text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string(); }

// The engine's rule for parsed response headers: the status line under its key, names upper-cased.
HeaderList ParseResponseHeaders(const std::string& text)
{
    HeaderList headers;
    size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Without a final newline, end equals the text size, so start moves past it and the loop
        // ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first)
        {
            // Only the first line may be the status line. If it lacks the prefix, it falls through
            // and is parsed as an ordinary header.
            first = false;
            if (line.rfind(kWWWStatusLinePrefix, 0) == 0)
            {
                headers.emplace_back(kWWWStatusKey, line);
                continue;
            }
        }
        const size_t at = line.find(kWWWHeaderSeparator);
        if (at == std::string::npos)
            continue;
        std::string name = UpperCase(line.substr(0, at));
        std::string value = line.substr(at + std::strlen(kWWWHeaderSeparator));
        // A repeated name keeps its first position but takes the last value: X-A with 1, then x-a
        // with 2, leaves one X-A entry holding 2.
        auto existing = std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
        if (existing != headers.end())
            existing->second = std::move(value);
        else
            headers.emplace_back(std::move(name), std::move(value));
    }
    return headers;
}
} // namespace

// ----- responses ------------------------------------------------------------------------------------------

std::optional<std::string> BaseWWW::GetHeader(const std::string& name)
{
    // Both sides are upper-cased, so the lookup ignores case even if an implementation returns
    // header names as received.
    const std::string wanted = UpperCase(name);
    for (const auto& [key, value] : get_responseHeaders())
        if (UpperCase(key) == wanted)
            return value;
    return std::nullopt;
}

// Cuts the code out of the status line and returns 0 when there is none to read. For "HTTP/1.1 404
// Not Found" the spaces are at 8 and 12, so the text between them is "404".
int BaseWWW::get_statusCode()
{
    std::optional<std::string> line = GetHeader(kWWWStatusKey);
    if (!line)
        return 0;
    // protocol, code, reason: at most three parts.
    const size_t first = line->find(' ');
    if (first == std::string::npos)
        return 0;
    const size_t second = line->find(' ', first + 1);
    const std::string code = line->substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // These checks keep stoi from throwing: all_of accepts an empty string, so that is tested
    // separately, and nine digits give at most 999999999, which fits a 32-bit int.
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        code.size() > 9)
        return 0;
    return std::stoi(code);
}

std::string BaseWWW::ToString()
{
    std::string text;
    if (std::optional<std::string> error = get_error())
        text += "error: " + *error + "\n";
    text += "headers:\n";
    for (const auto& [key, value] : get_responseHeaders())
        text += key + ": " + value + "\n";
    if (std::optional<std::string> bytes = get_bytes())
        text += *bytes;
    return text;
}

ZanthWWW::ZanthWWW(const std::string& url, const std::optional<std::string>& body, const HeaderList& headers)
{
    StringDictionary* dictionary = Script::New<StringDictionary>();
    dictionary->Ctor();
    for (const auto& [name, value] : headers)
        dictionary->set_Item(Script::NewString(name.c_str()), Script::NewString(value.c_str()));
    // A missing body stays a null array, while an empty body becomes an array of length zero, so
    // the two remain distinct for the engine.
    System::Array* bytes = nullptr;
    if (body)
    {
        bytes = Script::NewArray<uint8_t>(int32_t(body->size()));
        if (!body->empty())
            std::memcpy(bytes->Data(), body->data(), body->size());
    }
    WWW* www = Script::New<WWW>();
    www->Ctor(Script::NewString(url.c_str()), bytes, dictionary);
    // The handle keeps the script object reachable while only C++ code refers to it.
    m_WWW = Script::NewHandle(www);
}

ZanthWWW::~ZanthWWW()
{
    Dispose();
}

System::Object* ZanthWWW::get_WWW() { return Script::GetHandleTarget(m_WWW); }

// A zero handle marks the request as disposed, so the destructor does nothing after an explicit
// Dispose.
void ZanthWWW::Dispose()
{
    if (m_WWW == 0)
        return;
    if (WWW* www = static_cast<WWW*>(Script::GetHandleTarget(m_WWW)))
        www->Dispose();
    Script::FreeHandle(m_WWW);
    m_WWW = 0;
}

// Copies the bytes out, so the result does not depend on the script array. A script exception is
// released and reported as no bytes.
std::optional<std::string> ZanthWWW::get_bytes()
{
    WWW* www = static_cast<WWW*>(get_WWW());
    if (www == nullptr)
        return std::nullopt;
    try
    {
        System::Array* bytes = www->get_bytes();
        if (bytes == nullptr)
            return std::nullopt;
        return std::string(static_cast<const char*>(bytes->Data()), size_t(bytes->get_Length()));
    }
    catch (System::Exception* exception)
    {
        Script::ReleaseThrownException(exception);
        return std::nullopt;
    }
}

std::optional<std::string> ZanthWWW::get_error()
{
    WWW* www = static_cast<WWW*>(get_WWW());
    // A disposed request must report an error here, since no error text would look like success.
    if (www == nullptr)
        return std::string("download disposed");
    System::String* error = www->get_error();
    if (error == nullptr)
        return std::nullopt;
    return Utf8Of(error);
}

HeaderList ZanthWWW::get_responseHeaders()
{
    WWW* www = static_cast<WWW*>(get_WWW());
    if (www == nullptr)
        return {};
    try
    {
        return ParseResponseHeaders(Utf8Of(www->get_responseHeadersString()));
    }
    catch (System::Exception* exception)
    {
        Script::ReleaseThrownException(exception);
        return {};
    }
}

// ----- requests -------------------------------------------------------------------------------------------

RestParams::RestParams() : acceptType(Texts::kMediaTypeJson) {}

// Replaces the value in place when the name matches exactly. The match is case-sensitive, unlike
// GetHeader, so "Accept" and "accept" are two entries.
void RestParams::SetHeader(const std::string& name, const std::string& value)
{
    for (auto& header : customHeaders)
        if (header.first == name)
        {
            header.second = value;
            return;
        }
    customHeaders.emplace_back(name, value);
}

// The placeholder is static so that the returned reference stays valid. It serves the text from
// ToString; RequestBody reads the optional itself, so the placeholder is not sent.
const std::string& RestParams::GetBodySafe() const
{
    static const std::string placeholder = Texts::kNoBody;
    return body ? *body : placeholder;
}

std::string RestParams::ToString() const
{
    std::string text = std::string(verb == RestVerb::Post ? "POST" : "GET") + "\n" + url + "\n" +
                       acceptType.value_or("") + "\n" + GetBodySafe() + "\n";
    for (const auto& [name, value] : customHeaders)
        text += name + ": " + value + "\n";
    return text;
}

HeaderList Rest::RequestHeaders(const RestParams& parameters)
{
    HeaderList headers;
    if (parameters.acceptType)
        headers.emplace_back(Texts::kHeaderAccept, *parameters.acceptType);
    for (const auto& header : parameters.customHeaders)
        headers.push_back(header);
    // Added last so that, when ZanthWWW fills its dictionary in list order, this value replaces a
    // custom header of the same name.
    if (parameters.body)
        headers.emplace_back(Texts::kHeaderContentType, Texts::kMediaTypeJson);
    return headers;
}

std::optional<std::string> Rest::RequestBody(const RestParams& parameters)
{
    if (parameters.verb == RestVerb::Post && parameters.body)
        return parameters.body;
    return std::nullopt;
}

// The returned pointer can be dropped because the manager's list holds the started coroutine.
void Rest::Execute(const RestParams& parameters)
{
    m_CoroutineManager.StartCoroutine(
        Do(m_wwwFactory, parameters.url, RequestBody(parameters), RequestHeaders(parameters), parameters.resultCallback));
}

// Takes the url, body, headers and callback by value because the generator runs on after Execute
// returns. The factory is a reference and must still exist when the body starts.
Script::Generator Rest::Do(IWWWFactory& factory, std::string url, std::optional<std::string> body, HeaderList headers,
                           RestParams::Callback callback)
{
    std::unique_ptr<IWWW> www = factory.newWWW(url, body, headers);
    // Yielding the engine object makes the host wait for the download before the callback runs.
    co_yield www->get_WWW();
    try
    {
        // The callback gets the response by reference and must copy what it needs, since the
        // request is disposed right afterwards, also when the callback throws.
        callback(*www);
    }
    catch (...)
    {
        www->Dispose();
        throw;
    }
    www->Dispose();
}

// ----- coroutines -----------------------------------------------------------------------------------------

Coroutine::Coroutine(CoroutineManager& manager, Script::Generator task)
    : m_CoroutineManager(manager), m_Task(Script::NewHandle(task.Get()))
{
}

Coroutine::~Coroutine() { Script::FreeHandle(m_Task); }

// Only a stopped coroutine is announced to the manager. Resuming from a pause just flips the
// state, which avoids a second entry in the list.
void Coroutine::Start()
{
    if (m_State == CoroutineState::Paused)
        m_State = CoroutineState::Running;
    else if (m_State == CoroutineState::Stopped)
    {
        m_State = CoroutineState::Running;
        m_CoroutineManager.onStarted(*this);
    }
}

void Coroutine::Pause()
{
    if (m_State == CoroutineState::Running)
        m_State = CoroutineState::Paused;
}

void Coroutine::Stop()
{
    if (m_State == CoroutineState::Stopped)
        return;
    // The state changes before the manager is told, so a nested Stop call returns early.
    m_State = CoroutineState::Stopped;
    m_CoroutineManager.onStopped(*this);
}

// Steps the task once. While paused it returns true without stepping, meaning the coroutine is
// still alive, and when the task ends it stops itself.
bool Coroutine::MoveNext()
{
    if (m_State == CoroutineState::Paused)
        return true;
    if (m_State == CoroutineState::Stopped)
        return false;
    // Stop makes the manager drop its shared pointer, which may be the last one. Without this copy
    // the object could be destroyed while the method is still running.
    std::shared_ptr<Coroutine> keep = shared_from_this();
    auto* task = static_cast<Script::GeneratorEnumerator*>(Script::GetHandleTarget(m_Task));
    const bool more = task != nullptr && task->MoveNext();
    if (!more)
        Stop();
    return more;
}

System::Object* Coroutine::get_Current()
{
    auto* task = static_cast<Script::GeneratorEnumerator*>(Script::GetHandleTarget(m_Task));
    // If the task pauses or stops its own coroutine during a step, this gives null instead of the
    // yielded object.
    return m_State == CoroutineState::Running && task != nullptr ? task->get_Current() : nullptr;
}

// The generator the engine drives. Its own shared pointer keeps the coroutine alive between
// frames, even after the manager has dropped it.
Script::Generator Coroutine::Run()
{
    std::shared_ptr<Coroutine> self = shared_from_this();
    for (;;)
    {
        if (m_State == CoroutineState::Stopped)
            co_return;
        if (m_State == CoroutineState::Paused)
        {
            // Paused: wake each frame without stepping the task.
            co_yield nullptr;
            continue;
        }
        if (!MoveNext())
            co_return;
        // Passes on what the task yielded, so a wait object such as the request from Rest::Do
        // takes effect in the engine.
        co_yield get_Current();
    }
}

std::shared_ptr<Coroutine> CoroutineManager::StartCoroutine(Script::Generator task)
{
    // It must be owned by a shared pointer before Start, because onStarted calls shared_from_this.
    // This base version only registers the coroutine and does not step it.
    auto coroutine = std::make_shared<Coroutine>(*this, task);
    coroutine->Start();
    return coroutine;
}

void CoroutineManager::onStarted(Coroutine& coroutine) { m_Coroutines.push_back(coroutine.shared_from_this()); }

void CoroutineManager::onStopped(Coroutine& coroutine)
{
    std::erase_if(m_Coroutines, [&](const std::shared_ptr<Coroutine>& c) { return c.get() == &coroutine; });
}

namespace
{
struct AnalyticsCoroutineHost : ScriptBehaviour
{
    ZANTH_MANAGED_CLASS(AnalyticsCoroutineHost);
};

ZANTH_REGISTER(AnalyticsCoroutineHost)
{
    c.Name("ZanthEngine.Cloud.Analytics", "CoroutineHost").template Parent<ScriptBehaviour>();
}

constexpr int32_t kHideAndDontSave = 13;
} // namespace

void RegisterAnalyticsCoroutineHost(Script::Image* image) { Script::RegisterClass<AnalyticsCoroutineHost>(image); }

// The host object is kept across scene loads, so a scene change does not end the coroutines it
// drives.
ZanthCoroutineManager::ZanthCoroutineManager()
{
    GameObject* gameObject = GameObject::New(Texts::kCoroutineHostObjectName);
    gameObject->set_hideFlags(kHideAndDontSave);
    AnalyticsCoroutineHost* host = gameObject->AddComponent<AnalyticsCoroutineHost>();
    Object::DontDestroyOnLoad(gameObject);
    m_GameObject = Script::NewHandle(gameObject);
    m_CoroutineHost = Script::NewHandle(host);
}

ZanthCoroutineManager::~ZanthCoroutineManager()
{
    for (const auto& [seconds, handle] : m_PooledWaitForSeconds)
        Script::FreeHandle(handle);
    // The engine may already have destroyed the object, hence the check. The target is read
    // through the handle, so the handle is freed afterwards.
    if (auto* gameObject = static_cast<GameObject*>(Script::GetHandleTarget(m_GameObject));
        Object::op_Implicit(gameObject))
        Object::DestroyImmediate(gameObject);
    Script::FreeHandle(m_CoroutineHost);
    Script::FreeHandle(m_GameObject);
}

std::shared_ptr<Coroutine> ZanthCoroutineManager::StartCoroutine(Script::Generator task)
{
    // The base call comes first because it sets the state to Running; Run would return at once on
    // a stopped coroutine.
    std::shared_ptr<Coroutine> coroutine = CoroutineManager::StartCoroutine(task);
    auto* host = static_cast<AnalyticsCoroutineHost*>(Script::GetHandleTarget(m_CoroutineHost));
    if (Object::op_Implicit(host))
        host->StartCoroutine(coroutine->Run());
    return coroutine;
}

// Keeps one wait object per distinct duration: asking for 5 twice returns the same object, and 10
// adds a second. The pooled handles hold them until the destructor frees them.
System::Object* ZanthCoroutineManager::newWaitForSeconds(int64_t seconds)
{
    auto pooled = m_PooledWaitForSeconds.find(seconds);
    if (pooled == m_PooledWaitForSeconds.end())
        pooled = m_PooledWaitForSeconds.emplace(seconds, Script::NewHandle(WaitForSeconds::New(float(seconds)))).first;
    return Script::GetHandleTarget(pooled->second);
}
} // namespace ZanthEngine::Analytics
