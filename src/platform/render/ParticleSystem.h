#pragma once
// A small effect emitter: camera-facing sprites thrown out from the object for a while (muzzle
// flashes, hit sparks, explosions). Particles live in world space and follow game time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/geometry/SpriteRef.h"

namespace tb {

struct Bitmap;

class ParticleSystem : public Component {
  public:
    struct Particle {
        vec3 position;
        vec3 velocity;
        float age;
        float lifetime;
    };

    float duration = 1;        // seconds of emission per play
    bool looping = false;      // restart emission when the duration ends
    bool playOnAwake = false;  // play at creation
    int burstCount = 10;       // particles emitted at once when play starts
    float emissionRate = 0;    // further particles per second while emitting
    int maxParticles = 100;
    float startLifetime = 0.5f;  // seconds
    float startSpeed = 3;        // world units per second
    float startSize = 0.1f;      // world units
    float spreadAngle = 25;      // half-angle of the emission cone around forward, degrees (180: all around)
    float gravityModifier = 0;   // times 9.81 downwards
    Color startColor{1, 0.85f, 0.4f, 1};
    Color endColor{1, 0.3f, 0.1f, 0};  // colour at the end of a particle's life
    int randomSeed = 1;                // particles never draw from the game's random numbers
    // A PNG under data/ whose alpha shapes each particle, tinted by its colour; none draws squares.
    SpriteRef sprite;
    bool additive = false;  // light added to what is behind (sparks, flashes); otherwise blended over
    float endSize = 1;      // size at the end of a particle's life, times startSize
    float stretch = 0;      // extra length along the motion, seconds of travel (spark streaks)

    void play();
    // Stops emitting; live particles finish their lives.
    void stop();
    void clear();
    // True from play() until stop(), or until a non-looping play has emitted and every particle died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    void emit(int count);

    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    Color colorAt(const Particle& p) const;
    float sizeAt(const Particle& p) const;  // world units across
    const Bitmap* spriteImage() const { return sprite.bitmap; }

    // Advances emission and particles by dt seconds of game time (the render system, every frame).
    void simulate(float dt);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

  private:
    float random01();
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float elapsed_ = 0;
    float emitDebt_ = 0;
    uint32_t rng_ = 0;
};

}  // namespace tb
