/*
 * Simulates a particle emitter on the CPU. A copied ParticleConfig drives everything: update emits
 * new particles at the configured rate, initParticle rolls their starting values and per-second
 * changes, and the same update then ages, moves and removes the live ones. Emission can stop while
 * particles live on, so a system is finished only when it is inactive and its list is empty. The
 * ParticleSystemQuad factories at the end differ only in where the config comes from.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TextureCache.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

// The seed is fixed, so systems that never call setRandomSeed all draw the same sequence.
ParticleSystem::ParticleSystem() : m_rng(5489u) {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}
ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithConfig(const ParticleConfig& config) {
    m_config = config;
    m_config.totalParticles = std::max(0, m_config.totalParticles);
    m_particles.clear();
    // Only the up-front reservation is capped: a maximum of 10000 reserves 4096 and the vector
    // grows later if needed.
    m_particles.reserve(size_t(std::min(m_config.totalParticles, 4096)));
    if (!m_config.textureFile.empty())
        m_texture = TextureCache::getInstance()->addImage(m_config.textureFile);
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    scheduleUpdate();
    return true;
}

// Scheduling again here revives a system whose update was unscheduled when it removed itself from
// its parent.
void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Restarts emission with no live particles. The random generator is not reseeded, so a second run
// differs from the first.
void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_particles.clear();
}

// Ends emission only; live particles keep moving in update until their time runs out.
void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_config.duration;
    m_emitCounter = 0;
}

void ParticleSystem::setTotalParticles(int n) {
    m_config.totalParticles = std::max(0, n);
    // Cuts from the back of the list, which need not hold the youngest particles because update
    // fills gaps with the last one.
    if (m_particles.size() > size_t(m_config.totalParticles))
        m_particles.resize(size_t(m_config.totalParticles));
}

float ParticleSystem::random11() {
    // From the raw 32-bit draw (mt19937 is fully specified), so a seed repeats on every platform.
    return float(double(m_rng()) / 4294967295.0 * 2.0 - 1.0);
}

void ParticleSystem::addParticle() {
    if (isFull()) return;
    m_particles.emplace_back();
    initParticle(m_particles.back());
}

namespace {
Color4F clamp01(const Color4F& c) {
    auto k = [](float v) { return std::clamp(v, 0.f, 1.f); };
    return Color4F(k(c.r), k(c.g), k(c.b), k(c.a));
}
}  // namespace

// Each random11 call advances the shared generator, so adding, removing or moving one changes all
// later values for a given seed.
void ParticleSystem::initParticle(Particle& p) {
    const ParticleConfig& c = m_config;
    p.timeToLive = std::max(0.f, c.life + c.lifeVar * random11());
    p.pos = Vec2(c.sourcePosition.x + c.posVar.x * random11(), c.sourcePosition.y + c.posVar.y * random11());
    Color4F start = clamp01(Color4F(
        c.startColor.r + c.startColorVar.r * random11(), c.startColor.g + c.startColorVar.g * random11(),
        c.startColor.b + c.startColorVar.b * random11(), c.startColor.a + c.startColorVar.a * random11()));
    Color4F end = clamp01(
        Color4F(c.endColor.r + c.endColorVar.r * random11(), c.endColor.g + c.endColorVar.g * random11(),
                c.endColor.b + c.endColorVar.b * random11(), c.endColor.a + c.endColorVar.a * random11()));
    p.color = start;
    // Stands in for a zero lifetime to avoid dividing by zero; such a particle is removed in the
    // next pass of update anyway. The deltas are per second: size 10 to 30 over 2 seconds gives
    // 10.
    float ttl = p.timeToLive > 0 ? p.timeToLive : 1;
    p.deltaColor = Color4F((end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                           (end.a - start.a) / ttl);
    p.size = std::max(0.f, c.startSize + c.startSizeVar * random11());
    if (c.endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.f, c.endSize + c.endSizeVar * random11());
        p.deltaSize = (endSize - p.size) / ttl;
    }
    float startSpin = c.startSpin + c.startSpinVar * random11();
    float endSpin = c.endSpin + c.endSpinVar * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / ttl;
    p.startPos = m_position;

    float a = degreesToRadians(c.angle + c.angleVar * random11());
    if (c.mode == ParticleEmitterMode::GRAVITY) {
        float s = c.speed + c.speedVar * random11();
        p.dir = Vec2(std::cos(a) * s, std::sin(a) * s);
        p.radialAccel = c.radialAccel + c.radialAccelVar * random11();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * random11();
        // Negated because atan2 counts counterclockwise and rotation counts clockwise: a particle
        // heading straight up starts at -90. Only the starting value is replaced; deltaRotation
        // still applies.
        if (c.rotationIsDir) p.rotation = -radiansToDegrees(std::atan2(p.dir.y, p.dir.x));
    } else {
        float startRadius = c.startRadius + c.startRadiusVar * random11();
        float endRadius = c.endRadius + c.endRadiusVar * random11();
        p.radius = startRadius;
        p.deltaRadius = c.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0 : (endRadius - startRadius) / ttl;
        p.angle = a;
        // Holds radians per second despite its name, since update adds it to an angle in radians.
        p.degreesPerSecond = degreesToRadians(c.rotatePerSecond + c.rotatePerSecondVar * random11());
        // Replaces the position rolled above, so posVar has no effect in radius mode. The offset
        // is subtracted: angle 0 and radius 10 put the particle 10 to the left of the source.
        p.pos =
            Vec2(c.sourcePosition.x - std::cos(a) * p.radius, c.sourcePosition.y - std::sin(a) * p.radius);
    }
}

void ParticleSystem::update(float dt) {
    if (dt < 0) return;
    if (m_active && m_config.emissionRate > 0) {
        // This is the time between two particles, not a frequency. At 50 per second it is 0.02, so
        // a step of 0.05 emits two and carries 0.01 over.
        double rate = 1.0 / double(m_config.emissionRate);
        if (!isFull()) m_emitCounter += dt;
        // A small tolerance keeps float steps (for example 1/60 at 60 per second) from losing a particle.
        while (!isFull() && m_emitCounter + 1e-6 >= rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        // Keeps at most one interval of unspent time, so a long step that fills the system does
        // not cause a burst once slots free up.
        if (isFull() && m_emitCounter > rate) m_emitCounter = rate;
    }
    // Checked after emitting, so the step that passes the duration still emits. The comparison is
    // strict: an elapsed time equal to the duration does not stop the system.
    if (m_active) {
        m_elapsed += dt;
        if (m_config.duration != DURATION_INFINITY && m_config.duration < m_elapsed) stopSystem();
    }

    const ParticleConfig& c = m_config;
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which makes removal cheap but changes the order.
            // The index stays put so that the moved particle gets its own step.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (c.mode == ParticleEmitterMode::GRAVITY) {
            Vec2 rel = p.pos - c.sourcePosition;
            float len = rel.length();
            // A particle exactly on the source has no direction, so the division by zero is
            // avoided.
            Vec2 radial = len > 0 ? rel / len : Vec2();
            // The radial direction turned 90 degrees counterclockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes before position, so this step already moves with the new velocity.
            p.dir += acc * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(c.sourcePosition.x - std::cos(p.angle) * p.radius,
                         c.sourcePosition.y - std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.color = clamp01(p.color);
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (!m_active && m_particles.empty() && m_autoRemoveOnFinish && m_parent) {
        // Holds a reference because leaving the parent may drop the last one while this method is
        // still running. If the node is added again, it needs resetSystem, or its next update
        // removes it once more.
        RefPtr<Node> self(this);
        unscheduleUpdate();
        removeFromParent();
    }
}

Vec2 ParticleSystem::getParticleDrawPosition(const Particle& p) const {
    if (m_positionType == PositionType::GROUPED) return p.pos;
    // Free and relative particles keep the place they were emitted at when the emitter moves.
    return p.pos + (p.startPos - m_position);
}

// These setters change the config only, so live particles keep the values they rolled at birth and
// just the later ones follow.
#define KEL_GRAVITY_ONLY(setter, field)                                        \
    void ParticleSystem::setter(float v) {                                     \
        if (m_config.mode == ParticleEmitterMode::GRAVITY) m_config.field = v; \
    }
#define KEL_RADIUS_ONLY(setter, field)                                        \
    void ParticleSystem::setter(float v) {                                    \
        if (m_config.mode == ParticleEmitterMode::RADIUS) m_config.field = v; \
    }

// Unlike the speed and acceleration setters, this one acts on live particles too, since update
// reads gravity from the config at each step.
void ParticleSystem::setGravity(const Vec2& g) {
    if (m_config.mode == ParticleEmitterMode::GRAVITY) m_config.gravity = g;
}
KEL_GRAVITY_ONLY(setSpeed, speed)
KEL_GRAVITY_ONLY(setSpeedVar, speedVar)
KEL_GRAVITY_ONLY(setTangentialAccel, tangentialAccel)
KEL_GRAVITY_ONLY(setTangentialAccelVar, tangentialAccelVar)
KEL_GRAVITY_ONLY(setRadialAccel, radialAccel)
KEL_GRAVITY_ONLY(setRadialAccelVar, radialAccelVar)
KEL_RADIUS_ONLY(setStartRadius, startRadius)
KEL_RADIUS_ONLY(setStartRadiusVar, startRadiusVar)
KEL_RADIUS_ONLY(setEndRadius, endRadius)
KEL_RADIUS_ONLY(setEndRadiusVar, endRadiusVar)
KEL_RADIUS_ONLY(setRotatePerSecond, rotatePerSecond)
KEL_RADIUS_ONLY(setRotatePerSecondVar, rotatePerSecondVar)

#undef KEL_GRAVITY_ONLY
#undef KEL_RADIUS_ONLY

// ParticleSystemQuad

ParticleSystemQuad* ParticleSystemQuad::createWithConfig(const ParticleConfig& config) {
    auto* p = new ParticleSystemQuad();
    p->initWithConfig(config);
    p->autorelease();
    return p;
}

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createWithConfig(ParticleConfig());
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int total) {
    ParticleConfig c;
    c.totalParticles = total;
    return createWithConfig(c);
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& particleFile) {
    ParticleConfig c;
    // A failed load discards whatever was read into the config, and getFile stays empty.
    if (!loadParticleFile(particleFile, c)) return create();
    ParticleSystemQuad* p = createWithConfig(c);
    p->m_file = particleFile;
    return p;
}

ParticleSystemQuad* ParticleSystemQuad::createWithPreset(ParticlePreset preset) {
    ParticleSystemQuad* p = createWithConfig(particlePresetConfig(preset));
    // The preset is remembered as a label only: setters called later change the config, yet
    // getPreset still reports it.
    p->m_hasPreset = true;
    p->m_preset = preset;
    return p;
}

}  // namespace engine
