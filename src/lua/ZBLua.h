#pragma once

// Lua 5.1 compiled as C++: a Lua error is a C++ exception, so it unwinds our frames and runs
// their destructors on the way to the protected call that catches it.
#include <lua.hpp>

#include "lua/ZBLuaHolder.h"
#include "v_events/v_Link.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

/// The binding layer between Lua and the program: memory-capped states, protected calls with a
/// traceback handler, chunk loading, value conversion, C++ callables as Lua functions (with
/// overloads chosen by the Lua argument types), user types whose objects are owned by Lua, refer
/// to storage elsewhere or are held through a weak handle, and read-only enumeration tables.
///
/// Every C++ body bound here runs under a guard that turns a standard exception into a Lua error,
/// so only Lua errors ever cross the Lua frames. Bodies raise script-visible errors with Error.
class ZBLua {
public:
    /// Error texts scripts see.
    static constexpr const char* kNoMatchingFunction =
        "sol: no matching function call takes this number of arguments and the specified types";
    static constexpr const char* kReadOnly = "sol: cannot write to a readonly property";
    static constexpr const char* kNoNewIndex =
        "sol: cannot set (new_index) into this object: no defined new_index operation on usertype";
    static constexpr const char* kEnumerationReadOnly =
        "sol: cannot modify the elements of an enumeration table";
    static constexpr const char* kNilSelf =
        "sol: received nil for 'self' argument (use ':' for accessing member functions, make sure member "
        "variables are preceeded by the actual object with '.' syntax)";
    static constexpr const char* kUnknownError = "An unknown error has triggered the default error handler";
    static constexpr const char* kMisrepresentedInteger = "integer value will be misrepresented in lua";
    static constexpr const char* kDeadObject = "Control no longer exists";
    static constexpr const char* kBinaryChunk = "attempt to load a binary chunk";

    /// What a bound body does when an argument's object is gone (its control was deleted): with no
    /// action it raises kDeadObject; otherwise the action runs on the calling state (it may raise
    /// an error itself) and the body answers nil.
    static inline void (*DeadObjectAction)(lua_State* L) = nullptr;

    /// Raised by a state's panic handler: a Lua error outside every protected call.
    class PanicError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// The memory of one state: what it holds now and what it may hold (0: no limit). When set,
    /// watch is called each time the state has grown by another watchInterval bytes; it must not
    /// call into Lua other than lua_sethook.
    struct Budget {
        size_t used = 0;
        size_t limit = 0;
        void (*watch)(Budget* budget) = nullptr;
        size_t watchInterval = 0;
        size_t grown = 0;
    };

    /// A parameter that takes any Lua value (also none) at its position.
    struct Value {
        int index;
    };
    /// A last parameter that takes every remaining argument.
    struct Rest {
        int first;
        int count;
    };
    /// A result: the body pushed `count` values itself.
    struct Results {
        int count;
    };

    // --- States, loading and calling

    /// A new state that charges its allocations to the budget (which must outlive it); an
    /// allocation past the limit fails as a Lua memory error. Null when the state itself cannot
    /// be made.
    static lua_State* NewState(Budget* budget);

    /// The name a chunk is loaded under: its source, cut to 508 bytes followed by "..." when
    /// longer, so Lua names it [string "..."] in its messages.
    static std::string ChunkName(const std::string& source);
    /// Loads source text as a chunk named by ChunkName and pushes the function, or pushes the
    /// message and returns the status (LUA_ERRSYNTAX, LUA_ERRMEM). A precompiled chunk is refused
    /// as a syntax error: Lua 5.1 does not verify byte code well enough for foreign input.
    static int Load(lua_State* L, const std::string& source);

    /// The error handler of every protected call: a string message gets a stack traceback
    /// appended after a line break; any other error value becomes kUnknownError with the
    /// traceback.
    static int Traceback(lua_State* L);
    /// lua_pcall with Traceback as the message handler. Call it inside a protected context.
    static int PCall(lua_State* L, int nargs, int nresults);
    /// Runs body(L) in protected mode; answers the Lua status and, on failure, the message.
    /// This is how code outside Lua enters a state: nothing inside can end the process.
    template <class Body>
    static int Protect(lua_State* L, Body&& body, std::string* error = nullptr);

    // --- Errors and texts

    /// The line the innermost running Lua function is at (the binding's own C functions between
    /// it and the caller skipped); -1 when no Lua function runs.
    static int CallingLine(lua_State* L);
    /// Raises a Lua error whose message is the text prefixed with the position of the calling Lua
    /// code ("chunk:line: ", the innermost Lua function as for CallingLine). The text is not taken
    /// as a format.
    [[noreturn]] static void Error(lua_State* L, const std::string& message);
    /// Raises "stack index N, expected X, received Y".
    [[noreturn]] static void ArgumentError(lua_State* L, int index, const char* expected);
    /// The Lua type name of a stack slot, "no value" for an absent one.
    static const char* TypeName(lua_State* L, int index);
    /// A string (or number) at the slot as text; "" for other values. Never raises.
    static std::string ToText(lua_State* L, int index);
    /// True for a number with no fraction.
    static bool IsWholeNumber(lua_State* L, int index);

    // --- Values

    /// Whether the slot holds a value a parameter of type P accepts: bool a boolean, integers a
    /// whole number in range, floating types any number, std::string a string, a user type its
    /// own objects (a pointer also nil), Value and Rest anything.
    template <class P>
    static bool Is(lua_State* L, int index);
    /// The slot as a parameter of type P (after Is answered true). A gone user-type object ends
    /// the bound body through DeadObjectAction.
    template <class P>
    static auto Get(lua_State* L, int index);
    /// Pushes a value and answers how many slots it took (Results: its count; void-like nothing).
    template <class R>
    static int Push(lua_State* L, R&& value);

    // --- Functions

    /// Pushes a C++ callable as a Lua function. Its parameters come from the arguments in order
    /// (a first lua_State* parameter is the calling state); a mismatch raises ArgumentError, or
    /// kNilSelf when a user-type first parameter receives nil.
    template <class F>
    static void PushFunction(lua_State* L, F f);
    /// Pushes a function of several forms: the first whose parameter count equals the argument
    /// count (any count from its own on for a Rest form) and whose parameters all accept their
    /// arguments is called; none raises kNoMatchingFunction.
    template <class... F>
    static void PushOverloads(lua_State* L, F... f);
    /// PushFunction (one form) or PushOverloads (several) into a global.
    template <class... F>
    static void SetGlobalFunction(lua_State* L, const char* name, F... f);

    // --- Objects of user types

    /// Pushes a copy owned by Lua (destroyed when collected) and answers it.
    template <class T>
    static T& PushValue(lua_State* L, T value);
    /// How objects of a type pushed by pointer or reference are held (see ZBLuaHolder).
    template <class T>
    using Holder = ZBLuaHolder<T>;
    /// Pushes an object owned elsewhere, through its Holder; nil for null. The type must be
    /// complete here, so that its holder is the one its own header chose.
    template <class T>
    static void PushReference(lua_State* L, T* object);
    /// Pushes an object reached through a holder owned by Lua: H::Get() answers the object, or
    /// null once it is gone (a weak link). Every access resolves the object afresh. When H has a
    /// Commit() member it is called after each property assignment of the object (a holder that
    /// answers a copy of storage kept elsewhere writes it back there); when H has a static
    /// kReadOnly that is true, property assignments raise kReadOnly.
    template <class T, class H>
    static void PushHeld(lua_State* L, H holder);
    /// Whether the slot holds an object of type T (alive or not).
    template <class T>
    static bool IsObject(lua_State* L, int index);
    /// The object, or null when the slot holds none of type T or the object is gone.
    template <class T>
    static T* ToObject(lua_State* L, int index);
    /// The object; raises ArgumentError for another value. A gone one ends the bound body through
    /// DeadObjectAction.
    template <class T>
    static T& CheckObject(lua_State* L, int index);

    template <class T>
    class Usertype;

    /// A global read-only table of named numbers: writing raises kEnumerationReadOnly, an unknown
    /// name reads nil.
    static void SetEnumeration(lua_State* L, const char* name,
                               std::initializer_list<std::pair<const char*, lua_Number>> members);

private:
    struct Header {
        const void* type;
        void* object;
        void* (*resolve)(Header*);
        void (*destroy)(Header*);
        /// Told after a property setter changed the object (held objects that mirror storage).
        void (*commit)(Header*);
        /// Property setters refuse to change the object (shared constants).
        bool readOnly;
    };
    static constexpr size_t kPayloadOffset = (sizeof(Header) + 15) & ~size_t(15);

    template <class P>
    using Bare = std::remove_cvref_t<P>;
    template <class P>
    static constexpr bool kIsState = std::is_same_v<Bare<P>, lua_State*>;
    template <class P>
    static constexpr bool kIsUser = std::is_class_v<Bare<P>> && !std::is_same_v<Bare<P>, std::string> &&
                                    !std::is_same_v<Bare<P>, Value> && !std::is_same_v<Bare<P>, Rest> &&
                                    !std::is_same_v<Bare<P>, Results>;
    template <class T>
    static const void* TypeKey() {
        static const char key = 0;
        return &key;
    }
    template <class P>
    static P* Payload(Header* header) {
        return std::launder(reinterpret_cast<P*>(reinterpret_cast<char*>(header) + kPayloadOffset));
    }
    static Header* ToHeader(lua_State* L, int index);
    template <class P>
    static Header* NewUserdata(lua_State* L, const void* type);
    /// Pushes the metatable of a type, making it (with __gc) on first use.
    static void PushMetatable(lua_State* L, const void* type);
    static int Collect(lua_State* L);
    static int IndexThunk(lua_State* L);
    static int NewIndexThunk(lua_State* L);
    static int CallSkippingFirst(lua_State* L);
    static int EnumerationNewIndex(lua_State* L);
    [[noreturn]] static void Raise(lua_State* L, const std::string& message);
    /// Thrown by CheckObject for a gone object and caught by Guarded.
    struct DeadObject {};

    template <class Body>
    static int Guarded(lua_State* L, Body&& body);
    template <class Body>
    static int ProtectTrampoline(lua_State* L);

    template <class I>
    static bool IsInteger(lua_State* L, int index);
    template <class F>
    static float ToFloat(F value);

    /// Signatures of callables.
    template <class F>
    struct Traits : Traits<decltype(&F::operator())> {};
    template <class R, class... A>
    struct Traits<R (*)(A...)> {
        using Result = R;
        using Args = std::tuple<A...>;
    };
    template <class R, class... A>
    struct Traits<R (*)(A...) noexcept> : Traits<R (*)(A...)> {};
    template <class C, class R, class... A>
    struct Traits<R (C::*)(A...)> : Traits<R (*)(A...)> {};
    template <class C, class R, class... A>
    struct Traits<R (C::*)(A...) const> : Traits<R (*)(A...)> {};
    template <class C, class R, class... A>
    struct Traits<R (C::*)(A...) noexcept> : Traits<R (*)(A...)> {};
    template <class C, class R, class... A>
    struct Traits<R (C::*)(A...) const noexcept> : Traits<R (*)(A...)> {};

    template <class... A>
    static constexpr std::array<int, sizeof...(A)> Positions() {
        std::array<int, sizeof...(A)> positions{};
        int next = 0;
        size_t i = 0;
        ((positions[i++] = kIsState<A> ? -1 : next++), ...);
        return positions;
    }
    template <class... A>
    static constexpr int Arity() {
        return ((kIsState<A> ? 0 : 1) + ... + 0);
    }
    template <class... A>
    static constexpr bool EndsWithRest() {
        if constexpr (sizeof...(A) == 0)
            return false;
        else
            return std::is_same_v<Bare<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>, Rest>;
    }

    template <class Tuple>
    struct Shape;
    template <class... A>
    struct Shape<std::tuple<A...>> {
        static constexpr int count = Arity<A...>();
        static constexpr bool rest = EndsWithRest<A...>();
    };

    template <class F, class... A, size_t... I>
    static bool Matches(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>);
    template <class F, class... A, size_t... I>
    static void CheckArguments(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>);
    template <class F, class... A, size_t... I>
    static int Apply(lua_State* L, F& f, std::tuple<A...>*, std::index_sequence<I...>);
    template <class F>
    static int CallChecked(lua_State* L, F& f);
    template <class F>
    static int TryCall(lua_State* L, F& f, int top);
    /// A callable without state (a lambda capturing nothing) is made afresh for each call, so its
    /// Lua function needs no userdata: a new state allocates and finalises none for the hundreds
    /// of such functions the script API binds.
    template <class F>
    static constexpr bool kStateless =
        std::is_empty_v<F>&& std::is_default_constructible_v<F>&& std::is_trivially_destructible_v<F>;
    template <class F>
    static void PushBound(lua_State* L, lua_CFunction thunk, F f);
    template <class F, class Body>
    static int WithBound(lua_State* L, Body&& body);
    template <class F>
    static int FunctionThunk(lua_State* L);
    template <class F>
    static constexpr bool TakesObjectFirst();
    template <class... F>
    static int OverloadThunk(lua_State* L);
    template <class P>
    static const char* ExpectedName();
};

// --- Protected execution

template <class Body>
int ZBLua::Guarded(lua_State* L, Body&& body) {
    std::string message;
    bool dead = false;
    try {
        return body();
    } catch (const DeadObject&) {
        dead = true;
    } catch (const std::exception& e) {
        // Lua's own errors are not standard exceptions and pass on untouched.
        message = e.what();
    }
    if (dead) {
        // Outside the handler: the action and Error leave by a Lua error.
        if (DeadObjectAction == nullptr)
            Error(L, kDeadObject);
        DeadObjectAction(L);
        lua_pushnil(L);
        return 1;
    }
    Raise(L, message);
}

template <class Body>
int ZBLua::ProtectTrampoline(lua_State* L) {
    Body* body = static_cast<Body*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    return Guarded(L, [&]() -> int {
        (*body)(L);
        return 0;
    });
}

template <class Body>
int ZBLua::Protect(lua_State* L, Body&& body, std::string* error) {
    using B = std::remove_reference_t<Body>;
    const int status =
        lua_cpcall(L, &ProtectTrampoline<B>, const_cast<void*>(static_cast<const void*>(&body)));
    if (status != 0) {
        if (error != nullptr)
            *error = ToText(L, -1);
        lua_pop(L, 1);
    }
    return status;
}

// --- Values

template <class I>
bool ZBLua::IsInteger(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const lua_Number n = lua_tonumber(L, index);
    if (n != std::floor(n))
        return false;
    // Compare against powers of two, which doubles hold exactly.
    constexpr lua_Number low = static_cast<lua_Number>(std::numeric_limits<I>::min());
    constexpr lua_Number high =
        std::is_signed_v<I> ? -low : 2.0 * (static_cast<lua_Number>(std::numeric_limits<I>::max() / 2) + 1.0);
    return n >= low && n < high;
}

template <class F>
float ZBLua::ToFloat(F value) {
    const double d = static_cast<double>(value);
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

template <class P>
bool ZBLua::Is(lua_State* L, int index) {
    using U = Bare<P>;
    if constexpr (std::is_same_v<U, Value> || std::is_same_v<U, Rest>)
        return true;
    else if constexpr (std::is_same_v<U, bool>)
        return lua_type(L, index) == LUA_TBOOLEAN;
    else if constexpr (std::is_integral_v<U>)
        return IsInteger<U>(L, index);
    else if constexpr (std::is_floating_point_v<U>)
        return lua_type(L, index) == LUA_TNUMBER;
    else if constexpr (std::is_same_v<U, std::string>)
        return lua_type(L, index) == LUA_TSTRING;
    else if constexpr (std::is_pointer_v<U>)
        return lua_isnoneornil(L, index) || IsObject<std::remove_cv_t<std::remove_pointer_t<U>>>(L, index);
    else
        return IsObject<U>(L, index);
}

template <class P>
auto ZBLua::Get(lua_State* L, int index) {
    using U = Bare<P>;
    if constexpr (std::is_same_v<U, Value>) {
        return Value{index};
    } else if constexpr (std::is_same_v<U, Rest>) {
        const int top = lua_gettop(L);
        return Rest{index, top >= index ? top - index + 1 : 0};
    } else if constexpr (std::is_same_v<U, bool>) {
        return lua_toboolean(L, index) != 0;
    } else if constexpr (std::is_integral_v<U>) {
        return IsInteger<U>(L, index) ? static_cast<U>(lua_tonumber(L, index)) : U(0);
    } else if constexpr (std::is_same_v<U, float>) {
        return ToFloat(lua_tonumber(L, index));
    } else if constexpr (std::is_floating_point_v<U>) {
        return static_cast<U>(lua_tonumber(L, index));
    } else if constexpr (std::is_same_v<U, std::string>) {
        size_t length = 0;
        const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
        return text != nullptr ? std::string(text, length) : std::string();
    } else if constexpr (std::is_pointer_v<U>) {
        using T = std::remove_cv_t<std::remove_pointer_t<U>>;
        return lua_isnoneornil(L, index) ? static_cast<U>(nullptr)
                                         : static_cast<U>(&CheckObject<T>(L, index));
    } else {
        return std::ref(CheckObject<U>(L, index));
    }
}

template <class R>
int ZBLua::Push(lua_State* L, R&& value) {
    using U = Bare<R>;
    if constexpr (std::is_same_v<U, Results>) {
        return value.count;
    } else if constexpr (std::is_same_v<U, Value>) {
        lua_pushvalue(L, value.index);
        return 1;
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        lua_pushnil(L);
        return 1;
    } else if constexpr (std::is_same_v<U, bool>) {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (sizeof(U) > 4) {
            constexpr U limit = U(1) << 53;
            if (value > limit || (std::is_signed_v<U> && value < -limit))
                Error(L, kMisrepresentedInteger);
        }
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    } else if constexpr (std::is_floating_point_v<U>) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    } else if constexpr (std::is_same_v<U, std::string>) {
        lua_pushlstring(L, value.data(), value.size());
        return 1;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if (value == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, value);
        return 1;
    } else if constexpr (std::is_pointer_v<U>) {
        PushReference(L, value);
        return 1;
    } else {
        PushValue<U>(L, std::forward<R>(value));
        return 1;
    }
}

// --- Objects

template <class P>
ZBLua::Header* ZBLua::NewUserdata(lua_State* L, const void* type) {
    static_assert(alignof(P) <= 8, "Lua aligns full userdata to 8 bytes");
    void* block = lua_newuserdata(L, kPayloadOffset + sizeof(P));
    return new (block) Header{type, nullptr, nullptr, nullptr, nullptr, false};
}

template <class T>
T& ZBLua::PushValue(lua_State* L, T value) {
    // The metatable first: once the object is built nothing may fail before it is attached.
    PushMetatable(L, TypeKey<T>());
    Header* header = NewUserdata<T>(L, TypeKey<T>());
    T* object = new (Payload<T>(header)) T(std::move(value));
    header->object = object;
    if constexpr (!std::is_trivially_destructible_v<T>)
        header->destroy = [](Header* h) { Payload<T>(h)->~T(); };
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    return *object;
}

template <class T>
void ZBLua::PushReference(lua_State* L, T* object) {
    using U = std::remove_cv_t<T>;
    static_assert(sizeof(U) > 0, "push objects of complete types only");
    if (object == nullptr) {
        lua_pushnil(L);
    } else if constexpr (!std::is_void_v<typename Holder<U>::Type>) {
        PushHeld<U>(L, typename Holder<U>::Type(const_cast<U*>(object)));
    } else {
        PushMetatable(L, TypeKey<U>());
        Header* header = NewUserdata<char>(L, TypeKey<U>());
        header->object = const_cast<U*>(object);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
    }
}

template <class T, class H>
void ZBLua::PushHeld(lua_State* L, H holder) {
    PushMetatable(L, TypeKey<T>());
    Header* header = NewUserdata<H>(L, TypeKey<T>());
    new (Payload<H>(header)) H(std::move(holder));
    header->resolve = [](Header* h) -> void* { return static_cast<T*>(Payload<H>(h)->Get()); };
    if constexpr (!std::is_trivially_destructible_v<H>)
        header->destroy = [](Header* h) { Payload<H>(h)->~H(); };
    if constexpr (requires(H & h) { h.Commit(); })
        header->commit = [](Header* h) { Payload<H>(h)->Commit(); };
    if constexpr (requires { H::kReadOnly; })
        header->readOnly = H::kReadOnly;
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
}

template <class T>
bool ZBLua::IsObject(lua_State* L, int index) {
    const Header* header = ToHeader(L, index);
    return header != nullptr && header->type == TypeKey<T>();
}

template <class T>
T* ZBLua::ToObject(lua_State* L, int index) {
    Header* header = ToHeader(L, index);
    if (header == nullptr || header->type != TypeKey<T>())
        return nullptr;
    return static_cast<T*>(header->resolve != nullptr ? header->resolve(header) : header->object);
}

template <class T>
T& ZBLua::CheckObject(lua_State* L, int index) {
    if (!IsObject<T>(L, index))
        ArgumentError(L, index, "userdata");
    T* object = ToObject<T>(L, index);
    if (object == nullptr)
        throw DeadObject{};
    return *object;
}

// --- Functions

template <class P>
const char* ZBLua::ExpectedName() {
    using U = Bare<P>;
    if constexpr (std::is_same_v<U, bool>)
        return "boolean";
    else if constexpr (std::is_arithmetic_v<U>)
        return "number";
    else if constexpr (std::is_same_v<U, std::string>)
        return "string";
    else
        return "userdata";
}

template <class F, class... A, size_t... I>
bool ZBLua::Matches([[maybe_unused]] lua_State* L, std::tuple<A...>*, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto positions = Positions<A...>();
    return ((positions[I] < 0 || Is<A>(L, positions[I] + 1)) && ...);
}

template <class F, class... A, size_t... I>
void ZBLua::CheckArguments(lua_State* L, std::tuple<A...>*, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto positions = Positions<A...>();
    [[maybe_unused]] auto check = [L](auto* tag, int position) {
        using P = std::remove_pointer_t<decltype(tag)>;
        if (position < 0 || Is<P>(L, position + 1))
            return;
        if (position == 0 && kIsUser<P> && lua_isnoneornil(L, 1))
            Error(L, kNilSelf);
        ArgumentError(L, position + 1, ExpectedName<P>());
    };
    (check(static_cast<std::remove_reference_t<A>*>(nullptr), positions[I]), ...);
}

template <class F, class... A, size_t... I>
int ZBLua::Apply(lua_State* L, F& f, std::tuple<A...>*, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto positions = Positions<A...>();
    [[maybe_unused]] auto argument = [L](auto* tag, int position) -> decltype(auto) {
        using P = std::remove_pointer_t<decltype(tag)>;
        if constexpr (kIsState<P>)
            return L;
        else
            return Get<P>(L, position + 1);
    };
    auto args = std::tuple{argument(static_cast<std::remove_reference_t<A>*>(nullptr), positions[I])...};
    using R = typename Traits<F>::Result;
    if constexpr (std::is_void_v<R>) {
        f(std::get<I>(args)...);
        return 0;
    } else if constexpr (std::is_lvalue_reference_v<R> && kIsUser<R>) {
        PushReference(L, &f(std::get<I>(args)...));
        return 1;
    } else {
        return Push(L, f(std::get<I>(args)...));
    }
}

template <class F>
int ZBLua::CallChecked(lua_State* L, F& f) {
    using Args = typename Traits<F>::Args;
    constexpr size_t n = std::tuple_size_v<Args>;
    CheckArguments<F>(L, static_cast<Args*>(nullptr), std::make_index_sequence<n>());
    return Apply(L, f, static_cast<Args*>(nullptr), std::make_index_sequence<n>());
}

template <class F>
int ZBLua::TryCall(lua_State* L, F& f, int top) {
    using Args = typename Traits<F>::Args;
    using Form = Shape<Args>;
    if (Form::rest ? top < Form::count - 1 : top != Form::count)
        return -1;
    if (!Matches<F>(L, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>()))
        return -1;
    return Apply(L, f, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>());
}

// Pushes a thunk as a Lua function bound to the callable: a stateful callable becomes a userdata
// owned by Lua in upvalue 1, a stateless one takes no upvalue.
template <class F>
void ZBLua::PushBound(lua_State* L, lua_CFunction thunk, F f) {
    if constexpr (kStateless<F>) {
        lua_pushcclosure(L, thunk, 0);
    } else {
        PushValue<F>(L, std::move(f));
        lua_pushcclosure(L, thunk, 1);
    }
}

// Runs body with the callable of the running thunk, as PushBound bound it.
template <class F, class Body>
int ZBLua::WithBound(lua_State* L, Body&& body) {
    if constexpr (kStateless<F>) {
        F fresh{};
        return body(fresh);
    } else {
        return body(*Payload<F>(static_cast<Header*>(lua_touserdata(L, lua_upvalueindex(1)))));
    }
}

template <class F>
int ZBLua::FunctionThunk(lua_State* L) {
    return WithBound<F>(L, [L](F& f) { return Guarded(L, [&]() -> int { return CallChecked(L, f); }); });
}

template <class F>
constexpr bool ZBLua::TakesObjectFirst() {
    using Args = typename Traits<F>::Args;
    constexpr size_t n = std::tuple_size_v<Args>;
    if constexpr (n == 0) {
        return false;
    } else if constexpr (kIsState<std::tuple_element_t<0, Args>>) {
        if constexpr (n == 1)
            return false;
        else
            return kIsUser<std::tuple_element_t<1, Args>>;
    } else {
        return kIsUser<std::tuple_element_t<0, Args>>;
    }
}

template <class... F>
int ZBLua::OverloadThunk(lua_State* L) {
    using Set = std::tuple<F...>;
    return WithBound<Set>(L, [L](Set& set) {
        return Guarded(L, [&]() -> int {
            const int top = lua_gettop(L);
            int result = -1;
            std::apply([&](auto&... f) { (void)(((result = TryCall(L, f, top)) >= 0) || ...); }, set);
            // Methods (every form takes an object first) called on nothing, or with '.' for ':'.
            if (result < 0 && (TakesObjectFirst<F>() && ...) && lua_isnoneornil(L, 1))
                Error(L, kNilSelf);
            if (result < 0)
                Error(L, kNoMatchingFunction);
            return result;
        });
    });
}

template <class F>
void ZBLua::PushFunction(lua_State* L, F f) {
    if constexpr (std::is_same_v<F, lua_CFunction>) {
        // A raw Lua C function: pushed as it is (it must not throw C++ exceptions).
        lua_pushcfunction(L, static_cast<lua_CFunction>(f));
    } else {
        PushBound(L, &FunctionThunk<F>, std::move(f));
    }
}

template <class... F>
void ZBLua::PushOverloads(lua_State* L, F... f) {
    PushBound(L, &OverloadThunk<F...>, std::tuple<F...>(std::move(f)...));
}

template <class... F>
void ZBLua::SetGlobalFunction(lua_State* L, const char* name, F... f) {
    if constexpr (sizeof...(F) == 1)
        PushFunction(L, std::move(f)...);
    else
        PushOverloads(L, std::move(f)...);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

/// Registers (or extends) the user type T under a global name. Objects of T answer their methods
/// and properties by name; other keys go to the Index and NewIndex fallbacks when given. Member
/// names take precedence; assigning a method or a read-only property raises kReadOnly, assigning
/// an unknown key without a NewIndex fallback raises kNoNewIndex. The global is the type table:
/// its static functions, "new" and, through a call of the table itself, the constructors.
/// Building again for a type already registered in the state adds to it.
template <class T>
class ZBLua::Usertype {
public:
    Usertype(lua_State* L, const char* name) : mL(L), mName(name) {
        PushMetatable(L, TypeKey<T>());
        lua_getfield(L, -1, "__index");
        const bool fresh = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (fresh) {
            for (const char* table : {".methods", ".getters", ".setters"}) {
                lua_newtable(L);
                lua_setfield(L, -2, table);
            }
            lua_pushvalue(L, -1);
            lua_pushcclosure(L, &IndexThunk, 1);
            lua_setfield(L, -2, "__index");
            lua_pushvalue(L, -1);
            lua_pushcclosure(L, &NewIndexThunk, 1);
            lua_setfield(L, -2, "__newindex");
        }
        lua_pop(L, 1);
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        const bool table = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!table) {
            lua_newtable(L);
            lua_setfield(L, LUA_GLOBALSINDEX, name);
        }
    }

    /// A method, called as object:name(...); the callable's first parameter is the object.
    template <class... F>
    Usertype& Method(const char* name, F... f) {
        return Member(".methods", name, std::move(f)...);
    }
    /// A read-only property: getter(object).
    template <class G>
    Usertype& Property(const char* name, G getter) {
        return Member(".getters", name, std::move(getter));
    }
    /// A property: getter(object) and setter(object, value) (several setter forms allowed).
    template <class G, class... S>
    Usertype& Property(const char* name, G getter, S... setters) {
        Member(".getters", name, std::move(getter));
        return Member(".setters", name, std::move(setters)...);
    }
    /// A metamethod ("__add", "__eq", "__tostring", "__len", ...).
    template <class... F>
    Usertype& Meta(const char* name, F... f) {
        PushMetatable(mL, TypeKey<T>());
        PushForms(std::move(f)...);
        lua_setfield(mL, -2, name);
        lua_pop(mL, 1);
        return *this;
    }
    /// The fallback for keys that are no member: f(object, key).
    template <class... F>
    Usertype& Index(F... f) {
        return Meta(".index", std::move(f)...);
    }
    /// The fallback for assignments to keys that are no member: f(object, key, value).
    template <class... F>
    Usertype& NewIndex(F... f) {
        return Meta(".newindex", std::move(f)...);
    }
    /// A function of the type table, called as Type.name(...).
    template <class... F>
    Usertype& Static(const char* name, F... f) {
        lua_getfield(mL, LUA_GLOBALSINDEX, mName);
        PushForms(std::move(f)...);
        lua_setfield(mL, -2, name);
        lua_pop(mL, 1);
        return *this;
    }
    /// The constructor forms: Type(...) and Type.new(...).
    template <class... F>
    Usertype& Constructors(F... f) {
        lua_getfield(mL, LUA_GLOBALSINDEX, mName);
        PushForms(std::move(f)...);
        lua_pushvalue(mL, -1);
        lua_setfield(mL, -3, "new");
        lua_newtable(mL);
        lua_insert(mL, -2);
        lua_pushcclosure(mL, &CallSkippingFirst, 1);
        lua_setfield(mL, -2, "__call");
        lua_setmetatable(mL, -2);
        lua_pop(mL, 1);
        return *this;
    }

private:
    template <class... F>
    void PushForms(F... f) {
        if constexpr (sizeof...(F) == 1)
            PushFunction(mL, std::move(f)...);
        else
            PushOverloads(mL, std::move(f)...);
    }
    template <class... F>
    Usertype& Member(const char* table, const char* name, F... f) {
        PushMetatable(mL, TypeKey<T>());
        lua_getfield(mL, -1, table);
        PushForms(std::move(f)...);
        lua_setfield(mL, -2, name);
        lua_pop(mL, 2);
        return *this;
    }

    lua_State* mL;
    const char* mName;
};
