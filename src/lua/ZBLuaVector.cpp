/*
 * Gives scripts float vectors of two, three and four components, with GLM doing the arithmetic.
 * One template, BindVector, registers a type for each size, and compile-time branches choose the
 * constructors and components that the size has. BindGLM runs it three times and then adds a clamp
 * function to Lua's own math table, so the math library has to be loaded before this call for
 * clamp to appear.
 */
#include "lua/ZBLuaVector.h"

#include "lua/ZBLua.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

template <int N>
using Vec = glm::vec<N, float, glm::defaultp>;

// "(x,y,...)" with six decimals per component.
template <int N>
std::string ToText(const Vec<N>& v) {
    std::string text = "(";
    for (int i = 0; i < N; ++i) {
        // Room for one component: the largest float takes 47 characters with sign, point and six
        // decimals.
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(v[i]));
        if (i > 0)
            text += ',';
        text += buffer;
    }
    return text + ")";
}

template <int N>
bool Equal(const Vec<N>& a, const Vec<N>& b) {
    // The comparison is exact, without a tolerance. A NaN component makes a vector unequal even to
    // itself, while 0 and -0 are equal.
    for (int i = 0; i < N; ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// The names of component i: the position name and its colour and texture aliases.
constexpr const char* kComponentNames[4][3] = {
    {"x", "r", "s"}, {"y", "g", "t"}, {"z", "b", "p"}, {"w", "a", "q"}};

template <int N, int I>
void BindComponent(ZBLua::Usertype<Vec<N>>& type) {
    // The three names reach the same component, so after v.g = 2 a script also reads 2 from v.y
    // and v.t. The index is a template argument, which lets the lambdas do without a capture.
    for (const char* name : kComponentNames[I]) {
        type.Property(
            name, [](const Vec<N>& v) { return v[I]; }, [](Vec<N>& v, float value) { v[I] = value; });
    }
}

template <int N>
void BindVector(lua_State* L, const char* name) {
    using V = Vec<N>;
    ZBLua::Usertype<V> type(L, name);
    if constexpr (N == 2) {
        type.Constructors([]() { return V(0.0f); }, [](float n) { return V(n); },
                          [](const V& v) { return V(v); }, [](float x, float y) { return V(x, y); });
    } else if constexpr (N == 3) {
        type.Constructors([]() { return V(0.0f); }, [](float n) { return V(n); },
                          [](const V& v) { return V(v); },
                          [](float x, float y, float z) { return V(x, y, z); });
    } else {
        type.Constructors([]() { return V(0.0f); }, [](float n) { return V(n); },
                          [](const V& v) { return V(v); },
                          [](float x, float y, float z, float w) { return V(x, y, z, w); });
    }
    BindComponent<N, 0>(type);
    BindComponent<N, 1>(type);
    // Vec2 stops at y and Vec3 at z, so the names of components they lack are not registered.
    if constexpr (N >= 3)
        BindComponent<N, 2>(type);
    if constexpr (N >= 4)
        BindComponent<N, 3>(type);

    type.Meta(
        "__add", [](const V& a, const V& b) { return V(a + b); },
        [](const V& a, float n) { return V(a + n); }, [](float n, const V& a) { return V(n + a); });
    type.Meta(
        "__sub", [](const V& a, const V& b) { return V(a - b); },
        [](const V& a, float n) { return V(a - n); }, [](float n, const V& a) { return V(n - a); });
    // The product of two vectors is taken per component and is not a dot product: (2,3) * (4,5)
    // gives (8,15).
    type.Meta(
        "__mul", [](const V& a, const V& b) { return V(a * b); },
        [](const V& a, float n) { return V(a * n); }, [](float n, const V& a) { return V(n * a); });
    type.Meta(
        "__div", [](const V& a, const V& b) { return V(a / b); },
        [](const V& a, float n) { return V(a / n); }, [](float n, const V& a) { return V(n / a); });
    type.Meta("__eq", [](const V& a, const V& b) { return Equal<N>(a, b); });
    type.Meta("__tostring", [](const V& v) { return ToText<N>(v); });
    type.Method("length", [](const V& v) { return glm::length(v); });
    // Returns a new vector and leaves the original as it was: (3,4) has length 5, so the factor is
    // 0.2 and the result about (0.6,0.8). The length must not be zero.
    type.Method("normalize", [](const V& v) {
        const float inverse = 1.0f / glm::length(v);
        return V(v * inverse);
    });
}

} // namespace

void BindGLM(lua_State* L) {
    BindVector<2>(L, "Vec2");
    BindVector<3>(L, "Vec3");
    BindVector<4>(L, "Vec4");

    lua_getfield(L, LUA_GLOBALSINDEX, "math");
    if (!lua_istable(L, -1)) {
        // Whatever was pushed in place of a table is removed, so the stack stays balanced.
        lua_pop(L, 1);
        return;
    }
    // The maximum is applied last and wins if the bounds are swapped: clamp(5, 10, 3) goes to 10
    // and then to 3.
    ZBLua::PushOverloads(L, [](float value, float minimum, float maximum) {
        return std::min(maximum, std::max(minimum, value));
    });
    lua_setfield(L, -2, "clamp");
    lua_pop(L, 1);
}
