/*
 * Script classes that the networking tests attach to game objects, plus the log in which they
 * record what reached them. The methods append plain text lines, which a test compares in order of
 * arrival. RegisterNetworkTestScripts describes the classes to the script runtime and has to run
 * before NetworkTestScriptClass is used to look one up. Answers go out through the NetworkView on
 * the same game object.
 */
#include "Runtime/Networking/Testing/NetworkTestScripts.h"

#include <cstdio>
#include <string>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/NetworkApi.h"

std::vector<std::string>& NetworkScriptLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace NetworkTestScripts
{
using namespace ZanthEngine;

// The pointer from c_str is copied into the returned string before the temporary it belongs to is
// destroyed.
std::string Utf8(System::String* s) { return s != nullptr ? Script::ToUTF8(s).c_str() : "(null)"; }

// The scripts use the result unchecked, so a script that answers calls must sit on a game object
// that has a NetworkView.
NetworkView* ViewOf(ScriptBehaviour* self)
{
    return static_cast<NetworkView*>(self->GetComponent(Script::TypeOf<NetworkView>()));
}

struct Colour : ScriptBehaviour
{
    void SetColour(int32_t colour, NetworkMessageInfo info)
    {
        NetworkScriptLog().push_back("SetColour:" + std::to_string(colour) + ":" + std::to_string(info.get_sender().m_Index));
        // Only a client answers. A call in server mode also runs locally on the server, so without
        // this test a server would acknowledge itself. A colour of 5 comes back as Ack with 10.
        if (Network::get_isClient())
            ViewOf(this)->RPC("Ack", RPCMode::Server, colour * 2);
    }
    void Ack(int32_t value, NetworkMessageInfo info)
    {
        NetworkScriptLog().push_back("Ack:" + std::to_string(value));
        // Addressed to the one player that sent the Ack, not to a group of peers.
        ViewOf(this)->RPC("Thanks", info.get_sender());
    }
    void Thanks() { NetworkScriptLog().push_back("Thanks"); }
    void OnPlayerConnected(NetworkPlayer player)
    {
        NetworkScriptLog().push_back("OnPlayerConnected:" + std::to_string(player.m_Index));
    }
    void Values(bool b, float f, System::String* s, Vector3 v, Quaternion q, NetworkViewID id, NetworkPlayer p,
                System::Array* numbers)
    {
        // snprintf cuts the fixed part at 255 characters, so string arguments should stay short.
        // The numbers are appended to a std::string afterwards and have no such limit.
        char text[256];
        std::snprintf(text, sizeof text, "Values:%d:%g:%s:%g,%g,%g:%g,%g,%g,%g:%d/%d/%d:%d:", int(b), double(f),
                      Utf8(s).c_str(), double(v.x), double(v.y), double(v.z), double(q.x), double(q.y), double(q.z),
                      double(q.w), id.m_LevelPrefix, id.m_ID, id.m_Type, p.m_Index);
        std::string line = text;
        // A null array logs the same as an empty one; 1, 2 and 3 give "1,2,3" with no trailing
        // comma.
        for (int32_t i = 0; numbers != nullptr && i < numbers->get_Length(); ++i)
            line += (i ? "," : "") + std::to_string(numbers->At<int32_t>(i));
        NetworkScriptLog().push_back(line);
    }
    void Names(System::Array* names)
    {
        std::string line = "Names:";
        // A null element shows as "(null)", so it can be told apart from an empty string.
        for (int32_t i = 0; names != nullptr && i < names->get_Length(); ++i)
            line += (i ? "," : "") + Utf8(names->At<System::String*>(i));
        NetworkScriptLog().push_back(line);
    }
};

// One method serves both directions: the stream either takes the values from the locals or
// overwrites them.
struct Packer : ScriptBehaviour
{
    float m_Value;
    int32_t m_Count;

    void OnSerializeNetworkView(BitStream* stream, NetworkMessageInfo)
    {
        float value = m_Value;
        int32_t count = m_Count;
        // The stream carries no field names, so the writer and the reader must both handle the
        // float first and the count second.
        stream->Serialize(value);
        stream->Serialize(count);
        // The fields change only on reading; writing leaves the script's own state alone and logs
        // nothing.
        if (stream->get_isReading())
        {
            m_Value = value, m_Count = count;
            // The cast drops the fraction, so a value of 2.5 is logged as 2.
            NetworkScriptLog().push_back("Read:" + std::to_string(int(value)) + ":" + std::to_string(count));
        }
    }
};

// Pong is sent by name alone; no class here has such a method.
struct Echo : ScriptBehaviour
{
    void Ping(int32_t value, NetworkMessageInfo info) { ViewOf(this)->RPC("Pong", info.get_sender(), value); }
};

// Shares a method name with Colour but lacks the attribute, so an "Unmarked:" line in the log
// shows that a call got past that check.
struct Unmarked : ScriptBehaviour
{
    void SetColour(int32_t colour) { NetworkScriptLog().push_back("Unmarked:" + std::to_string(colour)); }
};
} // namespace NetworkTestScripts

void RegisterNetworkTestScripts()
{
    using namespace NetworkTestScripts;
    using Script::ClassBuilder;
    // The image name must match the one NetworkTestWorld adds to the script manager's assembly
    // names.
    Script::Image* image = Script::CreateImage("NetworkTests.dll");
    Script::RegisterClass<Colour>(image, [](ClassBuilder<Colour>& c) {
        c.Name("NetworkTests", "Colour").Parent<ScriptBehaviour>();
        ZANTH_METHOD(SetColour).Attribute(Script::New<RPC>());
        ZANTH_METHOD(Ack).Attribute(Script::New<RPC>());
        ZANTH_METHOD(Thanks).Attribute(Script::New<RPC>());
        // This one is an engine message and not a remote call, so it gets no RPC attribute.
        ZANTH_METHOD(OnPlayerConnected);
        // The C++ signature says only System::Array, so the element type is given here. Parameters
        // count from 0, which makes index 7 the eighth one, the int array.
        ZANTH_METHOD(Values).Attribute(Script::New<RPC>()).ParameterClass(7, Script::GetArrayClass(Script::ClassOf<int32_t>()));
        ZANTH_METHOD(Names).Attribute(Script::New<RPC>()).ParameterClass(0, Script::GetArrayClass(Script::ClassOf<System::String>()));
    });
    Script::RegisterClass<Packer>(image, [](ClassBuilder<Packer>& c) {
        c.Name("NetworkTests", "Packer").Parent<ScriptBehaviour>();
        ZANTH_FIELD(m_Value);
        ZANTH_FIELD(m_Count);
        ZANTH_METHOD(OnSerializeNetworkView);
    });
    Script::RegisterClass<Echo>(image, [](ClassBuilder<Echo>& c) {
        c.Name("NetworkTests", "Echo").Parent<ScriptBehaviour>();
        ZANTH_METHOD(Ping).Attribute(Script::New<RPC>());
    });
    Script::RegisterClass<Unmarked>(image, [](ClassBuilder<Unmarked>& c) {
        c.Name("NetworkTests", "Unmarked").Parent<ScriptBehaviour>();
        ZANTH_METHOD(SetColour);
    });
}

Script::Class* NetworkTestScriptClass(const char* name)
{
    const std::string n = name;
    if (n == "Colour")
        return Script::ClassOf<NetworkTestScripts::Colour>();
    if (n == "Echo")
        return Script::ClassOf<NetworkTestScripts::Echo>();
    if (n == "Packer")
        return Script::ClassOf<NetworkTestScripts::Packer>();
    // Any other name, a misspelt one included, ends up as Unmarked and not as an error.
    return Script::ClassOf<NetworkTestScripts::Unmarked>();
}
