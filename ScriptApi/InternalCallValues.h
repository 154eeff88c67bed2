#pragma once

// The managed value types the internal calls read in place as the engine's own: each one is handed to
// a native function as its native twin of the same bytes. Include before writing ZANTH_INTERNAL_CALL
// with one of these types.

#include <cstdint>

#include "Platform/ScriptRuntime/InternalCalls.h"

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
class Matrix4x4f;
struct AABB;
struct Ray;
struct ColorRGBAf;
struct ColorRGBA32;
template<class T>
struct RectT;
typedef RectT<float> Rectf;
struct TreeInstance;
struct NetworkViewID;

namespace ZanthEngine
{
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Matrix4x4;
struct Bounds;
struct Ray;
struct Color;
struct Color32;
struct Rect;
struct TreeInstance;
struct NetworkPlayer;
struct NetworkViewID;
} // namespace ZanthEngine

template<> struct Script::InternalCallValue<ZanthEngine::Vector2> { typedef Vector2f Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Vector3> { typedef Vector3f Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Vector4> { typedef Vector4f Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Quaternion> { typedef Quaternionf Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Matrix4x4> { typedef Matrix4x4f Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Bounds> { typedef AABB Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Ray> { typedef ::Ray Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Color> { typedef ColorRGBAf Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Color32> { typedef ColorRGBA32 Native; };
template<> struct Script::InternalCallValue<ZanthEngine::Rect> { typedef Rectf Native; };
template<> struct Script::InternalCallValue<ZanthEngine::TreeInstance> { typedef ::TreeInstance Native; };
// A player crosses as its id.
template<> struct Script::InternalCallValue<ZanthEngine::NetworkPlayer> { typedef int32_t Native; };
template<> struct Script::InternalCallValue<ZanthEngine::NetworkViewID> { typedef ::NetworkViewID Native; };
