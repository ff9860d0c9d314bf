/*
 * Checks how a key and its modifier flags are packed into one integer word, compared, hashed and
 * turned into text. The word tests and the fixed-name text tests run without initialising GLFW.
 * The last test needs it running, because the names of printable keys come from the active
 * keyboard layout.
 */
#include "v_display/v_Shortcut.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using v::KeyModifier;

TEST(Shortcut, WordsPackModifiersBelowTheKey) {
    // The modifiers fill the low four bits and the key starts at bit 4: Ctrl gives 2 and 'S' is
    // 83, so the word is 2 + 83 * 16 = 1330.
    EXPECT_EQ(v::Shortcut(true, false, false, 'S').GetWord(), 2u + (83u << 4));
    EXPECT_EQ(v::Shortcut(false, true, false, false, 'S').GetWord(), 8u + (83u << 4));
    const v::Shortcut all(true, true, true, true, 290);
    EXPECT_EQ(all.GetModifiers(), 15);
    EXPECT_EQ(all.GetKey(), 290);
    EXPECT_EQ(v::Shortcut::FromModifiers(KeyModifier::SHIFT | KeyModifier::ALT, 65),
              v::Shortcut(false, true, true, 65));
    // Only the four modifier bits are taken.
    EXPECT_EQ(v::Shortcut::FromModifiers(0x30 | KeyModifier::CTRL, 65).GetWord(), 2u + (65u << 4));

    std::unordered_set<v::Shortcut, v::Shortcut::Hash> set;
    for (int key = 32; key < 348; ++key) {
        for (int modifiers = 0; modifiers < 16; ++modifiers) {
            set.insert(v::Shortcut::FromModifiers(modifiers, key));
        }
    }
    // Hash collisions cannot lower this count; only two combinations comparing equal would. Keys
    // 32 to 347 make 316, each with 16 modifier sets, so 5056 entries.
    EXPECT_EQ(set.size(), 316u * 16u);
}

TEST(Shortcut, TextFormsWithoutLayoutNames) {
    struct Case {
        int modifiers;
        int key;
        const char* text;
    };
    // Function key names count up from 290, so 294 is F5 and 314 is F25, while 315 is past the end
    // and adds no name. The parts come out as Shift, Alt, Ctrl, Cmd.
    const Case cases[] = {
        {KeyModifier::SHIFT | KeyModifier::CTRL, 294, "Shift+Ctrl+F5"},
        {KeyModifier::ALT | KeyModifier::CTRL, 301, "Alt+Ctrl+F12"},
        {0, 290, "F1"},
        {KeyModifier::CMD, 314, "Cmd+F25"},
        {KeyModifier::SHIFT | KeyModifier::ALT | KeyModifier::CTRL | KeyModifier::CMD, 315,
         "Shift+Alt+Ctrl+Cmd+"},
        // Keys without a name: only the modifier parts and the joining plus sign.
        {KeyModifier::CTRL, 261, "Ctrl+"},
        {0, 261, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v::Shortcut::FromModifiers(c.modifiers, c.key).ToString(), c.text) << c.key;
    }
}

TEST(Shortcut, TextFormsUseTheLayoutsUpperCasedKeyNames) {
    if (glfwInit() != GLFW_TRUE) {
        GTEST_SKIP() << "no window system";
    }
    struct Case {
        int modifiers;
        int key;
        const char* text;
    };
    // GLFW key codes name positions on a US keyboard, so these texts hold only where the active
    // layout gives the same characters there.
    const Case cases[] = {
        {KeyModifier::CTRL, 'S', "Ctrl+S"},
        {KeyModifier::SHIFT | KeyModifier::CTRL, 'Z', "Shift+Ctrl+Z"},
        {KeyModifier::CMD | KeyModifier::ALT, '1', "Alt+Cmd+1"},
        {KeyModifier::CTRL, '/', "Ctrl+/"},
        {0, 'A', "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v::Shortcut::FromModifiers(c.modifiers, c.key).ToString(), c.text) << c.key;
    }
    // A failed EXPECT_EQ does not leave the test, so GLFW is shut down after mismatches too.
    glfwTerminate();
}

} // namespace
