#include <v_display/v_Key.h>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdlib>

TEST(Key, FunctionKeysAreNamedWithoutTheWindowSystem) {
    EXPECT_EQ(v::KeyToString(GLFW_KEY_F1), "F1");
    EXPECT_EQ(v::KeyToString(GLFW_KEY_F12), "F12");
    EXPECT_EQ(v::KeyToString(GLFW_KEY_F25), "F25");
    for (int key : {-1, 0, 31, GLFW_KEY_F25 + 1, 348, 100000}) {
        EXPECT_EQ(v::KeyToString(key), "") << key;
    }
}

TEST(Key, ModifiersToString) {
    const struct {
        int bits;
        const char* text;
    } cases[] = {{0, ""},          {1, "Shift"},
                 {2, "Ctrl"},      {4, "Alt"},
                 {8, "Cmd"},       {6, "Alt|Ctrl"},
                 {9, "Shift|Cmd"}, {15, "Shift|Alt|Ctrl|Cmd"},
                 {16, ""},         {0x1F, "Shift|Alt|Ctrl|Cmd"}};
    for (const auto& c : cases) {
        EXPECT_EQ(v::ModifiersToString(c.bits), c.text) << c.bits;
    }
}

// Layout names need an initialised GLFW, which needs an X display (the tests
// run under a virtual X server).
int gGlfwErrors = 0;

class KeyLayout : public testing::Test {
protected:
    void SetUp() override {
        glfwSetErrorCallback([](int, const char*) { ++gGlfwErrors; });
        if (!std::getenv("DISPLAY") || !glfwInit()) {
            GTEST_SKIP() << "no X display for GLFW";
        }
        mInitialised = true;
    }
    void TearDown() override {
        glfwSetErrorCallback(nullptr);
        if (mInitialised) {
            glfwTerminate();
        }
    }
    bool mInitialised = false;
};

TEST_F(KeyLayout, PrintableKeysHaveNamesOthersNone) {
    EXPECT_EQ(v::KeyToString(GLFW_KEY_A), "a");
    EXPECT_EQ(v::KeyToString(GLFW_KEY_1), "1");
    EXPECT_EQ(v::KeyToString(GLFW_KEY_SLASH), "/");
    EXPECT_EQ(v::KeyToString(GLFW_KEY_F4), "F4");
    for (int key : {GLFW_KEY_LEFT, GLFW_KEY_UP, GLFW_KEY_ESCAPE, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_SPACE, 33}) {
        EXPECT_EQ(v::KeyToString(key), "") << key;
    }
}

TEST_F(KeyLayout, KeyFromStringFindsTheFirstMatchingKey) {
    const struct {
        const char* text;
        int defaultKey;
        int expected;
    } cases[] = {
        {"b", GLFW_KEY_B, GLFW_KEY_B},
        {"B", 0, GLFW_KEY_B}, // letters compare in lower case
        {"/", GLFW_KEY_SLASH, GLFW_KEY_SLASH},
        {"1", 0, GLFW_KEY_1},     // before the keypad's 1
        {"\xC3\xA9", 1234, 1234}, // no key makes this character here
        {"ab", 77, 77},
        {"", 88, 88},
        {"F5", 99, 99}, // function key names are not lower case
    };
    gGlfwErrors = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(v::KeyFromString(c.text, c.defaultKey), c.expected) << '"' << c.text << '"';
    }
    // Scanning every code asks GLFW only about keys it knows.
    EXPECT_EQ(gGlfwErrors, 0);
}
