#pragma once
// The short story of a bot's run: kills, coins, hits taken and the end, each at its game time,
// found by comparing one frame's snapshot with the one before.
#include <string>
#include <vector>

#include "bot/WorldSnapshot.h"

namespace tb {

class BotTimeline {
  public:
    struct Entry {
        double time;       // game seconds
        std::string text;  // "killed Gunner (1/2)"
    };

    // Notes what changed from the previous snapshot to `now`.
    void note(const WorldSnapshot& now);
    void add(double time, std::string text) { entries_.push_back({time, std::move(text)}); }

    const std::vector<Entry>& entries() const { return entries_; }
    int hitsTaken() const { return hits_; }
    int damageTaken() const { return damage_; }
    // "t=12.3s killed Gunner (1/2)"
    static std::string line(const Entry& e);

  private:
    bool started_ = false;
    int health_ = 0, coins_ = 0, hits_ = 0, damage_ = 0;
    std::vector<bool> present_;
    std::vector<Entry> entries_;
};

}  // namespace tb
