/*
 * Links the backend session to the device, the token store and the main thread. Start copies the
 * device data, the token and the settings into the fields behind the getters, then hands this
 * object to GS without giving up ownership. Posted work passes through two queues:
 * ExecuteOnMainThread fills m_actions under a lock, BeginFrame moves it to m_arrived, and Update
 * runs that batch. The token has a lock of its own.
 */
#include "Game/Backend/GemStackPlatform.h"

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackUtil.h"

#include <exception>

namespace BP = Corlith::BackendProtocol;

GemStackPlatform::GemStackPlatform(GemStackPlatformServices services)
    : m_services(std::move(services)), m_authToken(BP::kUnsetToken)
{
}

GemStackPlatform::~GemStackPlatform()
{
    GS::ForgetPlatform(this);
}

bool GemStackPlatform::Start()
{
    DeviceType = m_services.deviceType;
    DeviceId = m_services.deviceUniqueIdentifier;
    // The stored token: the protected store's, else one an earlier version left in the plain
    // preferences, which set_AuthToken then moves into the protected store.
    std::optional<std::string> stored;
    if (m_services.credentialRead)
        stored = m_services.credentialRead(PLAYER_PREF_KEY);
    if (stored)
    {
        std::lock_guard lock(m_tokenLock);
        m_authToken = *stored;
        // Marking the token as stored makes set_AuthToken below see no change, so a value just
        // read is not written back.
        m_tokenStored = true;
    }
    else
        stored = m_services.prefsGetString ? m_services.prefsGetString(PLAYER_PREF_KEY) : std::string();
    set_AuthToken(*stored);
    Platform = m_services.platformName;
    std::shared_ptr<GemStackSettings> settings = GemStackSettings::Instance();
    if (!settings)
    {
        // Connecting anyway would go to a preview address with an empty key.
        if (m_services.log)
            m_services.log(std::string(debugPrefix) + "no " + GemStackSettings::gemstackSettingsAssetName +
                           " asset in the resources: the backend is not connected");
        return false;
    }
    ExtraDebug = settings->debugBuild;
    ServiceUrl = settings->ServiceUrl();
    GemStackSecret = settings->apiSecret;
    set_RequestTimeoutSeconds(20);
    // The empty deleter keeps the shared pointer from destroying this object, which its creator
    // owns; ForgetPlatform in the destructor is the counterpart. The fields are filled first so
    // that the getters have their values when the session begins.
    GS::Initialise(std::shared_ptr<IGSPlatform>(this, [](IGSPlatform*) {}));
    return true;
}

void GemStackPlatform::BeginFrame()
{
    std::lock_guard lock(m_actionsLock);
    if (m_arrived.empty())
        m_arrived.swap(m_actions);
    else
    {
        // A frame whose update did not run (the behaviour was off) keeps its batch first.
        for (auto& action : m_actions)
            m_arrived.push_back(std::move(action));
        m_actions.clear();
    }
}

void GemStackPlatform::Update()
{
    std::vector<std::function<void()>> batch;
    // Emptying m_arrived first leaves the loop on a local batch, so an action that reaches
    // BeginFrame or Update cannot change the vector being walked.
    batch.swap(m_arrived);
    for (auto& action : batch)
    {
        // One failing action must not drop the rest of the batch.
        try
        {
            action();
        }
        catch (...)
        {
            ReportActionFailure();
        }
    }
}

void GemStackPlatform::ReportActionFailure()
{
    if (m_services.actionFailed)
    {
        m_services.actionFailed();
        return;
    }
    if (!m_services.log)
        return;
    try
    {
        // Rethrows the exception Update is handling, to learn its type; outside a catch block this
        // bare throw would end the program.
        throw;
    }
    catch (const std::exception& e)
    {
        m_services.log(std::string(debugPrefix) + "a posted action failed: " + e.what());
    }
    catch (...)
    {
        m_services.log(std::string(debugPrefix) + "a posted action failed");
    }
}

void GemStackPlatform::OnApplicationPause(bool paused)
{
    if (paused)
        GS::Disconnect();
    else
        GS::Reconnect();
}

void GemStackPlatform::OnDestroy()
{
    GS::ShutDown();
}

std::string GemStackPlatform::get_AuthToken() const
{
    std::lock_guard lock(m_tokenLock);
    return m_authToken;
}

void GemStackPlatform::set_AuthToken(const std::string& value)
{
    bool unchanged = false;
    {
        std::lock_guard lock(m_tokenLock);
        unchanged = m_tokenStored && m_authToken == value;
        m_authToken = value;
        m_tokenStored = m_tokenStored || m_services.credentialWrite != nullptr;
    }
    // The lock is released by now, so the hook may call get_AuthToken without a deadlock.
    if (m_services.credentialWrite && !unchanged)
        m_services.credentialWrite(PLAYER_PREF_KEY, value);
    // The plain copy is cleared after the protected write, so a write that throws leaves it in
    // place.
    if (m_services.prefsGetString && m_services.prefsSetString && !m_services.prefsGetString(PLAYER_PREF_KEY).empty())
        m_services.prefsSetString(PLAYER_PREF_KEY, "");
}

std::string GemStackPlatform::TraceLine(const std::string& message)
{
    // Masked before the cut, since a credential cut in half might no longer be recognised.
    std::string masked = GemStackUtil::MaskCredentials(message);
    // Cut after kMaxTraceUnits UTF-16 units, never inside a character.
    std::size_t units = 0, i = 0;
    while (i < masked.size() && units < kMaxTraceUnits)
    {
        unsigned char c = (unsigned char)masked[i];
        // Byte length from the lead byte: 0xE2 >> 4 is 14, so 3 bytes; a stray byte counts as 1.
        // Only 4-byte characters take two UTF-16 units, so one met at 1499 units is left out
        // whole.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::size_t u = len == 4 ? 2 : 1;
        if (units + u > kMaxTraceUnits)
            break;
        units += u;
        i += len;
    }
    if (i >= masked.size() && units < kMaxTraceUnits)
        return debugPrefix + masked;
    return debugPrefix + masked.substr(0, i) + truncationMark;
}

void GemStackPlatform::DebugMsg(const std::string& message)
{
    // Traces carry protocol traffic: only with the settings' debug switch on.
    if (!ExtraDebug || !m_services.log)
        return;
    m_services.log(TraceLine(message));
}

void GemStackPlatform::ExecuteOnMainThread(std::function<void()> action)
{
    std::lock_guard lock(m_actionsLock);
    m_actions.push_back(std::move(action));
}
