/*
 * Keeps the last values seen and writes an entry when a new snapshot differs from them. The first
 * snapshot with a player only sets the starting values.
 */
#include "bot/BotTimeline.h"

#include <cstdio>

namespace tb {

void BotTimeline::note(const WorldSnapshot& s) {
    // Without a player the stored values stay as they were.
    if (!s.hasPlayer) return;
    if (!started_) {
        started_ = true;
        health_ = s.health;
        coins_ = s.coins;
        present_.clear();
        for (const SeenEnemy& e : s.enemies) present_.push_back(e.present);
        return;
    }
    // Enemies are matched by their place in the list, which works because dead ones stay in it.
    for (size_t i = 0; i < s.enemies.size() && i < present_.size(); ++i) {
        if (present_[i] && !s.enemies[i].present)
            add(s.time, "killed " + s.enemies[i].name + " (" + std::to_string(s.kills) + "/" +
                            std::to_string(s.enemyCount) + ")");
        present_[i] = s.enemies[i].present;
    }
    if (s.coins != coins_) {
        add(s.time, "coins " + std::string(s.coins > coins_ ? "+" : "") + std::to_string(s.coins - coins_) +
                        " (" + std::to_string(s.coins) + ")");
        coins_ = s.coins;
    }
    // Several hits within one frame count as one. Healing adds no entry but moves the value that
    // the next loss is measured from.
    if (s.health < health_) {
        ++hits_;
        damage_ += health_ - s.health;
        add(s.time, "hit -" + std::to_string(health_ - s.health) + " health " + std::to_string(s.health));
    }
    health_ = s.health;
}

std::string BotTimeline::line(const Entry& e) {
    char t[32];
    std::snprintf(t, sizeof t, "t=%.1fs ", e.time);
    return t + e.text;
}

}  // namespace tb
