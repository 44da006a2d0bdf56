#pragma once
// The player with its weapons on a floor, a melee enemy from the real template standing still,
// and further scene objects, through the real engine.
#include <string>
#include <utility>
#include <vector>

#include "enemies/BodyPart.h"
#include "enemies/EnemyAI.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "records/EnemyConfig.h"
#include "weapons/WeaponFixture.h"

namespace tbtest {

class CombatFixture : public WeaponFixture {
  protected:
    tb::EnemyAI* enemy = nullptr;

    // The enemy stands at `enemyAt` facing +z and notices nobody, so it neither walks nor swings.
    void startWithEnemy(tb::vec3 enemyAt, const std::string& objects = "[]",
                        const std::vector<std::pair<std::string, int>>& owned = {{"blade", 0},
                                                                                 {"knives", 3}}) {
        record<tb::EnemyConfig>("records/enemies/melee.json").findrange = 0;
        tb::json list = tb::json::parse(objects);
        list.push_back(
            {{"name", "Navigation"},
             {"components", {{{"type", "NavMeshSettings"}, {"agentRadius", 0.4}, {"cellSize", 0.3}}}}});
        list.push_back({{"template", "templates/enemy_melee.json"},
                        {"name", "Enemy"},
                        {"position", {enemyAt.x, enemyAt.y, enemyAt.z}}});
        start(owned, list.dump());
        enemy = engine.findByPath("Enemy")->getComponent<tb::EnemyAI>();
        ASSERT_NE(enemy, nullptr);
    }

    tb::GameObject& part(const std::string& name) { return *engine.findByPath("Enemy/" + name); }
    tb::Collider& zone(const std::string& name) { return *part(name).getComponent<tb::Collider>(); }
    tb::GameObject* live(const std::string& name) const {
        for (auto& o : engine.objects())
            if (!o->destroyed() && o->name == name) return o.get();
        return nullptr;
    }
    // Voices of `source` sounding `clip`.
    static int sounding(const tb::AudioSource& source, const tb::AudioClip* clip) {
        int n = 0;
        for (auto& v : source.voices()) n += clip && v.clip == clip;
        return n;
    }
};

}  // namespace tbtest
