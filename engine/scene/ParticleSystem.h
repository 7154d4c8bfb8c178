#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/ParticleFile.h"
#include "engine/assets/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

// A live particle. Positions are in the emitter's node space relative to the emitter origin.
struct Particle {
    Vec2 pos;
    Vec2 startPos;  // the emitter's position in its parent when the particle was born
    Color4F color;
    Color4F deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
    // Gravity mode.
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    // Radius mode.
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
};

// Particle emitter simulated once per frame (it schedules its update). The emitter mode (gravity or radius)
// is fixed when the system is created; setters that belong to the other mode are ignored. Random values
// come from a seedable generator, so runs are repeatable.
class ParticleSystem : public Node {
  public:
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1;

    ParticleSystem();
    ~ParticleSystem() override;
    bool initWithConfig(const ParticleConfig& config);
    const char* getTypeName() const override { return "ParticleSystem"; }
    bool isDrawable() const override { return !m_particles.empty(); }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;
    void onEnter() override;
    void update(float dt) override;

    // Emission.
    void resetSystem();
    void stopSystem();
    bool isActive() const { return m_active; }
    bool isFull() const { return int(m_particles.size()) >= m_config.totalParticles; }
    void setAutoRemoveOnFinish(bool on) { m_autoRemoveOnFinish = on; }
    bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    float getElapsed() const { return m_elapsed; }
    void setRandomSeed(uint32_t seed) { m_rng.seed(seed); }

    ParticleEmitterMode getEmitterMode() const { return m_config.mode; }
    const ParticleConfig& getConfig() const { return m_config; }
    const std::vector<Particle>& getParticles() const { return m_particles; }
    size_t getParticleCount() const { return m_particles.size(); }
    void setPositionType(PositionType t) { m_positionType = t; }
    PositionType getPositionType() const { return m_positionType; }
    // Where the renderer draws a particle, in node space (free particles stay where they were emitted).
    Vec2 getParticleDrawPosition(const Particle& p) const;

    void setTexture(Texture2D* texture) { m_texture = texture; }
    Texture2D* getTexture() const { return m_texture.get(); }

    // Common setters.
    void setEmissionRate(float rate) { m_config.emissionRate = rate; }
    float getEmissionRate() const { return m_config.emissionRate; }
    void setDuration(float d) { m_config.duration = d; }
    float getDuration() const { return m_config.duration; }
    // Drops live particles beyond the new maximum.
    void setTotalParticles(int n);
    int getTotalParticles() const { return m_config.totalParticles; }
    void setLife(float v) { m_config.life = v; }
    float getLife() const { return m_config.life; }
    void setLifeVar(float v) { m_config.lifeVar = v; }
    float getLifeVar() const { return m_config.lifeVar; }
    void setStartSize(float v) { m_config.startSize = v; }
    float getStartSize() const { return m_config.startSize; }
    void setStartSizeVar(float v) { m_config.startSizeVar = v; }
    float getStartSizeVar() const { return m_config.startSizeVar; }
    void setEndSize(float v) { m_config.endSize = v; }
    float getEndSize() const { return m_config.endSize; }
    void setEndSizeVar(float v) { m_config.endSizeVar = v; }
    float getEndSizeVar() const { return m_config.endSizeVar; }
    void setStartSpin(float v) { m_config.startSpin = v; }
    float getStartSpin() const { return m_config.startSpin; }
    void setStartSpinVar(float v) { m_config.startSpinVar = v; }
    float getStartSpinVar() const { return m_config.startSpinVar; }
    void setEndSpin(float v) { m_config.endSpin = v; }
    float getEndSpin() const { return m_config.endSpin; }
    void setEndSpinVar(float v) { m_config.endSpinVar = v; }
    float getEndSpinVar() const { return m_config.endSpinVar; }
    void setAngle(float v) { m_config.angle = v; }
    float getAngle() const { return m_config.angle; }
    void setAngleVar(float v) { m_config.angleVar = v; }
    float getAngleVar() const { return m_config.angleVar; }
    void setStartColor(const Color4F& c) { m_config.startColor = c; }
    const Color4F& getStartColor() const { return m_config.startColor; }
    void setStartColorVar(const Color4F& c) { m_config.startColorVar = c; }
    const Color4F& getStartColorVar() const { return m_config.startColorVar; }
    void setEndColor(const Color4F& c) { m_config.endColor = c; }
    const Color4F& getEndColor() const { return m_config.endColor; }
    void setEndColorVar(const Color4F& c) { m_config.endColorVar = c; }
    const Color4F& getEndColorVar() const { return m_config.endColorVar; }
    void setSourcePosition(const Vec2& p) { m_config.sourcePosition = p; }
    const Vec2& getSourcePosition() const { return m_config.sourcePosition; }
    void setPosVar(const Vec2& v) { m_config.posVar = v; }
    const Vec2& getPosVar() const { return m_config.posVar; }

    // Gravity mode only (ignored in radius mode).
    void setGravity(const Vec2& g);
    const Vec2& getGravity() const { return m_config.gravity; }
    void setSpeed(float v);
    float getSpeed() const { return m_config.speed; }
    void setSpeedVar(float v);
    float getSpeedVar() const { return m_config.speedVar; }
    void setTangentialAccel(float v);
    float getTangentialAccel() const { return m_config.tangentialAccel; }
    void setTangentialAccelVar(float v);
    float getTangentialAccelVar() const { return m_config.tangentialAccelVar; }
    void setRadialAccel(float v);
    float getRadialAccel() const { return m_config.radialAccel; }
    void setRadialAccelVar(float v);
    float getRadialAccelVar() const { return m_config.radialAccelVar; }
    // Radius mode only (ignored in gravity mode).
    void setStartRadius(float v);
    float getStartRadius() const { return m_config.startRadius; }
    void setStartRadiusVar(float v);
    float getStartRadiusVar() const { return m_config.startRadiusVar; }
    void setEndRadius(float v);
    float getEndRadius() const { return m_config.endRadius; }
    void setEndRadiusVar(float v);
    float getEndRadiusVar() const { return m_config.endRadiusVar; }
    void setRotatePerSecond(float v);
    float getRotatePerSecond() const { return m_config.rotatePerSecond; }
    void setRotatePerSecondVar(float v);
    float getRotatePerSecondVar() const { return m_config.rotatePerSecondVar; }

  protected:
    float random11();  // uniform in [-1, 1]
    void addParticle();
    void initParticle(Particle& p);

    ParticleConfig m_config;
    std::vector<Particle> m_particles;
    RefPtr<Texture2D> m_texture;
    PositionType m_positionType = PositionType::FREE;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
    float m_elapsed = 0;
    double m_emitCounter = 0;
    std::mt19937 m_rng;
};

// The quad-drawing particle system: empty, from a particle file, or from a preset.
class ParticleSystemQuad : public ParticleSystem {
  public:
    // Empty: gravity mode, 150 particles at most, emission rate 0 (emits nothing until given one), for ever.
    static ParticleSystemQuad* create();
    // From a particle file; an empty system (logged) when the file cannot be loaded.
    static ParticleSystemQuad* create(const std::string& particleFile);
    static ParticleSystemQuad* createWithTotalParticles(int total);
    static ParticleSystemQuad* createWithConfig(const ParticleConfig& config);
    static ParticleSystemQuad* createWithPreset(ParticlePreset preset);
    const char* getTypeName() const override { return "ParticleSystemQuad"; }
    // The file it was loaded from ("" otherwise).
    const std::string& getFile() const { return m_file; }
    // The preset it was created from; false when it was not created from one.
    bool getPreset(ParticlePreset& out) const {
        if (m_hasPreset) out = m_preset;
        return m_hasPreset;
    }

  private:
    std::string m_file;
    bool m_hasPreset = false;
    ParticlePreset m_preset{};
};

}  // namespace engine
