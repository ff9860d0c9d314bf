#pragma once

// An axis-aligned rectangle: origin x, y and size w, h.

namespace v {

template <typename T>
struct Rectangle {
    T x{};
    T y{};
    T w{};
    T h{};

    constexpr Rectangle() = default;
    constexpr Rectangle(T x_, T y_, T w_, T h_) : x(x_), y(y_), w(w_), h(h_) {}

    bool operator==(const Rectangle&) const = default;
};

} // namespace v
