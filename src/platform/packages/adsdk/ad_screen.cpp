/*
 * Fills and empties the single ad slot. Close moves the action into a local first, so a nested
 * Open can store a new one while it runs.
 */
#include "platform/packages/adsdk/ad_screen.h"

#include <utility>

namespace adsdk {

bool AdScreen::Open(FullScreenAd ad, CloseAction onClose) {
    if (shown_) return false;
    shown_ = std::move(ad);
    onClose_ = std::move(onClose);
    return true;
}

bool AdScreen::Close(bool finished) {
    if (!shown_) return false;
    CloseAction action = std::move(onClose_);
    onClose_ = nullptr;
    shown_.reset();
    if (action) action(finished);
    return true;
}

}  // namespace adsdk
