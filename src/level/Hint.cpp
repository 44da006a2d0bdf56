#include "level/Hint.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/io/Preferences.h"
#include "platform/io/Storage.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Text.h"
#include "records/SettingsPreset.h"
#include "settings/SettingsManager.h"

namespace tb {

namespace {
// With no settings manager in the engine the default holds: hints on.
bool hintsOn(Engine& engine) {
    SettingsManager* settings = SettingsManager::instance(engine).get();
    return !settings || !settings->settingsPreset || settings->settingsPreset->hints;
}
}  // namespace

bool Hint::seen() const { return preferences(engine()).getInt(storeKey()) != 0; }

void Hint::onSceneStart() {
    if (GameObject* p = pointer.get()) p->setActive(false);
}

bool Hint::Show() {
    Text* display = hintText.get();
    // Without an id there is nothing to remember it by: such a hint never shows.
    if (!display || hintId.empty() || seen() || !hintsOn(engine())) return false;
    // Stored before it shows: a failed write leaves it seen for this run all the same.
    preferences(engine()).setInt(storeKey(), 1);
    display->text = message;
    display->gameObject().setActive(true);
    if (GameObject* p = pointer.get()) p->setActive(true);
    showing_ = true;
    stopAllSequences();
    startSequence(hideAfter(duration));
    return true;
}

Sequence Hint::hideAfter(float seconds) {
    co_await WaitSeconds{seconds};
    hide();
}

void Hint::hide() {
    if (!showing_) return;
    showing_ = false;
    if (GameObject* p = pointer.get()) p->setActive(false);
    // A later hint may have taken the display over: leave it to that one.
    Text* display = hintText.get();
    if (display && display->text == message) display->gameObject().setActive(false);
}

void Hint::onDisable() { hide(); }

void Hint::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("Player")) Show();
}

TB_REGISTER(Hint) {
    t.field("hintId", &Hint::hintId);
    t.field("message", &Hint::message);
    t.field("hintText", &Hint::hintText).required();
    t.field("pointer", &Hint::pointer);
    t.field("duration", &Hint::duration).validated([](const float& v) {
        return std::string(v > 0 && v <= 60 ? "" : "must lie in 0..60 s (above 0)");
    });
    t.method("Show", &Hint::Show);
}

}  // namespace tb
