/*
 * Tests the layer that binds C++ functions, types and values to Lua, on real states whose memory
 * is counted against a budget. The fixture opens a fresh state for each test; the tests register
 * what they need inside a protected call, then run Lua text and compare its results or error
 * messages. Values come back as text through a global, and errors as the first line of their
 * message. The state is normally closed only after the test body has returned, so anything a
 * finaliser touches must outlive the body's locals.
 */
#include "lua/ZBLua.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// Counts its destructions.
struct Tracked {
    explicit Tracked(int* count) : destroyed(count) {}
    // A copy shares the counter, and as declaring this constructor leaves the type without a move,
    // every temporary made on the way adds one when it dies.
    Tracked(const Tracked& other) : destroyed(other.destroyed) {}
    ~Tracked() { ++*destroyed; }
    int* destroyed;
};

// A weak handle: Get answers null once the target is dropped.
struct Handle {
    // Points at the owner's shared_ptr without sharing ownership, so a reset there is seen here at
    // once. The shared_ptr itself must outlive the handle.
    std::shared_ptr<Point>* target;
    Point* Get() const { return target->get(); }
};

class ZBLuaTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, yet TearDown still runs, hence its null check.
    // The libraries are opened under Protect because an error raised outside a protected call
    // would end the process.
    void SetUp() override {
        L = ZBLua::NewState(&mBudget);
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(Protect([](lua_State* S) { luaL_openlibs(S); }), 0);
    }
    void TearDown() override {
        if (L != nullptr)
            lua_close(L);
    }

    template <class Body>
    int Protect(Body&& body) {
        // Answers 0 on success; otherwise the text of the failure is left in mError.
        return ZBLua::Protect(L, body, &mError);
    }

    // Runs a chunk; answers "" or the error message without its traceback.
    std::string Run(const std::string& code) {
        int status = 0;
        std::string message;
        // Two results are kept apart: status tells how the chunk fared, outer whether the
        // protected body itself was cut short. A chunk that fails to load is not called, and its
        // message is read from the same place on the stack.
        const int outer = Protect([&](lua_State* S) {
            status = ZBLua::Load(S, code);
            if (status == 0)
                status = ZBLua::PCall(S, 0, 0);
            if (status != 0)
                message = ZBLua::ToText(S, -1);
        });
        if (outer != 0)
            return "protect: " + mError;
        // Without a newline find answers npos, and substr then keeps the whole message.
        return message.substr(0, message.find('\n'));
    }

    // Evaluates an expression to text (tostring).
    std::string Eval(const std::string& expression) {
        std::string result;
        // The value crosses from one protected call to the next in a global, and tostring lets
        // numbers, booleans and nil be compared as text. An expression with several values yields
        // just its first, which is why the tests count results with select('#', ...).
        const std::string error = Run("__result = tostring(" + expression + ")");
        if (!error.empty())
            return "error: " + error;
        Protect([&](lua_State* S) {
            lua_getglobal(S, "__result");
            result = ZBLua::ToText(S, -1);
            lua_pop(S, 1);
        });
        return result;
    }

    // The assertion returns from this helper alone: after a failed registration the test is marked
    // as failed but carries on.
    void Register(const std::function<void(lua_State*)>& body) { ASSERT_EQ(Protect(body), 0) << mError; }

    // The state is given this object's address, so it must live until lua_close, which TearDown
    // calls before the members are destroyed.
    ZBLua::Budget mBudget;
    lua_State* L = nullptr;
    std::string mError;
};

// Strips the chunk position ([string "..."]:1: ) from a message.
std::string Message(const std::string& error) {
    // For `[string "greet(5)"]:1: stack index 1` the first search finds the end of the chunk name
    // and the second the ": " after the line number, leaving "stack index 1". A message without a
    // position comes back as it is.
    const size_t at = error.find("]:");
    if (at == std::string::npos)
        return error;
    const size_t colon = error.find(": ", at + 2);
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

TEST_F(ZBLuaTest, TypedFunctionsConvertArgumentsAndResults) {
    Register([](lua_State* S) {
        ZBLua::SetGlobalFunction(S, "add", [](int a, double b) { return a + b; });
        ZBLua::SetGlobalFunction(S, "greet", [](const std::string& name) { return "hi " + name; });
        ZBLua::SetGlobalFunction(S, "flip", [](bool b) { return !b; });
        // The lua_State parameter takes up no Lua argument, so v is the first one: top('x') gives
        // 4, the code for a string, and top() gives -1, the code for no value at all.
        ZBLua::SetGlobalFunction(S, "top", [](lua_State* T, ZBLua::Value v) { return lua_type(T, v.index); });
        // Results tells how many of the values pushed by the body are its results.
        ZBLua::SetGlobalFunction(S, "two", [](lua_State* T) {
            lua_pushnumber(T, 1);
            lua_pushnumber(T, 2);
            return ZBLua::Results{2};
        });
        ZBLua::SetGlobalFunction(S, "count", [](ZBLua::Rest rest) { return rest.count; });
        ZBLua::SetGlobalFunction(S, "nothing", []() {});
        // 2^60 lies far beyond 2^53, up to which a double holds every whole number, and is refused
        // on the way out, although this power of two would fit exactly.
        ZBLua::SetGlobalFunction(S, "huge", []() { return int64_t(1) << 60; });
        // Sets the range at the edge of the type: -128 passes, while 128 gets the same message as
        // a wrong type, hence "expected number, received number".
        ZBLua::SetGlobalFunction(S, "small", [](int8_t v) { return v; });
    });
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"add(2, 0.5)", "2.5"},
        {"greet('bob')", "hi bob"},
        {"flip(false)", "true"},
        {"top('x')", "4"},
        {"top()", "-1"},
        {"select('#', two())", "2"},
        {"count(1, nil, 3)", "3"},
        {"count()", "0"},
        {"select('#', nothing())", "0"},
        {"small(-128)", "-128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;

    const struct {
        const char* code;
        const char* message;
    } errors[] = {
        {"add(1.5, 2)", "stack index 1, expected number, received number"},
        {"add(1)", "stack index 2, expected number, received no value"},
        {"greet(5)", "stack index 1, expected string, received number"},
        {"flip(nil)", "stack index 1, expected boolean, received nil"},
        {"small(128)", "stack index 1, expected number, received number"},
        {"huge()", ZBLua::kMisrepresentedInteger},
    };
    for (const auto& e : errors)
        EXPECT_EQ(Message(Run(e.code)), e.message) << e.code;
    // Errors carry the position of the calling Lua code.
    EXPECT_EQ(Run("\n\ngreet(5)").rfind("[string \"", 0), 0u);
    EXPECT_NE(Run("\n\ngreet(5)").find("]:3: "), std::string::npos);
}

int PlainFunction(lua_State*) {
    return 0;
}

// A function capturing nothing (as almost every function of the script API) is made afresh for
// each call: its Lua function costs the state what a plain C function does, with no userdata of its
// own to allocate and finalise. One capturing something keeps its own copy for its lifetime.
TEST_F(ZBLuaTest, StatelessFunctionsCostWhatPlainFunctionsDo) {
    // The bytes one push adds to the state, the collector stopped.
    auto cost = [&](const std::function<void(lua_State*)>& push) {
        size_t bytes = 0;
        Register([&](lua_State* S) {
            // A collection between the two readings would free other objects and spoil the
            // difference, which is unsigned and could even wrap round.
            lua_gc(S, LUA_GCSTOP, 0);
            const size_t before = mBudget.used;
            push(S);
            bytes = mBudget.used - before;
            lua_pop(S, 1);
            lua_gc(S, LUA_GCRESTART, 0);
        });
        return bytes;
    };
    const size_t plain = cost([](lua_State* S) { lua_pushcfunction(S, &PlainFunction); });
    EXPECT_EQ(cost([](lua_State* S) { ZBLua::PushFunction(S, [](int a) { return a + 1; }); }), plain);
    EXPECT_EQ(cost([](lua_State* S) {
                  ZBLua::PushOverloads(
                      S, [](int a) { return a + 1; }, [](const std::string& t) { return t + "!"; });
              }),
              plain);
    int calls = 0;
    // This function is pushed but not called, so calls is still 0 when the counting further down
    // begins.
    EXPECT_GT(cost([&calls](lua_State* S) { ZBLua::PushFunction(S, [&calls]() { ++calls; }); }), plain);

    Register([&calls](lua_State* S) {
        ZBLua::SetGlobalFunction(S, "next1", [](int a) { return a + 1; });
        ZBLua::SetGlobalFunction(
            S, "either", [](int a) { return a + 1; }, [](const std::string& t) { return t + "!"; });
        ZBLua::SetGlobalFunction(S, "count", [&calls]() { return ++calls; });
    });
    EXPECT_EQ(Eval("next1(41)"), "42");
    EXPECT_EQ(Eval("either(1) .. either('a')"), "2a!");
    EXPECT_EQ(Eval("count() + count()"), "3");
    EXPECT_EQ(calls, 2);
}

TEST_F(ZBLuaTest, OverloadsChooseByCountAndType) {
    Register([](lua_State* S) {
        // Several forms can fit one call, and the one listed first wins: 2 suits int and float but
        // gives "int", and 'a' gives "string" rather than "string+0". Moving a form in this list
        // can therefore change the results.
        ZBLua::SetGlobalFunction(
            S, "kind", [](bool) { return std::string("bool"); }, [](int) { return std::string("int"); },
            [](float) { return std::string("float"); },
            [](const std::string&) { return std::string("string"); },
            [](int, int) { return std::string("int,int"); },
            [](const std::string&, ZBLua::Rest rest) { return "string+" + std::to_string(rest.count); });
    });
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"kind(true)", "bool"},  {"kind(2)", "int"},        {"kind(2.5)", "float"},
        {"kind('a')", "string"}, {"kind(1, 2)", "int,int"}, {"kind('a', 1, {})", "string+2"},
        {"kind(2^40)", "float"}, // a whole number beyond int takes the float form
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
    // No form takes zero arguments, a lone table or nil, which does not pass for a bool. For (1,
    // 2.5) the int pair refuses the fraction, and the form with Rest wants a string first.
    for (const char* call : {"kind()", "kind({})", "kind(1, 2.5)", "kind(nil)"})
        EXPECT_EQ(Message(Run(call)), std::string(ZBLua::kNoMatchingFunction)) << call;
}

TEST_F(ZBLuaTest, StandardExceptionsBecomeLuaErrors) {
    Register([](lua_State* S) {
        // The return type is spelled out because a body that only throws would be deduced as void.
        ZBLua::SetGlobalFunction(S, "fail",
                                 []() -> int { throw std::runtime_error("out of buffer memory"); });
    });
    // The exception's text arrives unchanged, with no chunk position in front.
    EXPECT_EQ(Run("fail()"), "out of buffer memory");
    // The state stays usable.
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(ZBLuaTest, UsertypeMembersOperatorsAndFallbacks) {
    // Static, so that the lambda can reach it while capturing nothing; the clear below is needed
    // when the test is repeated in one process.
    static std::vector<std::string> fallbackWrites;
    fallbackWrites.clear();
    Register([](lua_State* S) {
        ZBLua::Usertype<Point>(S, "Point")
            .Constructors([]() { return Point{}; },
                          [](float x, float y) {
                              return Point{x, y};
                          })
            .Property(
                "x", [](Point& p) { return p.x; }, [](Point& p, float v) { p.x = v; })
            .Property("sum", [](const Point& p) { return p.x + p.y; })
            .Method("scaled",
                    [](const Point& p, float f) {
                        return Point{p.x * f, p.y * f};
                    })
            .Meta(
                "__add",
                [](const Point& a, const Point& b) {
                    return Point{a.x + b.x, a.y + b.y};
                },
                [](const Point& a, float n) {
                    return Point{a.x + n, a.y + n};
                },
                [](float n, const Point& a) {
                    return Point{n + a.x, n + a.y};
                })
            .Meta("__eq", [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; })
            .Meta("__tostring",
                  [](const Point& p) {
                      return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")";
                  })
            .Static("origin", []() { return Point{}; })
            .Index([](Point&, const std::string& key) { return "fallback " + key; })
            .NewIndex([](Point&, const std::string& key, ZBLua::Value) { fallbackWrites.push_back(key); });
        // A second registration adds to the first.
        ZBLua::Usertype<Point>(S, "Point").Property("y", [](Point& p) { return p.y; });
    });
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Point(1, 2)", "(1,2)"},
        {"Point.new(3, 4).sum", "7"},
        {"Point()", "(0,0)"},
        {"Point(1, 2):scaled(3)", "(3,6)"},
        {"Point(1, 2) + Point(3, 4)", "(4,6)"},
        {"Point(1, 2) + 1", "(2,3)"},
        {"1 + Point(1, 2)", "(2,3)"},
        {"Point(1, 2) == Point(1, 2)", "true"},
        {"Point(1, 2) == Point(2, 1)", "false"},
        {"Point(1, 2).y", "2"},
        {"Point.origin()", "(0,0)"},
        {"Point(1, 2).other", "fallback other"},
        {"(function() local p = Point(1, 2); p.x = 5; return p end)()", "(5,2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;

    EXPECT_EQ(Run("local p = Point(); p.free = 1"), "");
    // The assignment p.x = 5 among the cases above left no entry: a property with a setter is
    // written directly, and only unknown names reach the fallback.
    EXPECT_EQ(fallbackWrites, std::vector<std::string>{"free"});

    // A dot instead of a colon makes the first argument the object: p.scaled(2) offers 2 in its
    // place, and p.scaled(nil, 2) a nil, which has a message of its own. The property sum has no
    // setter, so writing it fails even though the type has a fallback for writes.
    const struct {
        const char* code;
        std::string message;
    } errors[] = {
        {"Point(1)", ZBLua::kNoMatchingFunction},
        {"local p = Point(); p.sum = 1", ZBLua::kReadOnly},
        {"local p = Point(); p.scaled = 1", ZBLua::kReadOnly},
        {"local p = Point(); p.scaled(2)", "stack index 1, expected userdata, received number"},
        {"local p = Point(); p.scaled(nil, 2)", ZBLua::kNilSelf},
        {"local p = Point() + {}", ZBLua::kNoMatchingFunction},
    };
    for (const auto& e : errors)
        EXPECT_EQ(Message(Run(e.code)), e.message) << e.code;
}

TEST_F(ZBLuaTest, UsertypeWithoutNewIndexRefusesAssignment) {
    Register([](lua_State* S) {
        ZBLua::Usertype<Tracked>(S, "Tracked").Method("ping", [](Tracked&) { return 1; });
        // The object pushed below is destroyed when TearDown closes the state, after this body has
        // returned, so the counter it adds to must be static.
        static int count = 0;
        ZBLua::PushValue(S, Tracked(&count));
        lua_setglobal(S, "t");
    });
    EXPECT_EQ(Message(Run("t.x = 1")), std::string(ZBLua::kNoNewIndex));
    // Reading an unknown name is no error, unlike writing one.
    EXPECT_EQ(Eval("t.nothing"), "nil");
    EXPECT_EQ(Eval("t:ping()"), "1");
}

TEST_F(ZBLuaTest, ObjectLifetimes) {
    int destroyed = 0;
    Register([&](lua_State* S) {
        ZBLua::PushValue(S, Tracked(&destroyed));
        lua_setglobal(S, "owned");
    });
    // Taken as a starting point instead of an expected number, because how many temporaries die
    // during the push is not what is tested.
    const int afterPush = destroyed; // the temporary handed in
    EXPECT_EQ(Run("owned = nil"), "");
    // Setting the global to nil only drops the reference; a full collection is what runs the
    // finaliser, and it must add exactly one.
    Register([](lua_State* S) { lua_gc(S, LUA_GCCOLLECT, 0); });
    EXPECT_EQ(destroyed, afterPush + 1);

    // A reference is never destroyed by Lua.
    Tracked kept(&destroyed);
    Register([&](lua_State* S) {
        ZBLua::PushReference(S, &kept);
        lua_setglobal(S, "ref");
    });
    const int beforeClose = destroyed;

    // A held object reads as gone once its target is dropped.
    auto target = std::make_shared<Point>(Point{1, 2});
    Register([&](lua_State* S) {
        ZBLua::Usertype<Point>(S, "Point").Property("x", [](Point& p) { return p.x; });
        ZBLua::PushHeld<Point>(S, Handle{&target});
        lua_setglobal(S, "held");
    });
    // The first read succeeds and the second fails with the same Lua value, so the target is
    // looked up on each access and not just when it is pushed.
    EXPECT_EQ(Eval("held.x"), "1");
    target.reset();
    EXPECT_EQ(Message(Run("local x = held.x")), std::string(ZBLua::kDeadObject));

    // Closed here while kept and the counter still exist: closing runs the remaining finalisers,
    // and the count must not rise. Clearing L stops TearDown from closing the state again.
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(destroyed, beforeClose);
}

TEST_F(ZBLuaTest, EnumerationsAreReadOnly) {
    Register([](lua_State* S) { ZBLua::SetEnumeration(S, "Kind", {{"BOX", 0}, {"GROUP", 100}}); });
    EXPECT_EQ(Eval("Kind.GROUP"), "100");
    EXPECT_EQ(Eval("Kind.NOSUCH"), "nil");
    // Lua consults __newindex only for keys a table does not hold itself, so an existing name
    // needs its own check beside a new one.
    EXPECT_EQ(Message(Run("Kind.GROUP = 5")), std::string(ZBLua::kEnumerationReadOnly));
    EXPECT_EQ(Message(Run("Kind.NEW = 5")), std::string(ZBLua::kEnumerationReadOnly));
    EXPECT_EQ(Eval("Kind.GROUP"), "100");
}

TEST_F(ZBLuaTest, TracebackHandler) {
    std::string message;
    Register([&](lua_State* S) {
        ZBLua::Load(S, "local function f() error('boom') end\nf()");
        ZBLua::PCall(S, 0, 0);
        message = ZBLua::ToText(S, -1);
        lua_pop(S, 1);
    });
    // Lua names a chunk by the first line of its text and adds "..." where more follows.
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "[string \"local function f() error('boom') end...\"]:1: boom");
    EXPECT_NE(message.find("\nstack traceback:\n\t"), std::string::npos);

    // Error values that are not strings get one fixed text. Level 0 keeps error from adding a
    // position, so the handler receives 42 itself.
    for (const char* code : {"error({})", "error(nil)", "error(42, 0)"}) {
        Register([&](lua_State* S) {
            ZBLua::Load(S, code);
            ZBLua::PCall(S, 0, 0);
            message = ZBLua::ToText(S, -1);
            lua_pop(S, 1);
        });
        EXPECT_EQ(message.substr(0, message.find('\n')), ZBLua::kUnknownError) << code;
    }
    // A deep stack gets a shortened traceback.
    Register([&](lua_State* S) {
        // The addition after the call matters: a plain `return f(n - 1)` would be a tail call and
        // leave no stack of 5000 frames to shorten.
        ZBLua::Load(S,
                    "local function f(n) if n == 0 then error('deep') end return 1 + f(n - 1) end f(5000)");
        ZBLua::PCall(S, 0, 0);
        message = ZBLua::ToText(S, -1);
        lua_pop(S, 1);
    });
    EXPECT_NE(message.find("\n\t..."), std::string::npos);
    EXPECT_LT(message.size(), 4000u);
}

TEST_F(ZBLuaTest, ChunkNamesAndLoading) {
    EXPECT_EQ(ZBLua::ChunkName("x = 1"), "x = 1");
    // 508 bytes is the longest text kept whole; at 509 the first 508 are kept and "..." follows,
    // 511 in all.
    EXPECT_EQ(ZBLua::ChunkName(std::string(508, 'a')), std::string(508, 'a'));
    EXPECT_EQ(ZBLua::ChunkName(std::string(509, 'a')), std::string(508, 'a') + "...");
    // The explicit length keeps the bytes after the zero in the string; without it the literal
    // would end at "ab" and the cut would go untested.
    EXPECT_EQ(ZBLua::ChunkName(std::string("ab\0cd", 5)), "ab");

    EXPECT_EQ(Run("x = = 1"), "[string \"x = = 1\"]:1: unexpected symbol near '='");
    // Precompiled chunks are refused.
    std::string bytecode;
    Register([&](lua_State* S) {
        luaL_loadstring(S, "return 1");
        // Lua may hand over the compiled chunk in several pieces, so the writer appends, and its 0
        // means carry on. The function stays on the stack after the dump and is popped below.
        lua_dump(
            S,
            [](lua_State*, const void* p, size_t n, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &bytecode);
        lua_pop(S, 1);
    });
    ASSERT_FALSE(bytecode.empty());
    int status = 0;
    Register([&](lua_State* S) {
        // A refused load still leaves one value, its message, so the stack has to be popped here
        // as well.
        status = ZBLua::Load(S, bytecode);
        lua_pop(S, 1);
    });
    EXPECT_EQ(status, LUA_ERRSYNTAX);
}

TEST_F(ZBLuaTest, MemoryBudgetFailsAsMemoryError) {
    // Set once the libraries are loaded and counted from the present use, which leaves the script
    // 262144 bytes, far too few for ten million strings.
    mBudget.limit = mBudget.used + 256 * 1024;
    int status = 0;
    std::string message;
    Register([&](lua_State* S) {
        ZBLua::Load(S, "local t = {} for i = 1, 1e7 do t[i] = tostring(i) end");
        status = ZBLua::PCall(S, 0, 0);
        message = ZBLua::ToText(S, -1);
        lua_pop(S, 1);
    });
    EXPECT_EQ(status, LUA_ERRMEM);
    // The whole message is compared, not its first line: Lua does not call the message handler on
    // a memory error, so there is no traceback.
    EXPECT_EQ(message, "not enough memory");
    // A refused request must not be counted as used.
    EXPECT_LE(mBudget.used, mBudget.limit);
    // Once the garbage is gone the state works again.
    Register([](lua_State* S) { lua_gc(S, LUA_GCCOLLECT, 0); });
    EXPECT_EQ(Eval("1 + 2"), "3");
}

// A holder whose object is a copy of storage elsewhere: reads refresh it, writes are stored back.
struct Mirror {
    Point* storage;
    int* commits;
    Point copy;
    // Every access starts from the storage, so a change made there by others is seen, and one made
    // to the copy alone is lost at the next Get.
    Point* Get() {
        copy = *storage;
        return &copy;
    }
    void Commit() {
        *storage = copy;
        ++*commits;
    }
};

struct Constant {
    // Marks the holder's type as refusing writes, even to properties that have a setter.
    static constexpr bool kReadOnly = true;
    Point* storage;
    Point* Get() const { return storage; }
};

TEST_F(ZBLuaTest, HeldObjectsMirrorStorageOrRefuseWrites) {
    // The holders keep the addresses of these objects for as long as the state lives, which is
    // longer than this body runs.
    static Point stored{1, 2};
    static Point constant{5, 6};
    static int commits = 0;
    // The initialiser of a static runs only once, so a repeated test needs this reset.
    commits = 0;
    Register([](lua_State* S) {
        ZBLua::Usertype<Point>(S, "Point")
            .Property(
                "x", [](const Point& p) { return p.x; }, [](Point& p, float v) { p.x = v; })
            .Method("moved", [](const Point& p, float d) {
                return Point{p.x + d, p.y};
            });
        ZBLua::PushHeld<Point>(S, Mirror{&stored, &commits, Point{}});
        lua_setglobal(S, "mirror");
        ZBLua::PushHeld<Point>(S, Constant{&constant});
        lua_setglobal(S, "constant");
    });
    // Changed after the push, so reading 3 proves that the copy is refreshed.
    stored.x = 3;
    EXPECT_EQ(Eval("mirror.x"), "3");
    // The setter changes the copy, then a single Commit carries the 7 to the storage.
    EXPECT_EQ(Run("mirror.x = 7"), "");
    EXPECT_EQ(stored.x, 7.0f);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(Eval("mirror:moved(1).x"), "8");
    EXPECT_EQ(commits, 1); // methods and reads store nothing
    EXPECT_EQ(Message(Run("constant.x = 0")), std::string(ZBLua::kReadOnly));
    EXPECT_EQ(constant.x, 5.0f);
    // Methods still work on a read-only object: moved returns a new Point and leaves the constant
    // at 5.
    EXPECT_EQ(Eval("constant:moved(1).x"), "6");
}

TEST_F(ZBLuaTest, ErrorsOfFallbacksAndMethodsNameTheLuaLine) {
    Register([](lua_State* S) {
        ZBLua::Usertype<Point>(S, "Point")
            .Constructors([]() { return Point{}; })
            .Method(
                "at", [](Point&, int) { return 1; }, [](Point&, const std::string&) { return 2; })
            .Index([](lua_State* T, Point&, ZBLua::Value) -> int { ZBLua::Error(T, "bad key"); });
    });
    // The read is on the third line of the chunk, and an error raised by the C++ fallback must
    // name that line.
    EXPECT_EQ(Run("local p = Point()\n\nlocal x = p.nothing"),
              "[string \"local p = Point()...\"]:3: bad key");
    // With a dot and no arguments the object is missing altogether, which counts as nil; in the
    // next check it is present, but a table suits neither form.
    EXPECT_EQ(Message(Run("local p = Point() p.at()")), std::string(ZBLua::kNilSelf));
    EXPECT_EQ(Message(Run("local p = Point() p:at({})")), std::string(ZBLua::kNoMatchingFunction));
    int line = 0;
    Register([&](lua_State* T) {
        lua_pushcfunction(T, [](lua_State* U) {
            lua_pushnumber(U, ZBLua::CallingLine(U));
            return 1;
        });
        lua_setglobal(T, "line");
    });
    EXPECT_EQ(Eval("\n(function() return line() end)()"), "2");
    // Called straight from C++ with no Lua code running, it has no line to give and answers -1.
    Register([&](lua_State* T) { line = ZBLua::CallingLine(T); });
    EXPECT_EQ(line, -1);
}

} // namespace
