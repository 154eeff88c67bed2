#pragma once

// The small HTTP layer of the analytics client (requests over the engine's download object) and the
// coroutines that run it and the upload loop on the engine's main loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/Enumerator.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine::Analytics
{
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One finished download.
class IWWW
{
public:
    virtual ~IWWW() = default;
    virtual std::optional<std::string> get_bytes() = 0;
    virtual std::optional<std::string> get_error() = 0;
    virtual int get_statusCode() = 0;
    // Names upper-cased; the status line under the engine's status key.
    virtual HeaderList get_responseHeaders() = 0;
    // The engine object a coroutine yields to wait for the download; null when there is none.
    virtual System::Object* get_WWW() = 0;
    virtual std::optional<std::string> GetHeader(const std::string& name) = 0;
    // Ends the download and frees the engine's side.
    virtual void Dispose() {}
};

class BaseWWW : public IWWW
{
public:
    std::optional<std::string> GetHeader(const std::string& name) override;
    // The second part of the status line; 0 without one.
    int get_statusCode() override;
    std::string ToString();
};

// A download of the engine's managed WWW, held by a collector handle.
class ZanthWWW : public BaseWWW
{
public:
    ZanthWWW(const std::string& url, const std::optional<std::string>& body, const HeaderList& headers);
    ~ZanthWWW() override;
    ZanthWWW(const ZanthWWW&) = delete;
    ZanthWWW& operator=(const ZanthWWW&) = delete;

    std::optional<std::string> get_bytes() override;
    std::optional<std::string> get_error() override;
    HeaderList get_responseHeaders() override;
    System::Object* get_WWW() override;
    void Dispose() override;

private:
    uint32_t m_WWW = 0;
};

class IWWWFactory
{
public:
    virtual ~IWWWFactory() = default;
    // Body bytes absent: a GET.
    virtual std::unique_ptr<IWWW> newWWW(const std::string& url, const std::optional<std::string>& body,
                                         const HeaderList& headers) = 0;
};

enum class RestVerb
{
    Get = 0,
    Post = 1,
};

struct RestParams
{
    using Callback = std::function<void(IWWW&)>;

    std::string url;
    std::optional<std::string> acceptType;
    std::optional<std::string> body;
    // Set, not added: a header keeps its place and takes the new value.
    HeaderList customHeaders;
    Callback resultCallback = [](IWWW&) {};
    RestVerb verb = RestVerb::Get;

    RestParams();
    void SetHeader(const std::string& name, const std::string& value);
    const std::string& GetBodySafe() const;
    std::string ToString() const;
};

enum class CoroutineState
{
    Stopped = 0,
    Running = 1,
    Paused = 2,
};

class ICoroutine
{
public:
    virtual ~ICoroutine() = default;
    virtual CoroutineState getState() const = 0;
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
};

class CoroutineManager;

// A task with a recorded state: paused it yields without stepping the task, stopped it ends.
class Coroutine : public ICoroutine, public std::enable_shared_from_this<Coroutine>
{
public:
    Coroutine(CoroutineManager& manager, Script::Generator task);
    ~Coroutine() override;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    CoroutineState getState() const override { return m_State; }
    void Start() override;
    void Pause() override;
    void Stop() override;
    bool MoveNext();
    System::Object* get_Current();
    // What an engine host steps: this coroutine, honouring its state.
    Script::Generator Run();

private:
    CoroutineManager& m_CoroutineManager;
    uint32_t m_Task = 0; // collector handle of the task's enumerator
    CoroutineState m_State = CoroutineState::Stopped;
};

class ICoroutineManager
{
public:
    virtual ~ICoroutineManager() = default;
    virtual std::vector<std::shared_ptr<Coroutine>> get_coroutines() const = 0;
    virtual std::shared_ptr<Coroutine> StartCoroutine(Script::Generator task) = 0;
    // The object a task yields to wait that many seconds.
    virtual System::Object* newWaitForSeconds(int64_t seconds) = 0;
};

// Keeps the running coroutines; nothing steps them (the engine's subclass does, tests step them).
class CoroutineManager : public ICoroutineManager
{
public:
    std::vector<std::shared_ptr<Coroutine>> get_coroutines() const override { return m_Coroutines; }
    std::shared_ptr<Coroutine> StartCoroutine(Script::Generator task) override;
    System::Object* newWaitForSeconds(int64_t) override { return nullptr; }

    void onStarted(Coroutine& coroutine);
    void onStopped(Coroutine& coroutine);

private:
    std::vector<std::shared_ptr<Coroutine>> m_Coroutines;
};

// Runs the coroutines as engine coroutines on a hidden behaviour that survives scene loads; waits are
// the engine's, pooled per whole second.
class ZanthCoroutineManager : public CoroutineManager
{
public:
    ZanthCoroutineManager();
    ~ZanthCoroutineManager() override;
    std::shared_ptr<Coroutine> StartCoroutine(Script::Generator task) override;
    System::Object* newWaitForSeconds(int64_t seconds) override;

private:
    uint32_t m_GameObject = 0;
    uint32_t m_CoroutineHost = 0;
    std::map<int64_t, uint32_t> m_PooledWaitForSeconds;
};

class IRest
{
public:
    virtual ~IRest() = default;
    virtual void Execute(const RestParams& parameters) = 0;
};

class Rest : public IRest
{
public:
    Rest(ICoroutineManager& coroutines, IWWWFactory& factory) : m_CoroutineManager(coroutines), m_wwwFactory(factory) {}
    void Execute(const RestParams& parameters) override;

    // The request's headers and body bytes as they go out.
    static HeaderList RequestHeaders(const RestParams& parameters);
    static std::optional<std::string> RequestBody(const RestParams& parameters);

private:
    static Script::Generator Do(IWWWFactory& factory, std::string url, std::optional<std::string> body,
                                HeaderList headers, RestParams::Callback callback);

    ICoroutineManager& m_CoroutineManager;
    IWWWFactory& m_wwwFactory;
};

// The behaviour that hosts the client's engine coroutines.
void RegisterAnalyticsCoroutineHost(Script::Image* image);
} // namespace ZanthEngine::Analytics
