#pragma once
// The bot's eyes. Every frame it reads the world into a snapshot and keeps the last ones, so the
// bot's decisions can use what it saw a reaction time ago, as a person's do: nothing it answers
// can be newer than that. It only reads: it takes the engine as const.
#include <vector>

#include "bot/WorldSnapshot.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tb {

class Engine;
class EnemyAI;
class GameManager;
class GameObject;
class PlayerController;

class BotPerception {
  public:
    // Keeps snapshots for `reactionTime` seconds of frames `frameTime` long.
    BotPerception(float reactionTime, float frameTime);

    // Takes the level's enemies (active or not) once the level has loaded.
    void start(const Engine& world);
    // Reads the world as it is now, after a frame.
    void observe(const Engine& world);

    // The newest snapshot; the bot's own pose and thumb are felt at once.
    const WorldSnapshot* now() const;
    // The newest snapshot that is at least the reaction time old; nothing until one is.
    const WorldSnapshot* delayed() const;
    int delayFrames() const { return delayFrames_; }
    // Where the level's hook targets (not enemies) stand; they do not move.
    const std::vector<vec3>& hookPoints() const { return hookPoints_; }
    // What blocks sight: everything but the player's own body, the interface and fallen bodies.
    static LayerMask sightLayers();
    LayerMask hookLayers() const { return hookLayers_; }      // what the hook's search can catch
    float bodyHalfHeight() const { return bodyHalfHeight_; }  // metres from the feet to the body's centre

  private:
    void read(const Engine& world, WorldSnapshot& into) const;

    int delayFrames_;
    std::vector<WorldSnapshot> ring_;  // preallocated, oldest overwritten
    int64_t taken_ = 0;                // snapshots taken so far
    std::vector<Ref<EnemyAI>> enemies_;
    // What each frame reads, kept between frames instead of searched for by tag every frame.
    mutable Ref<PlayerController> player_;
    mutable Ref<GameObject> camera_;
    mutable Ref<GameManager> gameManager_;
    std::vector<std::string> names_;
    std::vector<vec3> hookPoints_;
    LayerMask hookLayers_{};
    float bodyHalfHeight_ = 1;
};

}  // namespace tb
