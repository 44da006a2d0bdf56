#pragma once
// The player from the real template, with its weapon hands, inventory and the shipped item and
// save records, on a floor, run through the engine at a fixed 1/60 s frame time with real physics
// and animators. Tests may change the shared records before the first frame: the inventory
// builds its hands when the scene starts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/PlayerInputs.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/DataLibrary.h"
#include "platform/render/Material.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchInput.h"
#include "player/PlayerController.h"
#include "player/PlayerFixture.h"
#include "records/DeprecatedSaveSystem.h"
#include "records/Item.h"
#include "records/UpdatedSaveSystem.h"
#include "weapons/PlayerInventory.h"
#include "weapons/WeaponHand.h"

namespace tbtest {

class WeaponFixture : public PlayerFixture {
  protected:
    tb::PlayerInventory* inventory = nullptr;

    template <class T>
    T& record(const std::string& key) {
        auto r = tb::dataLibrary(engine).record<T>(engine, key);
        if (!r) throw std::runtime_error("no record " + key);
        return *r;
    }
    // "blade", "knives", "gun", "rapid_gun"
    tb::Item& item(const std::string& name) { return record<tb::Item>("records/items/" + name + ".json"); }
    tb::UpdatedSaveSystem& updated() { return record<tb::UpdatedSaveSystem>("records/saves/updated.json"); }
    tb::DeprecatedSaveSystem& deprecated() {
        return record<tb::DeprecatedSaveSystem>("records/saves/deprecated.json");
    }
    tb::StoreItem entry(const std::string& name, int stored = 0) {
        tb::StoreItem e;
        e.item = tb::dataLibrary(engine).record<tb::Item>(engine, "records/items/" + name + ".json");
        e.stackableAmount = stored;
        e.bought = true;
        return e;
    }
    // The owned list the inventory builds from: weapon names with their stored uses.
    void own(const std::vector<std::pair<std::string, int>>& owned) {
        updated().boughtitems.clear();
        for (auto& [name, stored] : owned) updated().boughtitems.push_back(entry(name, stored));
    }

    // The player on a floor whose top is at y = 0, looking along +z, plus further scene objects
    // (a JSON list) and overrides of the player template by child path.
    void load(const std::string& objects = "[]", const std::string& overrides = "{}") {
        tb::json list = tb::json::parse(objects);
        list.push_back(tb::json::parse(kFloor));
        tb::json p = {{"template", "templates/player.json"}, {"name", "Player"}, {"position", {0, 1.05, 0}}};
        p["overrides"] = tb::json::parse(overrides);
        list.push_back(p);
        engine.replaceScene([&] {
            for (auto& o : list) tb::instantiateJson(engine, o, "weapon test level");
        });
        player = engine.findByPath("Player")->getComponent<tb::PlayerController>();
        inventory = engine.findByPath("Player")->getComponent<tb::PlayerInventory>();
        ASSERT_NE(inventory, nullptr);
    }

    // The owned list, the level, and its first frame: the hands are built and the first is open.
    void start(const std::vector<std::pair<std::string, int>>& owned, const std::string& objects = "[]",
               const std::string& overrides = "{}") {
        own(owned);
        load(objects, overrides);
        frames(1);
    }

    // Frames until `done` holds, at most `limit`; the number of frames run.
    template <class F>
    int framesUntil(F done, int limit = 2000) {
        int n = 0;
        while (!done() && n < limit) {
            engine.frame(kDt);
            ++n;
        }
        return n;
    }

    tb::WeaponHand& hand(const std::string& name) {
        return *engine.findByPath("Player/Camera/Hands/" + name)->getComponent<tb::WeaponHand>();
    }
    tb::WeaponHand* open() const { return inventory->currenthand.get(); }
    std::vector<tb::WeaponHand*> usable() const {
        std::vector<tb::WeaponHand*> out;
        for (auto& h : inventory->weaponHands) out.push_back(h.get());
        return out;
    }
    tb::Text& counter() const { return *inventory->weaponAmountText.get(); }
    bool counterShown() const { return counter().gameObject().activeInHierarchy(); }

    // The interface, through the real touch controls.
    void holdFire() { engine.system<tb::TouchInput>().down(7, centreOf("FireButton")); }
    void releaseFire() { engine.system<tb::TouchInput>().up(7, centreOf("FireButton")); }
    // A click on NEXT: a right switch in the next frame.
    void tapNext() {
        tap("NextWeaponButton", 8);
        frames(1);
    }
    // A leftward drag on the swipe area: a left switch in the frame of the move.
    void swipeLeft() {
        auto& touches = engine.system<tb::TouchInput>();
        tb::vec2 p = centreOf("SwipeArea");
        touches.down(6, p);
        frames(1);
        touches.move(6, p + tb::vec2(-40, 2));
        frames(1);
        touches.up(6, p + tb::vec2(-40, 2));
        frames(1);
    }

    tb::Color glow(const tb::Item& gun) const {
        return gun.glowMat->getColor(tb::Material::propertyId("_BaseColor"));
    }
    int animInt(tb::WeaponHand& h, const char* name) {
        return h.ani->getInteger(tb::Animator::stringToHash(name));
    }
};

}  // namespace tbtest
