#pragma once

#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

// How the client calls the real device and sends the command of a Value row of the command list; read by the
// client's sources only.

template<class F>
auto GfxDeviceClient::OnRealDevice(F&& f)
{
    struct Ownership
    {
        GfxDeviceClient& client;
        explicit Ownership(GfxDeviceClient& c) : client(c) { client.AcquireThreadOwnership(); }
        ~Ownership() { client.ReleaseThreadOwnership(); }
    } ownership(*this);
    return f(*m_Real);
}

template<GfxCommand command, class... Args>
typename GfxCommandTraits<command>::Result GfxDeviceClient::Send(const Args&... args)
{
    using Traits = GfxCommandTraits<command>;
    // What is waited for is answered by the render thread only: without one it is a direct call, also while
    // a display list is recorded.
    constexpr bool waits = Traits::kFlow == kGfxFlowWait;
    if (waits ? !m_Threaded || m_OwnershipCount > 0 : !m_Serialize)
        return (m_Real->*Traits::kOperation)(args...);
    CommandStreamBuffer& stream = waits ? m_Contexts[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, command, Traits::Pack(args...));
    if constexpr (waits)
        SubmitAndWait();
    else if constexpr (Traits::kFlow == kGfxFlowPublish)
        stream.WriteSubmitData();
    return typename Traits::Result();
}
