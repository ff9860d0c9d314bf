/*
 * Records which textures an offscreen target draws into and which colour slots are switched on.
 * Textures and enabled flags are stored independently, and no method here creates a platform
 * object. The only contact with the device is in the destructor, which has it drop what it made
 * for this target.
 */
#include "v_render/v_RenderTarget.h"

#include "v_render/v_RenderDevice.h"
#include "v_render/v_Texture.h"

#include <algorithm>
#include <limits>

namespace v {

RenderTarget::RenderTarget() = default;

RenderTarget::~RenderTarget() {
    // Passing false keeps a dying target from creating a device merely to be released from it.
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseRenderTarget(this);
    }
}

void RenderTarget::SetColorTexture(int slot, Texture2D* texture, bool enabled) {
    if (!ValidSlot(slot)) {
        return;
    }
    mColorTextures[slot] = texture;
    // The flag is stored even when texture is null, so an empty slot can be enabled.
    mColorEnabled.set(static_cast<size_t>(slot), enabled);
}

void RenderTarget::SetColorTextureEnabled(int slot, bool enabled) {
    if (ValidSlot(slot)) {
        mColorEnabled.set(static_cast<size_t>(slot), enabled);
    }
}

void RenderTarget::SetAllColorTexturesEnabled(bool enabled) {
    if (enabled) {
        // Sets all 16 flags, those of empty slots included.
        mColorEnabled.set();
    } else {
        mColorEnabled.reset();
    }
}

Texture2D* RenderTarget::GetColorTexture(int slot) const {
    return ValidSlot(slot) ? mColorTextures[slot] : nullptr;
}

bool RenderTarget::IsColorTextureEnabled(int slot) const {
    return ValidSlot(slot) && mColorEnabled.test(static_cast<size_t>(slot));
}

bool RenderTarget::HasColorTextures() const {
    return std::any_of(std::begin(mColorTextures), std::end(mColorTextures),
                       [](const Texture2D* texture) { return texture != nullptr; });
}

std::pair<std::int32_t, std::int32_t> RenderTarget::GetSize() const {
    std::int32_t width = std::numeric_limits<std::int32_t>::max();
    std::int32_t height = std::numeric_limits<std::int32_t>::max();
    bool seen = false;
    auto take = [&](const Texture2D* texture) {
        // Width and height shrink separately: 1024 x 512 together with 800 x 600 gives 800 x 512,
        // a size that neither texture has.
        width = std::min(width, texture->GetWidth());
        height = std::min(height, texture->GetHeight());
        seen = true;
    };
    for (const Texture2D* texture : mColorTextures) {
        if (texture != nullptr) {
            take(texture);
        }
    }
    if (mDepthTexture != nullptr) {
        take(mDepthTexture);
    }
    return seen ? std::make_pair(width, height) : std::make_pair(0, 0);
}

} // namespace v
