/*
 * Fills a colour table once from a constant list and then serves lookups by name from it. The
 * constructor copies the rows into a hash map, Get owns the single instance, and GetColor hands
 * out references into that map. Since a lookup can add an entry, even reading a colour may change
 * the shared table.
 */
#include "v_gui/v_GUIStyle.h"

namespace v {

namespace {

// One row of the list below: the name, then red, green, blue and alpha as fractions from 0 to 1.
struct StyleEntry {
    const char* key;
    float r, g, b, a;
};

// The order of the rows carries no meaning, but the names must be unique: emplace keeps the first
// row of a repeated key and ignores later ones. An alpha below 1 lets what lies behind show
// through, as in "menu.background" with 0.97.
const StyleEntry kDefaults[] = {
    {"default.background", 0.0f, 0.0f, 0.0f, 0.0f},
    {"default.foreground", 1.0f, 1.0f, 1.0f, 1.0f},
    {"default.hover", 0.15f, 0.15f, 0.15f, 1.0f},
    {"default.outline", 0.0f, 0.0f, 0.0f, 1.0f},
    {"default.highlight", 0.22f, 0.22f, 0.66f, 0.66f},
    {"default.highlight.outline", 0.66f, 0.66f, 1.0f, 1.0f},
    {"menubar.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"menubar.foreground", 1.0f, 1.0f, 1.0f, 1.0f},
    {"button.background.off", 0.1f, 0.1f, 0.1f, 1.0f},
    {"button.background.on", 0.8f, 0.8f, 0.8f, 1.0f},
    {"button.foreground.off", 1.0f, 1.0f, 1.0f, 1.0f},
    {"button.foreground.on", 0.1f, 0.1f, 0.1f, 1.0f},
    {"icon.color", 1.0f, 1.0f, 1.0f, 1.0f},
    {"label.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"label.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"slider.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"slider.value", 0.4f, 0.4f, 0.4f, 1.0f},
    {"slider.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textField.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"textField.outline", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textField.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textField.cursor", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textField.selection", 1.0f, 1.0f, 1.0f, 0.3f},
    {"textArea.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"textArea.outline", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textArea.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textArea.cursor", 1.0f, 1.0f, 1.0f, 1.0f},
    {"textArea.selection", 1.0f, 1.0f, 1.0f, 0.3f},
    {"scrollbar.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"scrollbar.cursor.on", 0.8f, 0.8f, 0.8f, 1.0f},
    {"scrollbar.cursor.off", 0.4f, 0.4f, 0.4f, 1.0f},
    {"stepper.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"stepper.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"stepper.button.background.on", 0.8f, 0.8f, 0.8f, 1.0f},
    {"stepper.button.text.on", 0.1f, 0.1f, 0.1f, 1.0f},
    {"panelList.background", 0.3f, 0.3f, 0.3f, 0.75f},
    {"panelList.header.background", 0.33f, 0.33f, 0.33f, 0.85f},
    {"panelList.header.hover", 0.33f, 0.33f, 0.33f, 0.95f},
    {"panelList.header.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"panelList.header.icon", 1.0f, 1.0f, 1.0f, 0.6f},
    {"tabPanel.content.background", 0.4f, 0.4f, 0.4f, 1.0f},
    {"tabPanel.header.background.off", 0.1f, 0.1f, 0.1f, 1.0f},
    {"tabPanel.header.background.on", 0.4f, 0.4f, 0.4f, 1.0f},
    {"tabPanel.header.text.off", 0.8f, 0.8f, 0.8f, 1.0f},
    {"tabPanel.header.text.on", 1.0f, 1.0f, 1.0f, 1.0f},
    {"popup.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"popup.text", 1.0f, 1.0f, 1.0f, 1.0f},
    {"menu.background", 0.1f, 0.1f, 0.1f, 0.97f},
    {"menu.item.background.on", 0.25f, 0.25f, 0.25f, 0.75f},
    {"menu.item.text.off", 1.0f, 1.0f, 1.0f, 1.0f},
    {"menu.item.text.on", 1.0f, 1.0f, 1.0f, 1.0f},
    {"menu.item.text.disabled", 1.0f, 1.0f, 1.0f, 0.5f},
    {"menu.item.separator", 0.75f, 0.75f, 0.75f, 0.15f},
    {"multiSlider.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"multiSlider.value", 1.0f, 1.0f, 1.0f, 1.0f},
    {"rotary.background", 0.1f, 0.1f, 0.1f, 1.0f},
    {"rotary.foreground", 1.0f, 1.0f, 1.0f, 1.0f},
};

} // namespace

GUIStyle::GUIStyle() {
    for (const StyleEntry& entry : kDefaults)
        mColors.emplace(entry.key, ColorRGBA(entry.r, entry.g, entry.b, entry.a));
}

// The instance is built on first use, so static objects in other source files can ask for colours
// during their own construction.
GUIStyle& GUIStyle::Get() {
    static GUIStyle style;
    return style;
}

// One try_emplace both searches and inserts. A misspelt key therefore raises no error but yields
// an invisible colour and raises GetSize by one. The reference stays valid when later keys make
// the map grow, and writing through it changes what later callers read.
ColorRGBA& GUIStyle::GetColor(const std::string& key) {
    return mColors.try_emplace(key, ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f)).first->second;
}

} // namespace v
