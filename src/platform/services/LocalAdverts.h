#pragma once
// Adverts without a network. In test mode every placement is ready once initialised, and showing
// one puts a placeholder ("Rewarded ad (test)" on a dark panel) over the whole screen for a few
// seconds of real time, across scene loads. Outside test mode there is nothing to show.
#include <string>

#include "platform/core/Ref.h"
#include "platform/services/AdvertService.h"

namespace tb {

class GameObject;

class LocalAdverts : public AdvertService {
  public:
    static constexpr float kShowSeconds = 3;  // real seconds the placeholder stays up
    static constexpr const char* kOverlayName = "RewardedAd";

    explicit LocalAdverts(Engine& engine) : engine_(engine) {}

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    // Ready in test mode, for any named placement, while no advert is showing.
    bool isReady(const std::string& placementId) const override;
    void show(const std::string& placementId) override;

    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }
    // The placeholder while it is up.
    GameObject* showing() const { return overlay_.get(); }

  private:
    Engine& engine_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    Ref<GameObject> overlay_;
};

}  // namespace tb
