#pragma once

// The process-wide table of the toolkit's named default colours: a dark theme of near-black
// backgrounds, white text and light grey pressed states. Views copy their colours from it when
// they are made; widgets copy the colours of their parts by key.

#include "v_base/v_Color.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace v {

class GUIStyle {
public:
    /// The table, filled with every default entry on the first call (thread-safe).
    static GUIStyle& Get();
    /// The colour stored under the key. An unknown key is added as transparent black and that
    /// entry is returned from then on. Callers copy the colour at once.
    ColorRGBA& GetColor(const std::string& key);
    /// The number of entries, defaults and added keys.
    std::size_t GetSize() const { return mColors.size(); }

private:
    GUIStyle();
    GUIStyle(const GUIStyle&) = delete;
    GUIStyle& operator=(const GUIStyle&) = delete;

    std::unordered_map<std::string, ColorRGBA> mColors;
};

} // namespace v
