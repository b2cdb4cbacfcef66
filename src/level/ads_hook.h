// AdsHook: what the level and the menus ask of advertising. The ads manager
// (src/ads) lives above them, so it implements this interface and puts itself
// in the hook's slot while it is the one manager; callers find it through
// FindAdsHook, and without a manager their requests do nothing.
#pragma once

namespace eng {
class Engine;
}

namespace level {

class AdsHook {
public:
    // Shows a rewarded video (the menus' buttons); what it pays is the ads
    // manager's business.
    virtual void ShowLumoAddAndAdmobRewarded() = 0;
    // Removes the native ad (leaving or resuming play).
    virtual void HidenativeAdvance() = 0;

protected:
    ~AdsHook() = default;
};

// The hook installed for this engine, or null. A pointer read: fine every frame.
AdsHook* FindAdsHook(const eng::Engine& engine);
// The manager installs itself when it becomes the one instance and removes
// itself when it goes; removing a hook that is not installed changes nothing.
void InstallAdsHook(AdsHook& hook, const eng::Engine& engine);
void RemoveAdsHook(AdsHook& hook);

}  // namespace level
