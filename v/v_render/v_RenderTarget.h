#pragma once

// An offscreen drawing surface: up to 16 colour textures and one depth texture, with one enabled
// flag per colour slot. It owns neither its textures nor any GPU object; a back end makes its
// framebuffers on first use and drops them when the target dies.

#include <bitset>
#include <cstdint>
#include <utility>

namespace v {

class Texture2D;

class RenderTarget {
public:
    static constexpr int kColorSlots = 16;

    RenderTarget();
    ~RenderTarget();

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// Slots are 0..15; others are ignored (getters answer null and false).
    void SetColorTexture(int slot, Texture2D* texture, bool enabled);
    void SetColorTextureEnabled(int slot, bool enabled);
    void SetAllColorTexturesEnabled(bool enabled);
    void SetDepthTexture(Texture2D* texture) { mDepthTexture = texture; }

    Texture2D* GetColorTexture(int slot) const;
    Texture2D* GetDepthTexture() const { return mDepthTexture; }
    bool IsColorTextureEnabled(int slot) const;
    /// True when any slot holds a texture, enabled or not.
    bool HasColorTextures() const;
    bool HasDepthTexture() const { return mDepthTexture != nullptr; }

    /// The smallest width and height over all colour textures (enabled or not) and the depth
    /// texture; (0, 0) when there is none. A texture whose resource died counts as 0 x 0.
    std::pair<std::int32_t, std::int32_t> GetSize() const;

private:
    static bool ValidSlot(int slot) { return slot >= 0 && slot < kColorSlots; }

    Texture2D* mDepthTexture = nullptr;
    Texture2D* mColorTextures[kColorSlots] = {};
    std::bitset<kColorSlots> mColorEnabled;
};

} // namespace v
