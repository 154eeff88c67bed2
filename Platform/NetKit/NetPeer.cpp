/*
 * Carries messages, remote calls and connection events between peers over one ENet host. The
 * caller drives it: Receive services the socket, and OnConnect, OnReceive and OnDisconnect turn
 * ENet's events into packets on the incoming queue. A connection carries data only after a
 * handshake on the internal channel: the server challenges, the client answers with a hash keyed
 * by the password, and the server accepts, signing if it has a key. Send skips connections that
 * are not finished and queues the lower priorities until a flush. Nothing here takes a lock, and
 * the two process-wide maps are shared by all peers.
 */
#include "Platform/NetKit/NetPeer.h"

#include <enet/enet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/NetKit/NetBitStream.h"
#include "Platform/NetKit/NetPlugins.h"

namespace
{
// The handshake and pings travel on a channel of their own, never seen by the caller.
constexpr uint8_t kInternalChannel = NetPeer::kChannelCount;
// The first byte of every message on the internal channel. The server sends 1 and 3, the
// connecting side sends 2, and either side may send 4 and answer with 5 once connected.
enum InternalMessage : uint8_t
{
    kChallenge = 1,
    kAnswer = 2,
    kAccepted = 3,
    kPingRequest = 4,
    kPingReply = 5,
};
// These sizes are part of the message layout: an answer is 1 + 8 + 32 + 16 = 57 bytes. The digest
// is a SHA-256 output and the signature an Ed25519 one, so neither can be changed on its own.
constexpr size_t kNonceBytes = 16;
constexpr size_t kDigestBytes = 32;
constexpr size_t kSignatureBytes = 64;
// The data word of an ENet disconnect: a notice, or the reason a connection was refused.
constexpr uint32_t kNoticeWord = kNetDisconnectionNotification;
// Travels as the data word of the connect. OnConnect refuses a peer that does not send it, so both
// ends must agree on the value.
constexpr uint32_t kConnectMagic = 0x5A4E4554u;

// One link to another peer, owned by Impl::connections. ENetPeer::data points back to it without
// owning it, so that pointer must be cleared before the object is freed.
struct Connection
{
    enum State
    {
        kConnecting, // transport or handshake not finished
        kConnected,
        kClosing, // closed by us: no event when it goes
    };
    ENetPeer* peer = nullptr;
    SystemAddress address;
    NetGUID guid;
    State state = kConnecting;
    bool outgoing = false;
    std::string password; // outgoing: what we prove we know
    uint8_t nonce[kNonceBytes] = {};       // the server's challenge
    uint8_t clientNonce[kNonceBytes] = {}; // what the server signs to prove its key
};

// Ids below 127 are the kit's own; of those only remote calls and the table database's messages are a
// peer's data. Anything else would pass for an event of the connection (a failed connect, a peer gone),
// so it is marked as carrying such an id.
bool IsKitEventID(uint8_t id)
{
    return id < 127 && id != kNetRPC && !(id >= kNetDatabaseQuery && id <= kNetDatabaseIncorrectPassword);
}

// The id a peer's data is taken for: the first byte, or the one after a time stamp (none when cut short).
int ReceivedID(const uint8_t* data, size_t length)
{
    // The id follows the 1-byte mark and the 8-byte stamp, at index 9, so a stamped message needs
    // at least 10 bytes to have one. The caller has made sure that there is a first byte.
    constexpr size_t kStampedIDAt = 1 + sizeof(uint64_t);
    if (data[0] != kNetTimestamp)
        return data[0];
    return length > kStampedIDAt ? data[kStampedIDAt] : -1;
}

struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// What a secure server signs: both nonces and both identities, so a proof fits one handshake only.
void SignedMessage(const Connection& c, uint64_t clientGuid, uint64_t serverGuid, uint8_t out[2 * kNonceBytes + 16])
{
    // Forty-eight bytes: client nonce, server nonce, client id, server id, with the ids
    // big-endian. Both ends must build the same bytes, so each passes the client's id first,
    // whichever side it is on.
    std::memcpy(out, c.clientNonce, kNonceBytes);
    std::memcpy(out + kNonceBytes, c.nonce, kNonceBytes);
    for (int i = 0; i < 8; ++i)
    {
        out[2 * kNonceBytes + i] = uint8_t(clientGuid >> (56 - 8 * i));
        out[2 * kNonceBytes + 8 + i] = uint8_t(serverGuid >> (56 - 8 * i));
    }
}

bool Sign(EVP_PKEY* key, const uint8_t* message, size_t length, uint8_t signature[kSignatureBytes])
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = kSignatureBytes;
    // Ed25519 does its own hashing, so no digest is named and the whole message goes through in
    // one call.
    const bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, signature, &size, message, length) == 1 && size == kSignatureBytes;
    EVP_MD_CTX_free(ctx);
    return ok;
}

bool Verify(const std::vector<uint8_t>& publicKey, const uint8_t* message, size_t length,
            const uint8_t signature[kSignatureBytes])
{
    // A key of the wrong length gives null here, and the result is then false rather than an error
    // of its own.
    KeyPointer key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = key && ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx, signature, kSignatureBytes, message, length) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Both types keep the host in the same byte order, so it is copied as it is; Connect copies it
// back the same way.
SystemAddress ToSystemAddress(const ENetAddress& a)
{
    SystemAddress s;
    s.binaryAddress = a.host;
    s.port = a.port;
    return s;
}

// HMAC-SHA256 of the nonce and the client's id, keyed by the password. The password itself never
// goes over the wire, and a digest answers only the challenge it was made for.
void KeyedHash(const std::string& key, const uint8_t* nonce, uint64_t guid, uint8_t out[kDigestBytes])
{
    uint8_t message[kNonceBytes + 8];
    std::memcpy(message, nonce, kNonceBytes);
    for (int i = 0; i < 8; ++i)
        message[kNonceBytes + i] = uint8_t(guid >> (56 - 8 * i));
    unsigned length = kDigestBytes;
    HMAC(EVP_sha256(), key.data(), int(key.size()), message, sizeof(message), out, &length);
}

// Falls back on two 32-bit draws, one for each half of the word, when OpenSSL has no random bytes
// to give.
uint64_t RandomWord()
{
    uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof(v)) != 1)
        v = std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32);
    return v;
}

// ENet's intercept callback gets nothing but the host, and finds the peer's settings through this
// map. Startup adds the entry, and Shutdown removes it before the host is destroyed.
std::map<const ENetHost*, NetPeer::Impl*>& HostOwners()
{
    static std::map<const ENetHost*, NetPeer::Impl*> owners;
    return owners;
}
// Filled by the constructor and emptied by the destructor, so a peer can be found even if it was
// never started.
std::map<uint64_t, NetPeer*>& PeersByGuid()
{
    static std::map<uint64_t, NetPeer*> peers;
    return peers;
}

bool EnsureEnet()
{
    // Initialised once for the process. A failure is remembered too: every later Startup then
    // returns false without trying again.
    static const bool ok = enet_initialize() == 0;
    return ok;
}
} // namespace

struct NetPeer::Impl
{
    NetPeer* self = nullptr;
    ENetHost* host = nullptr;
    NetGUID guid;
    unsigned maxConnections = 0;
    // All ones means no practical limit until SetMaximumIncomingConnections is called.
    unsigned maxIncoming = 0xFFFFFFFFu;
    std::string incomingPassword;
    KeyPointer key;                     // this peer's own, with security on
    std::vector<uint8_t> publicKey;     // of key
    std::vector<uint8_t> expectedKey;   // what the peers this one connects to must prove
    // Compared as whole text with ToString(false) of the new peer's address, so an entry must be
    // written exactly in that form; patterns match nothing.
    std::vector<std::string> bans;
    // Held by pointer because ENetPeer::data refers to the objects, which must not move when the
    // vector grows.
    std::vector<std::unique_ptr<Connection>> connections;
    std::deque<NetPacket*> incoming;
    // Given-back packets keep their buffers for the next ones.
    std::vector<NetPacket*> spare;
    // A reused packet still has its previous address, guid and bytes. Only the flag is reset, so
    // the caller must set all the others.
    NetPacket* NewPacket()
    {
        if (spare.empty())
            return new NetPacket;
        NetPacket* p = spare.back();
        spare.pop_back();
        p->carriesKitEventID = false;
        return p;
    }
    std::map<std::string, NetRPCHandler> rpcs;
    // Not owned: the destructor detaches these but does not delete them.
    std::vector<NetPlugin*> plugins;
    struct Queued
    {
        ENetPeer* peer;
        uint8_t channel;
        ENetPacket* packet;
    };
    // One list for each priority, flushed from index 0 upwards. The packets belong to the list
    // until ENet accepts them.
    std::deque<Queued> queued[4];
    float loss = 0;
    std::mt19937 lossRandom;

    // Skips connections that are closing, so a new connect to the same address can begin while the
    // old one is still winding down.
    Connection* Find(const SystemAddress& a) const
    {
        for (const auto& c : connections)
            if (c->address == a && c->state != Connection::kClosing)
                return c.get();
        return nullptr;
    }
    void Remove(Connection* c)
    {
        // ENet may still report events for this peer. With data null, OnReceive and OnDisconnect
        // ignore them instead of following a freed pointer.
        if (c->peer)
            c->peer->data = nullptr;
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [c](const std::unique_ptr<Connection>& p) { return p.get() == c; }),
                          connections.end());
    }
    unsigned CountConnected(bool incomingOnly) const
    {
        unsigned n = 0;
        for (const auto& c : connections)
            n += c->state == Connection::kConnected && (!incomingOnly || !c->outgoing);
        return n;
    }
    // Queues a packet made of the id and any extra bytes. It does not mark carriesKitEventID,
    // whereas OnReceive does so for a peer's data with such an id; that is how the caller tells
    // the two apart.
    void Event(uint8_t id, const Connection& c, const uint8_t* extra = nullptr, size_t extraLength = 0)
    {
        NetPacket* p = NewPacket();
        p->systemAddress = c.address;
        p->guid = c.guid;
        p->bytes.assign(1, id);
        if (extraLength)
            p->bytes.insert(p->bytes.end(), extra, extra + extraLength);
        incoming.push_back(p);
    }
    void SendInternal(ENetPeer* peer, const NetBitStream& s)
    {
        ENetPacket* packet = enet_packet_create(s.GetData(), s.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        // ENet takes the packet over only when the send succeeds, so a failed one has to be
        // destroyed here.
        if (enet_peer_send(peer, kInternalChannel, packet) != 0)
            enet_packet_destroy(packet);
    }
    // The state changes first, so that OnDisconnect raises no event on this side. The reason
    // reaches the other side as the disconnect's data word, which its own OnDisconnect turns into
    // an event.
    void Refuse(Connection& c, uint32_t reason)
    {
        c.state = Connection::kClosing;
        enet_peer_disconnect(c.peer, reason);
    }
    // Our own connect given up because the other side is not who we expect.
    void KeyMismatch(Connection& c)
    {
        // Posted before Refuse, because a closing connection gets no event when it goes; without
        // this the caller would never hear why.
        Event(kNetRSAPublicKeyMismatch, c);
        Refuse(c, kNoticeWord);
    }
    void FlushQueued()
    {
        for (auto& q : queued)
        {
            for (Queued& item : q)
                if (enet_peer_send(item.peer, item.channel, item.packet) != 0)
                    enet_packet_destroy(item.packet);
            q.clear();
        }
    }
    // ENet uses its peer slots again for later connections, so a packet left in a list could go to
    // a stranger. It is destroyed along with its entry.
    void DropQueuedFor(ENetPeer* peer)
    {
        for (auto& q : queued)
            for (auto it = q.begin(); it != q.end();)
                if (it->peer == peer)
                {
                    enet_packet_destroy(it->packet);
                    it = q.erase(it);
                }
                else
                    ++it;
    }
    void OnConnect(ENetEvent& e);
    void OnInternal(Connection& c, const uint8_t* data, size_t length);
    void OnReceive(ENetEvent& e);
    void OnDisconnect(ENetEvent& e);
    bool Service();
};

void NetPeer::Impl::OnConnect(ENetEvent& e)
{
    // Connect stores the connection in data beforehand, so null here means that someone else
    // connected to us.
    if (e.peer->data != nullptr)
        return; // our own connect reached the transport; the server's challenge follows
    auto owned = std::make_unique<Connection>();
    Connection* c = owned.get();
    c->peer = e.peer;
    c->address = ToSystemAddress(e.peer->address);
    // Linked and stored before the checks, since a refused peer still needs its record until its
    // disconnect arrives.
    e.peer->data = c;
    connections.push_back(std::move(owned));
    const std::string text = c->address.ToString(false);
    if (std::find(bans.begin(), bans.end(), text) != bans.end())
        return Refuse(*c, kNetConnectionBanned);
    if (e.data != kConnectMagic)
        return Refuse(*c, kNetModifiedPacket);
    if (CountConnected(true) >= maxIncoming)
        return Refuse(*c, kNetNoFreeIncomingConnections);
    RAND_bytes(c->nonce, kNonceBytes);
    NetBitStream s;
    // The order is type, nonce, our id, one bit for the key and then the key itself, which is
    // therefore not on a byte boundary. OnInternal must read it in the same order.
    s.Write(uint8_t(kChallenge));
    s.WriteBytes(c->nonce, kNonceBytes);
    s.Write(guid.g);
    s.WriteBit(!publicKey.empty());
    if (!publicKey.empty())
        s.WriteBytes(publicKey.data(), publicKey.size());
    SendInternal(e.peer, s);
}

// A message counts only if its type, the side that opened the connection and the state all match.
// Anything else, such as a second answer after the handshake, is ignored.
void NetPeer::Impl::OnInternal(Connection& c, const uint8_t* data, size_t length)
{
    NetBitStream in(data, length);
    uint8_t type = 0;
    in.Read(type);
    if (type == kChallenge && c.outgoing && c.state == Connection::kConnecting)
    {
        uint8_t nonce[kNonceBytes];
        uint64_t serverGuid = 0;
        if (!in.ReadBytes(nonce, kNonceBytes) || !in.Read(serverGuid))
            return;
        // Taken before the key check, so that a mismatch event already carries the server's guid.
        c.guid.g = serverGuid;
        bool hasKey = false;
        std::vector<uint8_t> presented(NetPeer::kKeyBytes);
        // A key cut short counts as no key. That matters only when one is expected, and is then a
        // mismatch.
        if (!in.ReadBit(hasKey) || (hasKey && !in.ReadBytes(presented.data(), presented.size())))
            hasKey = false;
        // Nothing of the password goes to a peer that is not the one expected.
        if (!expectedKey.empty() && (!hasKey || presented != expectedKey))
            return KeyMismatch(c);
        // Both nonces are kept because the signature in the server's acceptance is checked against
        // them.
        std::memcpy(c.nonce, nonce, kNonceBytes);
        RAND_bytes(c.clientNonce, kNonceBytes);
        uint8_t digest[kDigestBytes];
        // Hashed with our own id, which also goes into the answer so that the server can compute
        // the same digest.
        KeyedHash(c.password, nonce, guid.g, digest);
        NetBitStream out;
        out.Write(uint8_t(kAnswer));
        out.Write(guid.g);
        out.WriteBytes(digest, kDigestBytes);
        out.WriteBytes(c.clientNonce, kNonceBytes);
        SendInternal(c.peer, out);
    }
    else if (type == kAnswer && !c.outgoing && c.state == Connection::kConnecting)
    {
        uint64_t clientGuid = 0;
        uint8_t digest[kDigestBytes];
        if (!in.Read(clientGuid) || !in.ReadBytes(digest, kDigestBytes) || !in.ReadBytes(c.clientNonce, kNonceBytes))
            return Refuse(c, kNetModifiedPacket);
        uint8_t expected[kDigestBytes];
        KeyedHash(incomingPassword, c.nonce, clientGuid, expected);
        // Takes the same time wherever the first difference lies, so the timing tells nothing of
        // how much of a digest matched.
        if (CRYPTO_memcmp(expected, digest, kDigestBytes) != 0)
            return Refuse(c, kNetInvalidPassword);
        // One guid may have one finished connection. The newcomer is refused and the existing one
        // stays.
        for (const auto& other : connections)
            if (other.get() != &c && other->state == Connection::kConnected && other->guid.g == clientGuid)
                return Refuse(c, kNetAlreadyConnected);
        c.guid.g = clientGuid;
        c.state = Connection::kConnected;
        NetBitStream out;
        out.Write(uint8_t(kAccepted));
        uint8_t message[2 * kNonceBytes + 16];
        // Needs the client nonce, which was read into the connection with the answer above.
        SignedMessage(c, clientGuid, guid.g, message);
        uint8_t signature[kSignatureBytes];
        // Without a key the bit is 0 and the connection is accepted all the same; it is the
        // client's choice to insist on a proof.
        const bool signed_ = key && Sign(key.get(), message, sizeof message, signature);
        out.WriteBit(signed_);
        if (signed_)
            out.WriteBytes(signature, kSignatureBytes);
        SendInternal(c.peer, out);
        Event(kNetNewIncomingConnection, c);
    }
    else if (type == kAccepted && c.outgoing && c.state == Connection::kConnecting)
    {
        // Runs only when a key is expected. The server's id comes from its challenge and ours goes
        // first, which rebuilds the bytes that the server signed.
        if (!expectedKey.empty())
        {
            bool hasSignature = false;
            uint8_t signature[kSignatureBytes];
            uint8_t message[2 * kNonceBytes + 16];
            SignedMessage(c, guid.g, c.guid.g, message);
            if (!in.ReadBit(hasSignature) || !hasSignature || !in.ReadBytes(signature, kSignatureBytes) ||
                !Verify(expectedKey, message, sizeof message, signature))
                return KeyMismatch(c);
        }
        c.state = Connection::kConnected;
        // The connect's give-up time was for the handshake; a connected peer waits out stalls as long as
        // its host's incoming peers do.
        enet_peer_timeout(c.peer, 0, 0, 0);
        Event(kNetConnectionRequestAccepted, c);
    }
    else if (type == kPingRequest && c.state == Connection::kConnected)
    {
        uint64_t sent = 0;
        if (!in.Read(sent))
            return;
        // The stamp goes back untouched, so only the sender's clock matters and the two need not
        // agree.
        NetBitStream out;
        out.Write(uint8_t(kPingReply));
        out.Write(sent);
        SendInternal(c.peer, out);
    }
    else if (type == kPingReply && c.state == Connection::kConnected)
    {
        uint64_t sent = 0;
        if (!in.Read(sent))
            return;
        // The pong event is 9 bytes long: the id, then the sent time big-endian, as NetBitStream
        // would write it.
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(sent >> (56 - 8 * i));
        Event(kNetPong, c, bytes, 8);
    }
}

void NetPeer::Impl::OnReceive(ENetEvent& e)
{
    auto* c = static_cast<Connection*>(e.peer->data);
    // The connection is null once it has been removed; such packets are only destroyed.
    if (c != nullptr && e.packet->dataLength > 0)
    {
        if (e.channelID == kInternalChannel)
            OnInternal(*c, e.packet->data, e.packet->dataLength);
        else if (c->state == Connection::kConnected)
        {
            const int id = ReceivedID(e.packet->data, e.packet->dataLength);
            NetPacket* p = NewPacket();
            p->systemAddress = c->address;
            p->guid = c->guid;
            p->bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            // An id of -1, from a stamped message cut short, is not taken for an event.
            p->carriesKitEventID = id >= 0 && IsKitEventID(uint8_t(id));
            // Plug-ins are asked in the order they were attached until one returns true. The loop
            // walks a copy of the list, so a plug-in may detach itself while it is being called.
            bool consumed = false;
            // The plug-ins take a peer's data, never what passes for an event.
            if (!plugins.empty() && !p->carriesKitEventID)
                for (NetPlugin* plugin : std::vector<NetPlugin*>(plugins))
                    if (!consumed)
                        consumed = plugin->OnReceive(*self, *p);
            if (consumed)
                self->DeallocatePacket(p);
            else
                incoming.push_back(p);
        }
    }
    // ENet gives up a received packet to us, so it is destroyed on every path; what the caller
    // gets is a copy of its bytes.
    enet_packet_destroy(e.packet);
}

void NetPeer::Impl::OnDisconnect(ENetEvent& e)
{
    auto* c = static_cast<Connection*>(e.peer->data);
    if (c == nullptr)
        return;
    DropQueuedFor(e.peer);
    // Our notice word means that the other side closed on purpose. Any other word, such as the 0
    // of a time-out, counts as a lost connection.
    if (c->state == Connection::kConnected)
        Event(e.data == kNoticeWord ? kNetDisconnectionNotification : kNetConnectionLost, *c);
    else if (c->state == Connection::kConnecting && c->outgoing)
    {
        // The word comes from the other side, so only these five values are passed on as event
        // ids. Everything else becomes a failed attempt.
        const uint32_t refusals[] = {kNetAlreadyConnected, kNetNoFreeIncomingConnections, kNetConnectionBanned,
                                     kNetInvalidPassword, kNetModifiedPacket};
        const bool refused = std::find(std::begin(refusals), std::end(refusals), e.data) != std::end(refusals);
        Event(refused ? uint8_t(e.data) : uint8_t(kNetConnectionAttemptFailed), *c);
    }
    // Last, because it frees the connection that the events above are made from.
    Remove(c);
}

bool NetPeer::Impl::Service()
{
    ENetEvent e;
    // A time-out of 0 makes this a poll. At most one event is handled a call, and false means that
    // there was none or that the service failed.
    const int r = enet_host_service(host, &e, 0);
    if (r <= 0)
        return false;
    switch (e.type)
    {
    case ENET_EVENT_TYPE_CONNECT: OnConnect(e); break;
    case ENET_EVENT_TYPE_RECEIVE: OnReceive(e); break;
    case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(e); break;
    default: break;
    }
    return true;
}

namespace
{
// Called by ENet for each datagram that comes in; returning 1 drops it and 0 lets it through. With
// a loss of 0.25, draws below 0.25 are dropped, about one in four.
int ENET_CALLBACK DropSomeDatagrams(ENetHost* host, ENetEvent*)
{
    auto it = HostOwners().find(host);
    if (it == HostOwners().end() || it->second->loss <= 0)
        return 0;
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    return d(it->second->lossRandom) < it->second->loss ? 1 : 0;
}
} // namespace

NetPeer::NetPeer() : m_Impl(new Impl)
{
    m_Impl->self = this;
    // Clears the top bit, so the id also stays positive in a signed 64-bit integer.
    m_Impl->guid.g = RandomWord() & 0x7FFFFFFFFFFFFFFFull;
    PeersByGuid()[m_Impl->guid.g] = this;
}

NetPeer::~NetPeer()
{
    // The socket goes first, then the plug-ins while the peer can still answer them, and the
    // storage last. Packets that the caller still holds must be given back before this, as
    // DeallocatePacket uses m_Impl.
    Shutdown(0);
    for (NetPlugin* plugin : std::vector<NetPlugin*>(m_Impl->plugins))
        DetachPlugin(plugin);
    for (NetPacket* p : m_Impl->incoming)
        delete p;
    for (NetPacket* p : m_Impl->spare)
        delete p;
    PeersByGuid().erase(m_Impl->guid.g);
    delete m_Impl;
}

NetPeer* NetPeer::Create() { return new NetPeer; }
void NetPeer::Destroy(NetPeer* peer) { delete peer; }

bool NetPeer::Startup(unsigned maxConnections, int threadSleepMs, uint16_t port, const char* bindHost)
{
    (void)threadSleepMs; // the caller's frame drives the socket
    // A second call succeeds without applying its arguments; only Shutdown makes room for new
    // ones.
    if (m_Impl->host != nullptr)
        return true;
    if (!EnsureEnet() || maxConnections == 0)
        return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindHost != nullptr && enet_address_set_host_ip(&address, bindHost) != 0)
        return false;
    // The extra channel is the internal one. The connection limit is ENet's number of peer slots,
    // which outgoing and incoming connections share.
    ENetHost* host = enet_host_create(&address, maxConnections, kChannelCount + 1, 0, 0);
    if (host == nullptr)
        return false;
    host->maximumPacketSize = kMaximumPacketBytes;
    host->maximumWaitingData = kMaximumPacketBytes * 4;
    host->intercept = &DropSomeDatagrams;
    m_Impl->host = host;
    m_Impl->maxConnections = maxConnections;
    HostOwners()[host] = m_Impl;
    return true;
}

void NetPeer::SetMaximumIncomingConnections(unsigned count) { m_Impl->maxIncoming = count; }

void NetPeer::Shutdown(unsigned blockMs, uint8_t channel, NetPriority priority)
{
    (void)channel, (void)priority;
    Impl& d = *m_Impl;
    if (d.host == nullptr)
        return;
    // Empties the lists, so that no entry is left pointing to a peer of the host destroyed below.
    d.FlushQueued();
    for (auto& c : d.connections)
        if (c->state == Connection::kConnected)
        {
            c->state = Connection::kClosing;
            enet_peer_disconnect(c->peer, kNoticeWord);
        }
    // Sends the disconnects now, since with blockMs at 0 nothing services the socket again.
    enet_host_flush(d.host);
    // Services ENet directly until every peer has gone or the time is up. These events bypass
    // OnReceive and OnDisconnect, so nothing more is queued, and received packets are destroyed on
    // the spot.
    const uint64_t end = NetGetTimeMs() + blockMs;
    while (blockMs > 0 && NetGetTimeMs() < end)
    {
        bool any = false;
        for (auto& c : d.connections)
            any = any || c->peer->state != ENET_PEER_STATE_DISCONNECTED;
        if (!any)
            break;
        ENetEvent e;
        if (enet_host_service(d.host, &e, 5) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(e.packet);
    }
    for (auto& c : d.connections)
        c->peer->data = nullptr;
    d.connections.clear();
    HostOwners().erase(d.host);
    enet_host_destroy(d.host);
    d.host = nullptr;
}

bool NetPeer::IsActive() const { return m_Impl->host != nullptr; }

// True means only that the attempt has begun. The outcome comes later from Receive, as an
// accepted, refused, failed or key mismatch event.
bool NetPeer::Connect(const char* hostName, uint16_t port, const char* password, int passwordLength, unsigned socketIndex,
                      unsigned attempts, unsigned intervalMs)
{
    (void)socketIndex;
    Impl& d = *m_Impl;
    SystemAddress target;
    if (d.host == nullptr || hostName == nullptr || !NetResolveHost(hostName, target))
        return false;
    target.port = port;
    // One connection to an address at a time, whether finished or still in progress.
    if (d.Find(target) != nullptr)
        return false;
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = port;
    ENetPeer* peer = enet_host_connect(d.host, &address, kChannelCount + 1, kConnectMagic);
    if (peer == nullptr)
        return false;
    // The attempts are not made one by one but become a total time: 6 attempts of 1000 ms give up
    // after about 6000 ms. A zero counts as 1.
    const unsigned giveUp = std::max(1u, attempts) * std::max(1u, intervalMs);
    enet_peer_timeout(peer, 0, giveUp, giveUp);
    auto c = std::make_unique<Connection>();
    c->peer = peer;
    c->address = target;
    c->outgoing = true;
    if (password != nullptr && passwordLength > 0)
        c->password.assign(password, size_t(passwordLength));
    // This link is what makes OnConnect recognise the connection as ours.
    peer->data = c.get();
    d.connections.push_back(std::move(c));
    return true;
}

void NetPeer::CloseConnection(const SystemAddress& target, bool sendNotice, uint8_t channel, NetPriority priority)
{
    (void)channel, (void)priority;
    Impl& d = *m_Impl;
    Connection* c = d.Find(target);
    if (c == nullptr)
        return;
    d.DropQueuedFor(c->peer);
    // With a notice the record stays, as closing, until ENet reports the disconnect and
    // OnDisconnect removes it. A reset tells neither the other side nor us, so the record has to
    // be removed here.
    if (sendNotice)
    {
        c->state = Connection::kClosing;
        enet_peer_disconnect(c->peer, kNoticeWord);
    }
    else
    {
        enet_peer_reset(c->peer);
        d.Remove(c);
    }
}

bool NetPeer::IsConnected(const SystemAddress& target, bool includeInProgress) const
{
    const Connection* c = m_Impl->Find(target);
    // Find has already left out closing connections, so in progress means the handshake only.
    return c != nullptr && (c->state == Connection::kConnected || includeInProgress);
}

unsigned NetPeer::NumberOfConnections() const { return m_Impl->CountConnected(false); }
unsigned NetPeer::GetMaximumNumberOfPeers() const { return m_Impl->maxConnections; }

// Rounds up to whole bytes: a stream of 33 bits goes out as 5 bytes, and the receiver sees 7 zero
// bits more.
bool NetPeer::Send(const NetBitStream& stream, NetPriority priority, NetReliability reliability, uint8_t channel,
                   const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

bool NetPeer::Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability, uint8_t channel,
                   const SystemAddress& target, bool broadcast)
{
    Impl& d = *m_Impl;
    if (d.host == nullptr || length == 0 || length > kMaximumPacketBytes || channel >= kChannelCount)
        return false;
    // Unsequenced packets may arrive in any order, and no flag means that late ones are dropped.
    // Every other reliability, ordered or not, is sent as ENet's reliable kind.
    enet_uint32 flags = 0;
    if (reliability == kNetUnreliable)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability != kNetUnreliableSequenced)
        flags = ENET_PACKET_FLAG_RELIABLE;
    bool sent = false;
    for (auto& c : d.connections)
    {
        // The target has two meanings: for a broadcast it is the one address left out, otherwise
        // the only one served.
        if (c->state != Connection::kConnected || (broadcast ? c->address == target : c->address != target))
            continue;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        if (packet == nullptr)
            continue;
        // Keeps an odd priority from indexing past the four lists.
        const int p = std::clamp(int(priority), 0, 3);
        if (p <= kNetHighPriority)
        {
            if (enet_peer_send(c->peer, channel, packet) != 0)
            {
                enet_packet_destroy(packet);
                continue;
            }
        }
        else
            d.queued[p].push_back({c->peer, channel, packet});
        sent = true;
    }
    // Only system priority pays for an immediate flush; the rest leaves with the next service of
    // the host or Flush.
    if (sent && priority == kNetSystemPriority)
        enet_host_flush(d.host);
    return sent;
}

void NetPeer::Flush()
{
    Impl& d = *m_Impl;
    if (d.host == nullptr)
        return;
    d.FlushQueued();
    enet_host_flush(d.host);
}

// Gives out what is queued and turns to the socket only when nothing is left. The caller owns the
// packet until it returns it with DeallocatePacket.
NetPacket* NetPeer::Receive()
{
    Impl& d = *m_Impl;
    if (d.incoming.empty() && d.host != nullptr)
    {
        // Lower priority packets leave here, so a peer that calls neither Receive nor Flush keeps
        // them waiting.
        d.FlushQueued();
        // A bounded number of events a call, so a flood cannot hold the frame.
        for (int i = 0; i < 4096 && d.incoming.empty() && d.host != nullptr; ++i)
            if (!d.Service())
                break;
    }
    if (d.incoming.empty())
        return nullptr;
    NetPacket* p = d.incoming.front();
    d.incoming.pop_front();
    return p;
}

void NetPeer::DeallocatePacket(NetPacket* packet)
{
    if (packet == nullptr)
        return;
    // A few spares cover a frame's burst; a packet grown past the usual size is not kept.
    if (m_Impl->spare.size() < 256 && packet->bytes.capacity() <= 4096)
        m_Impl->spare.push_back(packet);
    else
        delete packet;
}
// Takes the packet over and puts it behind those already waiting. It must come from new, as it may
// end in a delete.
void NetPeer::PushPacket(NetPacket* packet) { m_Impl->incoming.push_back(packet); }

void NetPeer::RegisterRPC(const char* name, NetRPCHandler handler)
{
    // A name registered again gets the new handler; a null name or handler is ignored.
    if (name != nullptr && handler != nullptr)
        m_Impl->rpcs[name] = handler;
}
void NetPeer::UnregisterRPC(const char* name) { m_Impl->rpcs.erase(name); }
bool NetPeer::IsRPCRegistered(const char* name) const { return m_Impl->rpcs.count(name) != 0; }

// Lays out id, stamp flag, optional stamp, name, bit count and parameters. The call Move with 32
// bits and no stamp takes 8 + 1 + 45 + 32 + 32 = 118 bits, sent as 15 bytes. The count is needed
// because the receiver cannot tell padding from data.
void NetPeer::BuildRPCMessage(NetBitStream& out, const char* name, const NetBitStream* parameters,
                              const uint64_t* timestamp)
{
    out.Write(uint8_t(kNetRPC));
    out.WriteBit(timestamp != nullptr);
    if (timestamp)
        out.Write(*timestamp);
    out.WriteCompressedString(name);
    const uint32_t bits = parameters ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.Write(bits);
    if (parameters)
        out.WriteBits(parameters->GetData(), bits, false);
}

bool NetPeer::RPC(const char* name, const NetBitStream* parameters, NetPriority priority, NetReliability reliability,
                  uint8_t channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp)
{
    NetBitStream out;
    BuildRPCMessage(out, name, parameters, timestamp);
    return Send(out, priority, reliability, channel, target, broadcast);
}

// Puts the relay id and the final address in front of a complete call message and sends it to the
// proxy alone.
bool NetPeer::RPCThroughProxy(const char* name, const NetBitStream* parameters, NetPriority priority,
                              NetReliability reliability, uint8_t channel, const SystemAddress& proxy,
                              const uint64_t* timestamp, uint8_t relayId, const SystemAddress& finalTarget)
{
    NetBitStream message;
    BuildRPCMessage(message, name, parameters, timestamp);
    NetBitStream out;
    out.Write(relayId);
    finalTarget.Write(out);
    out.WriteBits(message.GetData(), message.GetNumberOfBitsUsed(), false);
    return Send(out, priority, reliability, channel, proxy, false);
}

// Returns null when the handler has run, otherwise a fixed text that says why not. Receive does
// not call this; whoever takes the packet must.
const char* NetPeer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    NetBitStream in(data, length);
    uint8_t id = 0;
    bool hasTime = false;
    uint64_t time = 0;
    char name[256];
    uint32_t bits = 0;
    // The bit count is held against what is really left before any memory is sized by it.
    if (!in.Read(id) || id != kNetRPC || !in.ReadBit(hasTime) || (hasTime && !in.Read(time)) ||
        !in.ReadCompressedString(name, sizeof(name)) || !in.Read(bits) || bits > in.GetNumberOfUnreadBits())
        return "Malformed remote procedure call";
    auto it = m_Impl->rpcs.find(name);
    if (it == m_Impl->rpcs.end())
        return "Remote procedure call to an unregistered function";
    std::vector<uint8_t> params((bits + 7) / 8);
    in.ReadBits(params.data(), bits, false);
    NetRPCParameters p;
    p.functionName = it->first.c_str();
    // Handlers get a pointer to a local buffer, so they must copy whatever they want to keep after
    // returning.
    p.input = params.data();
    p.numberOfBitsOfData = bits;
    p.sender = sender;
    // A call without a stamp and one stamped 0 look the same to the handler.
    p.remoteTimestamp = hasTime ? time : 0;
    p.recipient = this;
    it->second(&p);
    return nullptr;
}

SystemAddress NetPeer::GetInternalID() const
{
    if (m_Impl->host == nullptr)
        return kUnassignedSystemAddress;
    SystemAddress a = ToSystemAddress(m_Impl->host->address);
    // A host bound to every interface has no address to connect to, so loopback is given; it works
    // only on the same machine.
    if (a.binaryAddress == ENET_HOST_ANY)
        a.SetBinaryAddress("127.0.0.1");
    return a;
}

NetGUID NetPeer::GetMyGUID() const { return m_Impl->guid; }

NetGUID NetPeer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    const Connection* c = m_Impl->Find(address);
    return c ? c->guid : NetGUID{};
}

void NetPeer::SetIncomingPassword(const char* password, int length)
{
    // The length is explicit, so the password may contain zero bytes. It is read when an answer
    // arrives, so connections already made are unaffected.
    m_Impl->incomingPassword.assign(password ? password : "", password && length > 0 ? size_t(length) : 0);
}
std::string NetPeer::GetIncomingPassword() const { return m_Impl->incomingPassword; }
// Uses the raw Ed25519 key given, or makes a new pair for null. Both halves are built in locals
// and stored only on success, so a failure leaves the former key in force.
bool NetPeer::InitializeSecurity(const uint8_t* privateKey)
{
    KeyPointer key;
    if (privateKey != nullptr)
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey, kKeyBytes));
    else
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* made = nullptr;
        if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &made) == 1)
            key.reset(made);
        EVP_PKEY_CTX_free(ctx);
    }
    std::vector<uint8_t> publicKey(kKeyBytes);
    size_t size = publicKey.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &size) != 1 || size != kKeyBytes)
        return false;
    m_Impl->key = std::move(key);
    m_Impl->publicKey = std::move(publicKey);
    return true;
}

// Later challenges then say that there is no key and acceptances go out unsigned; a client that
// expects a key will give up.
void NetPeer::DisableSecurity()
{
    m_Impl->key.reset();
    m_Impl->publicKey.clear();
}

std::vector<uint8_t> NetPeer::GetPublicKey() const { return m_Impl->publicKey; }

void NetPeer::SetRemotePublicKey(const uint8_t* publicKey)
{
    // The bytes are copied, kKeyBytes of them. Null ends the checking, and servers are then
    // accepted without a proof.
    if (publicKey != nullptr)
        m_Impl->expectedKey.assign(publicKey, publicKey + kKeyBytes);
    else
        m_Impl->expectedKey.clear();
}

// Looked at only when a peer connects, so a connection that already exists is not closed.
void NetPeer::AddToBanList(const char* address) { m_Impl->bans.emplace_back(address ? address : ""); }
void NetPeer::ClearBanList() { m_Impl->bans.clear(); }
void NetPeer::SetOccasionalPing(bool on) { (void)on; } // the transport keeps its round-trip time anyway

// The answer arrives as a kNetPong event carrying the time written here; true says only that the
// request was handed on.
bool NetPeer::Ping(const SystemAddress& target)
{
    Connection* c = m_Impl->Find(target);
    if (c == nullptr || c->state != Connection::kConnected)
        return false;
    NetBitStream out;
    out.Write(uint8_t(kPingRequest));
    out.Write(NetGetTimeMs());
    m_Impl->SendInternal(c->peer, out);
    return true;
}

int NetPeer::GetAveragePing(const SystemAddress& target) const
{
    const Connection* c = m_Impl->Find(target);
    // ENet's smoothed round-trip time in milliseconds, measured without Ping; -1 when there is no
    // finished connection.
    return c && c->state == Connection::kConnected ? int(c->peer->roundTripTime) : -1;
}

void NetPeer::AttachPlugin(NetPlugin* plugin)
{
    // Attaching twice has no effect, so OnAttach runs once and no packet is offered to the same
    // plug-in twice.
    if (plugin == nullptr || std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin) != m_Impl->plugins.end())
        return;
    m_Impl->plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void NetPeer::DetachPlugin(NetPlugin* plugin)
{
    auto it = std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin);
    if (it == m_Impl->plugins.end())
        return;
    // Off the list before OnDetach is called, so a second detach from within it finds nothing and
    // returns.
    m_Impl->plugins.erase(it);
    plugin->OnDetach(*this);
}

NetPeer* NetPeer::FindPeerInProcess(const NetGUID& guid)
{
    auto it = PeersByGuid().find(guid.g);
    return it == PeersByGuid().end() ? nullptr : it->second;
}

void NetPeer::SetIncomingLoss(float fraction, uint32_t seed)
{
    // Applies to each datagram ENet receives, handshake included; 0 turns it off. Seeding again
    // restarts the same series of draws.
    m_Impl->loss = fraction;
    m_Impl->lossRandom.seed(seed);
}
