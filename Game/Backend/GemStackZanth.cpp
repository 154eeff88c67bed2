/*
 * Connects the session's platform layer to the script runtime. GemStackZanth makes a
 * GemStackPlatform when first needed, hands it the engine's services as lambdas, forwards start,
 * update, pause and destroy to it and deletes it in the end. Credentials go from those lambdas
 * through internal calls to the native functions here; one background thread writes them, and
 * reads look at its pending values before the disk. The internal calls have to be registered
 * before the first credential is read or written. GemStackBinding does that, registers the
 * classes, finds the settings resource and chooses the credential folder.
 */
#include "Game/Backend/GemStackZanth.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GemStackCredentialStore.h"
#include "Game/Backend/GemStackPlatform.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackTestUI.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/ScriptApiModule.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <openssl/crypto.h>

namespace
{
// A null string becomes an empty one, so callers for whom null has a meaning test for it first, as
// ToSettings does with sdkVersion.
std::string Text(const System::String* s)
{
    return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : std::string();
}

// The length is passed in UTF-8 bytes, not characters.
System::String* Managed(const std::string& s)
{
    return Script::NewString(s.c_str(), int32_t(s.size()));
}

const char* DeviceTypeName(ZanthEngine::DeviceType type)
{
    switch (type)
    {
    case ZanthEngine::DeviceType::Handheld: return "Handheld";
    case ZanthEngine::DeviceType::Console: return "Console";
    case ZanthEngine::DeviceType::Desktop: return "Desktop";
    default: return "Unknown";
    }
}

// The name of each listed platform as text for GemStackPlatformServices; a value without a case
// gives an empty text.
const char* PlatformName(ZanthEngine::RuntimePlatform platform)
{
    using P = ZanthEngine::RuntimePlatform;
    switch (platform)
    {
    case P::OSXEditor: return "OSXEditor";
    case P::OSXPlayer: return "OSXPlayer";
    case P::WindowsPlayer: return "WindowsPlayer";
    case P::OSXWebPlayer: return "OSXWebPlayer";
    case P::OSXDashboardPlayer: return "OSXDashboardPlayer";
    case P::WindowsWebPlayer: return "WindowsWebPlayer";
    case P::WindowsEditor: return "WindowsEditor";
    case P::IPhonePlayer: return "IPhonePlayer";
    case P::XBOX360: return "XBOX360";
    case P::PS3: return "PS3";
    case P::Android: return "Android";
    case P::NaCl: return "NaCl";
    case P::LinuxPlayer: return "LinuxPlayer";
    case P::FlashPlayer: return "FlashPlayer";
    case P::MetroPlayerX86: return "MetroPlayerX86";
    case P::MetroPlayerX64: return "MetroPlayerX64";
    case P::MetroPlayerARM: return "MetroPlayerARM";
    case P::WP8Player: return "WP8Player";
    case P::BB10Player: return "BB10Player";
    case P::BlackBerryPlayer: return "BlackBerryPlayer";
    case P::TizenPlayer: return "TizenPlayer";
    case P::PSP2: return "PSP2";
    case P::PS4: return "PS4";
    case P::PSMPlayer: return "PSMPlayer";
    case P::XboxOne: return "XboxOne";
    case P::SamsungTVPlayer: return "SamsungTVPlayer";
    }
    return "";
}

// The store's files; the folder's name has a lock of its own, as a write holds the first for its fsync.
std::mutex g_credentialMutex;
// Guards the two folder variables below. It is held only while they are read or set, so asking for
// the folder does not wait for a disk write.
std::mutex g_credentialFolderMutex;
std::string g_credentialFolder;
// Kept apart from the text, so that a folder set to an empty text still counts as set.
bool g_credentialFolderSet = false;

// The store's writes go to a thread of their own: each waits for the disk (the value's fsync), which
// beside other processes' writes takes up to a second, and a new token arrives inside a frame. Until a
// value is on the disk, a read of its name is answered from here.
class CredentialWriter
{
public:
    // The store's crypto runs on the writer's thread. The library's exit clean-up, registered when it
    // starts, must run after that thread has ended, or the thread's state is lost.
    CredentialWriter()
    {
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        m_thread.SetName("ZanthCredWriter");
    }
    // Ends the thread only after the queue is written: Run leaves its loop when it is stopping and
    // the queue is empty. Without a first write there is no thread to wait for.
    ~CredentialWriter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_started)
            m_thread.WaitForExit();
    }

    // Stores the newest value and queues its key once. Two quick writes of one name, "1" and then
    // "2", leave one queue entry and one disk write of "2". If "1" is already being written, its
    // key has left the queue, so it is queued again and "2" follows.
    void Write(const std::string& folder, const std::string& name, const std::string& value)
    {
        {
            std::lock_guard lock(m_mutex);
            const Key key{folder, name};
            m_latest[key] = value;
            if (std::find(m_queue.begin(), m_queue.end(), key) == m_queue.end())
                m_queue.push_back(key);
            if (!m_started)
            {
                // The thread starts under the lock, so two first writes at once cannot start it
                // twice; it waits for the lock before it looks at the queue.
                m_started = true;
                m_thread.Run(&Entry, this);
            }
        }
        m_wake.notify_all();
    }

    // The value of that name not yet on the disk, if one is.
    std::optional<std::string> Pending(const std::string& folder, const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_latest.find(Key{folder, name});
        return it == m_latest.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // Waits until the writer is done with all values. It tests m_latest and not m_queue, because a
    // key leaves the queue before its write begins. With nothing pending it returns at once;
    // writes made meanwhile lengthen the wait.
    void Flush()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_latest.empty(); });
    }

private:
    using Key = std::pair<std::string, std::string>;

    // Plain function for Thread::Run, which passes the writer back as an untyped pointer.
    static int Entry(void* writer)
    {
        static_cast<CredentialWriter*>(writer)->Run();
        return 0;
    }

    // Takes one key at a time and holds m_mutex only around the shared containers, not during the
    // disk write. Write and Pending, called within a frame, therefore do not wait for the disk.
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // The wait ends with an empty queue only when stopping; entries still queued at that
            // moment are written first.
            if (m_queue.empty())
                return;
            // Key and value are copied, as Write may change the map and the queue once the lock is
            // released.
            const Key key = m_queue.front();
            m_queue.pop_front();
            const std::string value = m_latest[key];
            lock.unlock();
            std::string failure;
            {
                // Taken while m_mutex is free; the two locks are never held together here, so they
                // cannot deadlock.
                std::lock_guard store(g_credentialMutex);
                try
                {
                    GemStackCredentialStore(key.first).Write(key.second, value);
                }
                catch (const std::exception& e)
                {
                    // The text is kept and logged after the block, so the store's lock is not held
                    // while logging.
                    failure = e.what();
                }
            }
            // A full disk is no fault of the game: the credential stays for this run only, and the log says why.
            if (!failure.empty())
                ZANTH_LOG_ERROR("A credential is kept for this run only: %s", failure.c_str());
            lock.lock();
            // A newer value of the name waits in the queue and keeps its place here.
            if (std::find(m_queue.begin(), m_queue.end(), key) == m_queue.end())
                m_latest.erase(key);
            if (m_latest.empty())
                m_done.notify_all();
        }
    }

    // Guards the containers and m_stopping.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // The newest value for each folder and name, from Write until the writer is done with it;
    // Pending answers from here.
    std::map<Key, std::string> m_latest;
    // Keys waiting for the thread, each at most once, in the order they were first queued.
    std::deque<Key> m_queue;
    bool m_stopping = false;
    // Started with the first write and stopped with the writer, once the queue is written.
    bool m_started = false;
    Thread m_thread;
};

// Made on first use, after the library has started, so it is ended before the library's clean-up.
CredentialWriter& Writer()
{
    static CredentialWriter writer;
    return writer;
}

// Looks at the pending values before the disk, and the order matters: a value leaves the pending
// map only after its write has ended. Read the other way round, an old value could come from the
// disk, the write could then finish, and the pending lookup would find nothing newer.
System::String* NativeCredentialRead(System::String* name)
{
    const std::string folder = GemStackBinding::CredentialFolder();
    if (std::optional<std::string> pending = Writer().Pending(folder, Text(name)))
        return Managed(*pending);
    // Waits for a write under way, so a read does not meet the store in the middle of one.
    std::lock_guard lock(g_credentialMutex);
    std::optional<std::string> value = GemStackCredentialStore(folder).Read(Text(name));
    // Null means that no value is stored, which is different from a stored empty text.
    return value ? Managed(*value) : nullptr;
}

// Returns without waiting for the disk. The folder is looked up now and becomes part of the key,
// so a later change of folder does not redirect this write.
void NativeCredentialWrite(System::String* name, System::String* value)
{
    Writer().Write(GemStackBinding::CredentialFolder(), Text(name), Text(value));
}
} // namespace

// ----- GemStackSettings -----------------------------------------------------------------------------

void GemStackSettingsObject::Ctor()
{
    // Null stands for not set: ToSettings then leaves the default of GemStackSettings in place.
    sdkVersion = nullptr;
    apiKey = Script::NewString("");
    apiSecret = Script::NewString("");
    previewBuild = true;
    debugBuild = false;
    consoleTestAccount = Script::NewString("");
    previewServiceUrlTemplate = Script::NewString("");
    liveServiceUrlTemplate = Script::NewString("");
    ZanthEngine::ScriptableObject::Ctor();
}

// Copies the managed fields into a native object that holds no reference to the script object;
// later changes to the fields do not reach it.
std::shared_ptr<GemStackSettings> GemStackSettingsObject::ToSettings()
{
    auto settings = std::make_shared<GemStackSettings>();
    if (sdkVersion != nullptr)
        settings->sdkVersion = Text(sdkVersion);
    settings->apiKey = Text(apiKey);
    settings->apiSecret = Text(apiSecret);
    settings->previewBuild = previewBuild;
    settings->debugBuild = debugBuild;
    settings->consoleTestAccount = Text(consoleTestAccount);
    settings->previewServiceUrlTemplate = Text(previewServiceUrlTemplate);
    settings->liveServiceUrlTemplate = Text(liveServiceUrlTemplate);
    return settings;
}

ZANTH_REGISTER(GemStackSettingsObject)
{
    // Scripts know this class as GemStackSettings, the name that in C++ belongs to the native copy
    // made by ToSettings.
    c.Name("", "GemStackSettings").Parent<ZanthEngine::ScriptableObject>();
    ZANTH_FIELD(sdkVersion);
    ZANTH_FIELD(apiKey);
    ZANTH_FIELD(apiSecret);
    ZANTH_FIELD(previewBuild);
    ZANTH_FIELD(debugBuild);
    ZANTH_FIELD(consoleTestAccount);
    ZANTH_FIELD(previewServiceUrlTemplate);
    ZANTH_FIELD(liveServiceUrlTemplate);
    ZANTH_METHOD_AS(".ctor", &GemStackSettingsObject::Ctor);
}

// ----- GemStackZanth --------------------------------------------------------------------------------

GemStackPlatform& GemStackZanth::Platform()
{
    if (m_Platform != nullptr)
        return *m_Platform;
    GemStackPlatformServices services;
    services.deviceType = DeviceTypeName(ZanthEngine::SystemInfo::get_deviceType());
    services.deviceUniqueIdentifier = Text(ZanthEngine::SystemInfo::get_deviceUniqueIdentifier());
    services.platformName = PlatformName(ZanthEngine::Application::get_platform());
    // Trace lines come from socket and timer threads too: the native log takes them from any thread.
    services.log = [](const std::string& line) { ZANTH_LOG_INFO("%s", line.c_str()); };
    services.prefsGetString = [](const std::string& key) {
        return Text(ZanthEngine::PlayerPrefs::GetString(Managed(key), Script::NewString("")));
    };
    services.prefsSetString = [](const std::string& key, const std::string& value) {
        ZanthEngine::PlayerPrefs::SetString(Managed(key), Managed(value));
    };
    // Goes through the script-side internal call, whose null result becomes an empty optional, so
    // a missing credential stays distinct from an empty one.
    services.credentialRead = [](const std::string& key) -> std::optional<std::string> {
        System::String* value = CredentialRead(Managed(key));
        if (value == nullptr)
            return std::nullopt;
        return Text(value);
    };
    services.credentialWrite = [](const std::string& key, const std::string& value) {
        CredentialWrite(Managed(key), Managed(value));
    };
    // A failing action goes the way of any script exception: logged with its trace, the frame goes on.
    int instanceID = m_ZanthRuntimeReferenceData.instanceID;
    // Captures the id and not this, so the lambda does not depend on the script object's address.
    services.actionFailed = [instanceID] {
        System::Exception* exception = Script::CurrentExceptionAsManaged();
        LogScriptingException(exception, instanceID, "");
        Script::ReleaseThrownException(exception);
    };
    m_Platform = new GemStackPlatform(std::move(services));
    return *m_Platform;
}

void GemStackZanth::Start()
{
    Platform().Start();
    // The session keeps its platform for the whole run.
    if (::ScriptBehaviour* native = ObjectCast<::ScriptBehaviour>(ScriptingObjectToObject(this)))
        if (::GameObject* gameObject = native->GetGameObjectPtr())
            ::DontDestroyOnLoad(gameObject);
}

// Does nothing until the platform exists and again after OnDestroy has cleared it.
void GemStackZanth::Update()
{
    if (m_Platform != nullptr)
        m_Platform->Update();
}

void GemStackZanth::OnApplicationPause(bool paused)
{
    if (m_Platform != nullptr)
        m_Platform->OnApplicationPause(paused);
}

// Ends the session and frees the platform. It may run twice, from the engine and from Finalize;
// the second call finds null and returns.
void GemStackZanth::OnDestroy()
{
    GemStackPlatform* platform = m_Platform;
    if (platform == nullptr)
        return;
    // Only the session this behaviour started ends with it.
    if (GS::GSPlatform().get() == platform)
        platform->OnDestroy();
    // Cleared before the delete, so a getter reached during the teardown gives its empty answer
    // instead of using a half-destroyed platform.
    m_Platform = nullptr;
    delete platform;
    // The last token is on the disk before the player goes.
    Writer().Flush();
}

// Covers an object that is collected without OnDestroy having been called.
void GemStackZanth::Finalize()
{
    OnDestroy();
}

// Without a platform the text getters here give null, the flag false and the timeout 0.
System::String* GemStackZanth::get_DeviceType() { return m_Platform ? Managed(m_Platform->DeviceType) : nullptr; }
System::String* GemStackZanth::get_DeviceId() { return m_Platform ? Managed(m_Platform->DeviceId) : nullptr; }
System::String* GemStackZanth::get_Platform() { return m_Platform ? Managed(m_Platform->Platform) : nullptr; }
bool GemStackZanth::get_ExtraDebug() { return m_Platform && m_Platform->ExtraDebug; }
System::String* GemStackZanth::get_ServiceUrl() { return m_Platform ? Managed(m_Platform->ServiceUrl) : nullptr; }
int32_t GemStackZanth::get_RequestTimeoutSeconds() { return m_Platform ? m_Platform->RequestTimeoutSeconds : 0; }
// Unlike the getters this creates the platform when needed, so a timeout set before Start is not
// lost.
void GemStackZanth::set_RequestTimeoutSeconds(int32_t value) { Platform().set_RequestTimeoutSeconds(value); }
// Nothing sets the SDK text: the connection address carries an empty value.
System::String* GemStackZanth::get_SDK() { return nullptr; }

// Reaches NativeCredentialRead by name: the text and the signature here must match those in
// RegisterInternalCalls. The same holds for CredentialWrite.
System::String* GemStackZanth::CredentialRead(System::String* name)
{
    ZANTH_INTERNAL_CALL(System::String* (*)(System::String*), "GemStackZanth::CredentialRead", name);
}

void GemStackZanth::CredentialWrite(System::String* name, System::String* value)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*, System::String*), "GemStackZanth::CredentialWrite", name, value);
}

ZANTH_REGISTER(GemStackZanth)
{
    c.Name("", "GemStackZanth").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnApplicationPause);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(get_DeviceType);
    ZANTH_METHOD(get_DeviceId);
    ZANTH_METHOD(get_Platform);
    ZANTH_METHOD(get_ExtraDebug);
    ZANTH_METHOD(get_ServiceUrl);
    ZANTH_METHOD(get_RequestTimeoutSeconds);
    ZANTH_METHOD(set_RequestTimeoutSeconds);
    ZANTH_METHOD(get_SDK);
    ZANTH_METHOD(CredentialRead);
    ZANTH_METHOD(CredentialWrite);
    // Runs Finalize on collection, which frees the native platform that the script object holds by
    // raw pointer.
    c.Finalizer<&GemStackZanth::Finalize>();
}

// ----- registration, resources, credential folder ------------------------------------------------

namespace GemStackBinding
{
// Registers the classes once. While the script API image is not there it returns without setting
// the flag, so a later call can still do the work.
void RegisterManagedClasses()
{
    static bool registered = false;
    if (registered || GetScriptApiImage() == nullptr)
        return;
    registered = true;
    Script::Image* image = Script::CreateImage(kImageName);
    Script::RegisterClass<GemStackSettingsObject>(image);
    Script::RegisterClass<GemStackZanth>(image);
    Script::RegisterClass<GemStackTestUI>(image);
}

void RegisterInternalCalls()
{
    Script::RegisterInternalCall("GemStackZanth::CredentialRead", &NativeCredentialRead);
    Script::RegisterInternalCall("GemStackZanth::CredentialWrite", &NativeCredentialWrite);
}

// Gives the first settings object stored under that resource name, or null when there is none or
// when the resource manager or the class is not ready.
GemStackSettingsObject* LoadSettingsResource(const std::string& name)
{
    ResourceManager* resources = GetResourceManager();
    Script::Class* settingsClass = Script::ClassOf<GemStackSettingsObject>();
    if (resources == nullptr || settingsClass == nullptr)
        return nullptr;
    // Several resources can share one path, so each in the range is tried until one has the right
    // class.
    ResourceManager::Range range = resources->GetPathRange(EngineString(name.c_str()));
    for (auto it = range.first; it != range.second; ++it)
    {
        ::ScriptBehaviour* asset = ObjectCast<::ScriptBehaviour>(static_cast<Object*>(it->second));
        System::Object* instance = asset != nullptr ? static_cast<System::Object*>(asset->GetInstance()) : nullptr;
        // A resource of another kind under that name is not the settings.
        if (instance != nullptr && Script::IsSubclassOf(instance->GetClass(), settingsClass))
            return static_cast<GemStackSettingsObject*>(instance);
    }
    return nullptr;
}

// Waits until credentials handed over so far have left the writer; it blocks the caller for as
// long as the disk takes.
void FlushCredentials()
{
    Writer().Flush();
}

// Applies to later reads and writes. Writes already queued keep the old folder, and since pending
// values are kept by folder and name, they are not found through the new one.
void SetCredentialFolder(const std::string& folder)
{
    std::lock_guard lock(g_credentialFolderMutex);
    g_credentialFolder = folder;
    g_credentialFolderSet = true;
}

// Gives a copy, as another thread may set a new folder once the lock is released.
std::string CredentialFolder()
{
    {
        std::lock_guard lock(g_credentialFolderMutex);
        if (g_credentialFolderSet)
            return g_credentialFolder;
    }
    // Looked up on each call and not stored, so a folder set later still takes over. A library
    // path of "/data/lib" gives "/data/lib/Credentials"; without a library path the result is
    // empty, not a folder at the root.
    EngineString library = GetSearchPathFolder(kSearchPathLibrary);
    return library.empty() ? std::string() : std::string(library.c_str()) + "/Credentials";
}
} // namespace GemStackBinding
