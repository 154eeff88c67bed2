#pragma once

#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/IGSPlatform.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A platform for the session's tests: the test's thread is the main thread, and PumpUntil runs the
// posted actions there while it waits for a condition.
class TestPlatform : public IGSPlatform
{
public:
    std::string deviceId = "device 1&2";
    std::string deviceOS = "Linux";
    std::string platform = "LinuxPlayer";
    std::string sdk;
    std::string serviceUrl;
    std::string secret = "test-secret";
    bool extraDebug = true;

    std::string get_DeviceId() const override { return deviceId; }
    std::string get_DeviceOS() const override { return deviceOS; }
    std::string get_Platform() const override { return platform; }
    std::string get_SDK() const override { return sdk; }
    std::string get_DeviceType() const override { return "Desktop"; }
    bool get_ExtraDebug() const override { return extraDebug; }
    std::string get_ServiceUrl() const override { return serviceUrl; }
    std::string get_GemStackSecret() const override { return secret; }
    std::string get_AuthToken() const override
    {
        std::lock_guard l(m_mutex);
        return m_token;
    }
    void set_AuthToken(const std::string& value) override
    {
        std::lock_guard l(m_mutex);
        m_token = value;
        ++tokenWrites;
    }
    int get_RequestTimeoutSeconds() const override { return m_timeout; }
    void set_RequestTimeoutSeconds(int value) override { m_timeout = value; }
    void DebugMsg(const std::string& message) override
    {
        std::lock_guard l(m_mutex);
        m_log.push_back(message);
    }
    void ExecuteOnMainThread(std::function<void()> action) override
    {
        {
            std::lock_guard l(m_mutex);
            m_actions.push_back(std::move(action));
        }
        m_cv.notify_all();
    }

    std::vector<std::string> Log() const
    {
        std::lock_guard l(m_mutex);
        return m_log;
    }

    // Runs posted actions until `condition` holds; false when `limit` passes first.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            RunPosted();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::unique_lock l(m_mutex);
            // Other threads change state without posting: look again at least every few ms.
            m_cv.wait_for(l, std::chrono::milliseconds(5), [&] { return !m_actions.empty(); });
        }
    }

    void RunPosted()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard l(m_mutex);
            batch.swap(m_actions);
        }
        for (auto& a : batch)
            a();
    }

    // Drops what is still posted once the session is shut down: a posted action may hold the platform
    // itself, and that cycle would outlive the test.
    void DropPosted()
    {
        std::deque<std::function<void()>> dropped;
        std::lock_guard l(m_mutex);
        dropped.swap(m_actions);
    }

    int tokenWrites = 0;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_actions;
    std::vector<std::string> m_log;
    std::string m_token = Corlith::BackendProtocol::kUnsetToken;
    int m_timeout = 20;
};
