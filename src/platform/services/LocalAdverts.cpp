#include "platform/services/LocalAdverts.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tb {

namespace {

// Above every canvas of the game, so the placeholder covers and takes every touch.
constexpr int kOverlaySortingOrder = 32000;

struct AdvertState {
    std::unique_ptr<AdvertService> service;
};

// Takes the placeholder down once its real-time span has passed (a pause does not hold it up).
class AdvertCloser : public Component {
  public:
    double closeAt = 0;  // engine unscaled time, seconds
    void onFrame() override {
        if (engine().time.unscaledTime >= closeAt) engine().destroy(&gameObject());
    }
};

GameObject* child(Engine& engine, GameObject* parent, const char* name) {
    GameObject* go = engine.createObject(name, parent);
    go->setLayer(parent->layer());
    go->addComponent<RectTransform>()->stretch();
    return go;
}

}  // namespace

AdvertService& adverts(Engine& engine) {
    auto& state = engine.extension<AdvertState>();
    if (!state.service) state.service = std::make_unique<LocalAdverts>(engine);
    return *state.service;
}

void setAdverts(Engine& engine, std::unique_ptr<AdvertService> service) {
    engine.extension<AdvertState>().service = std::move(service);
}

void LocalAdverts::initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    testMode_ = testMode;
    // Test mode needs no account; a live service needs the game's identifier.
    initialized_ = testMode || !gameId.empty();
}

bool LocalAdverts::isReady(const std::string& placementId) const {
    return initialized_ && testMode_ && !placementId.empty() && !overlay_;
}

void LocalAdverts::show(const std::string& placementId) {
    if (!isReady(placementId)) return;
    GameObject* root = engine_.createObject(kOverlayName);
    root->setLayer(5);  // the interface layer
    root->keepAcrossLoads();
    root->addComponent<Canvas>()->sortingOrder = kOverlaySortingOrder;
    root->addComponent<AdvertCloser>()->closeAt = engine_.time.unscaledTime + kShowSeconds;

    auto* panel = child(engine_, root, "Panel")->addComponent<Image>();
    panel->color = {0.04f, 0.05f, 0.07f, 0.94f};  // raycastTarget stays on: the game below gets no touches

    GameObject* titleObj = child(engine_, root, "Title");
    auto* titleRect = titleObj->getComponent<RectTransform>();
    titleRect->anchorMin = {0, 0.45f};
    titleRect->anchorMax = {1, 0.6f};
    auto* title = titleObj->addComponent<Text>();
    title->text = "Rewarded ad (test)";
    title->fontSize = 56;
    title->alignment = TextAnchor::MiddleCenter;
    title->raycastTarget = false;

    GameObject* noteObj = child(engine_, root, "Note");
    auto* noteRect = noteObj->getComponent<RectTransform>();
    noteRect->anchorMin = {0, 0.35f};
    noteRect->anchorMax = {1, 0.43f};
    auto* note = noteObj->addComponent<Text>();
    note->text = "placement " + placementId + " - closes by itself";
    note->fontSize = 24;
    note->alignment = TextAnchor::MiddleCenter;
    note->color = {1, 1, 1, 0.6f};
    note->raycastTarget = false;

    overlay_ = root;
}

}  // namespace tb
