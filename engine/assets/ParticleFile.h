#pragma once

#include <string>

#include "engine/base/Types.h"

namespace engine {

enum class ParticleEmitterMode { GRAVITY, RADIUS };

enum class ParticlePreset {
    FLOWER,
    SUN,
    FIRE,
    FIREWORKS,
    GALAXY,
    METEOR,
    SPIRAL,
    EXPLOSION,
    SMOKE,
    SNOW,
    RAIN
};

// Every parameter of a particle emitter. Angles and spins are degrees; sizes and radii points; "-1" as end
// size or end radius means "same as at the start"; duration -1 means for ever.
struct ParticleConfig {
    ParticleEmitterMode mode = ParticleEmitterMode::GRAVITY;
    int totalParticles = 150;
    float duration = -1;
    float emissionRate = 0;  // particles per second
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    float startSize = 16, startSizeVar = 0, endSize = -1, endSizeVar = 0;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0}, endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    Vec2 sourcePosition;  // emitter origin in node space
    Vec2 posVar;
    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    bool rotationIsDir = false;
    // Radius mode.
    float startRadius = 0, startRadiusVar = 0, endRadius = -1, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;
    // Drawing.
    std::string textureFile;                        // resolved path, "" for the renderer's default soft dot
    int blendSource = 770, blendDestination = 771;  // GL blend factors (source alpha, one minus source alpha)
    bool additive = false;
};

// The most particles an emitter keeps alive. Files and layouts come from outside: a larger count (a few
// thousand is a heavy effect already) is cut to this, so that one emitter cannot take the memory.
constexpr int kMaxParticles = 10000;

// Reads a particle file: an XML property list with the particle-designer keys ("maxParticles", "duration",
// "particleLifespan"(+"Variance"), "startParticleSize"(+"Variance"), "finishParticleSize"(+"Variance"),
// "angle"(+"Variance"), "emitterType" (0 gravity, 1 radius), "gravityx"/"gravityy", "speed"(+"Variance"),
// "radialAcceleration"(+"Variance"), "tangentialAcceleration"(+"Variance"), "maxRadius"(+"Variance"),
// "minRadius"(+"Variance"), "rotatePerSecond"(+"Variance"), "startColorRed"/"Green"/"Blue"/"Alpha" and
// their "...VarianceRed" etc., the same for "finishColor", "rotationStart"/"rotationEnd"(+"Variance"),
// "sourcePositionx"/"y", "sourcePositionVariancex"/"y", "blendFuncSource"/"blendFuncDestination",
// "textureFileName", "emissionRate"). Without "emissionRate" the rate is maxParticles / life.
// In radius mode the start radius is "maxRadius" and the end radius "minRadius". "maxParticles" above
// kMaxParticles is cut to it (logged).
// False (logged) when the file is missing or not such a property list.
bool loadParticleFile(const std::string& file, ParticleConfig& out);

// The parameters of a preset (positions are left to the caller: the emitter origin is the node's origin).
ParticleConfig particlePresetConfig(ParticlePreset preset);
// "Flower", "Sun", "Fire", "Fireworks", "Galaxy", "Meteor", "Spiral", "Explosion", "Smoke", "Snow", "Rain".
bool particlePresetFromName(const std::string& name, ParticlePreset& out);
const char* particlePresetName(ParticlePreset preset);

}  // namespace engine
