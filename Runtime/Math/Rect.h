/*
 * Holds a rectangle as corner plus size, derives its far edges and hands its four fields by name
 * to a transfer object.
 */
#pragma once

// An axis-aligned rectangle by its bottom-left corner and its size; serialized as "Rectf" (float) or
// "Recti" (int).
template<class T>
struct RectT
{
    T x, y, width, height;

    RectT() : x(0), y(0), width(0), height(0) {}
    constexpr RectT(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}

    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    // A negative size also counts as empty.
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // The far edges are outside, so touching rectangles share no point: with x = 0 and width = 10,
    // 0 is in and 10 is out.
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const RectT& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const RectT& o) const { return !(*this == o); }

    // Defined below for float and int; another T needs its own specialisation to use it.
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

template<>
inline const char* RectT<float>::GetTypeString() { return "Rectf"; }
template<>
inline const char* RectT<int>::GetTypeString() { return "Recti"; }

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;
