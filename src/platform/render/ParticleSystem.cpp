/*
 * Emits, ages and moves particles, and works out the colour and size to draw them with. simulate
 * drives it: it emits first, then ages and moves what is there, so new particles advance in the
 * step that made them. Emission of a non-looping play ends with the duration, while playing lasts
 * until the last particle has died. After stop both flags are off, yet simulate still carries live
 * particles to their end.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderSystem.h"

namespace tb {

float ParticleSystem::random01() {
    // Zero marks a generator not yet seeded, and xorshift could never leave zero; the | 1u keeps
    // the state non-zero even for randomSeed 0. Once seeded, later changes to randomSeed have no
    // effect.
    if (rng_ == 0) rng_ = uint32_t(randomSeed) * 2654435761u | 1u;
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::play() {
    if (!playing_) particles_.reserve(size_t(std::max(0, maxParticles)));
    // A call while still emitting changes nothing; once emission has ended, it restarts and keeps
    // the live particles.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    emit(burstCount);
}

void ParticleSystem::stop() { playing_ = emitting_ = false; }

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int count) {
    vec3 origin = transform().position();
    quat rot = transform().rotation();
    float spread = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        // Uniform direction within the cone about local +z.
        float cosMin = std::cos(spread);
        // Equal steps of z cover equal areas of the sphere, so a uniform z spreads directions
        // evenly. At 25 degrees z runs from about 0.906 to 1, at 180 from -1 to 1.
        float z = cosMin + (1 - cosMin) * random01();
        float phi = random01() * 6.2831853f;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        vec3 dir = rot * vec3(r * std::cos(phi), r * std::sin(phi), z);
        // Lifetimes vary from 0.75 to 1.25 times startLifetime, so 0.5 gives 0.375 to 0.625 s and
        // a burst does not vanish all at once.
        particles_.push_back({origin, dir * startSpeed, 0, startLifetime * (0.75f + 0.5f * random01())});
    }
}

Color ParticleSystem::colorAt(const Particle& p) const {
    return Color::lerp(startColor, endColor, p.lifetime > 0 ? p.age / p.lifetime : 1);
}

float ParticleSystem::sizeAt(const Particle& p) const {
    const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1;
    // With startSize 0.1 and endSize 3, half way through life this is 0.1 * (1 + 2 * 0.5) = 0.2.
    return startSize * (1 + (endSize - 1) * t);
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    if (emitting_) {
        elapsed_ += dt;
        if (emissionRate > 0) {
            // Carries the fraction of a particle over to the next step: a rate of 30 at dt 1/60
            // adds 0.5 each time, so one particle leaves every second step instead of none.
            emitDebt_ += emissionRate * dt;
            int n = int(emitDebt_);
            emitDebt_ -= float(n);
            emit(n);
        }
        if (elapsed_ >= duration) {
            if (looping) {
                elapsed_ = 0;
                emit(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    vec3 g(0, -9.81f * gravityModifier, 0);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, and i stays put so that it is processed in this
            // step too. The order of particles is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::onCreate() {
    if (playOnAwake) play();
}
void ParticleSystem::onEnable() { engine().system<RenderSystem>().add(this); }
void ParticleSystem::onDisable() { engine().system<RenderSystem>().remove(this); }

TB_REGISTER(ParticleSystem) {
    t.field("duration", &ParticleSystem::duration);
    t.field("looping", &ParticleSystem::looping);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("burstCount", &ParticleSystem::burstCount);
    t.field("emissionRate", &ParticleSystem::emissionRate);
    t.field("maxParticles", &ParticleSystem::maxParticles);
    t.field("startLifetime", &ParticleSystem::startLifetime);
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("spreadAngle", &ParticleSystem::spreadAngle);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("startColor", &ParticleSystem::startColor);
    t.field("endColor", &ParticleSystem::endColor);
    t.field("randomSeed", &ParticleSystem::randomSeed);
    t.field("sprite", &ParticleSystem::sprite);
    t.field("additive", &ParticleSystem::additive);
    t.field("endSize", &ParticleSystem::endSize).validated([](const float& v) {
        return v >= 0 && v <= 20 ? std::string() : "must be from 0 to 20 (times startSize)";
    });
    t.field("stretch", &ParticleSystem::stretch).validated([](const float& v) {
        return v >= 0 && v <= 1 ? std::string() : "must be from 0 to 1 s";
    });
    t.property<bool>(
        "isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); },
        [](ParticleSystem& p, bool on) { on ? p.play() : p.stop(); });
    t.method("Play", &ParticleSystem::play);
    t.method("Stop", &ParticleSystem::stop);
    t.method("Clear", &ParticleSystem::clear);
    t.method("Emit", &ParticleSystem::emit);
    t.property<bool>(
        "enabled", [](const ParticleSystem& c) { return c.enabled(); },
        [](ParticleSystem& c, bool e) { c.setEnabled(e); });
}

}  // namespace tb
