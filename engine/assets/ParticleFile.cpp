/*
 * Produces emitter settings from a property-list file or from a built-in preset. The file path
 * resolves and parses the text, maps its keys onto a local config and copies that to the caller at
 * the end, so a failed load leaves the output untouched. Both ways derive the emission rate from
 * particle count and life when none is given, and both keep the additive flag in step with the
 * blend destination. Presets can also be found by name, through a table in enum order.
 */
#include "engine/assets/ParticleFile.h"

#include <algorithm>

#include "engine/assets/PlistValue.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// Joins the prefix with the component name: "startColor" reads "startColorRed", "startColorGreen"
// and so on.
Color4F colorOf(const PlistValue& d, const std::string& prefix) {
    return Color4F(float(d.getDouble(prefix + "Red")), float(d.getDouble(prefix + "Green")),
                   float(d.getDouble(prefix + "Blue")), float(d.getDouble(prefix + "Alpha")));
}

}  // namespace

bool loadParticleFile(const std::string& file, ParticleConfig& out) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(file);
    // An unresolved path and an empty file both end as empty text, so one test and one message
    // cover them.
    std::string xml = full.empty() ? "" : fu->getStringFromFile(full);
    if (xml.empty()) {
        log("ParticleSystem: can't find particle file %s", file.c_str());
        return false;
    }
    PlistValue d;
    // Any property list may parse, so the presence of "maxParticles" is what marks a particle
    // file.
    if (!PlistValue::parse(xml, d) || !d.isDict() || !d.find("maxParticles")) {
        log("ParticleSystem: %s is not a particle file", full.c_str());
        return false;
    }
    ParticleConfig c;
    // Reads a number as float; the second argument is the value for an absent key, 0 unless given.
    auto f = [&](const char* key, float fallback = 0) { return float(d.getDouble(key, fallback)); };
    // A negative count becomes 0, and one above kMaxParticles is cut to it with a log line, so the
    // count stays between the two.
    c.totalParticles = std::max(0, d.getInt("maxParticles"));
    if (c.totalParticles > kMaxParticles) {
        log("ParticleSystem: maxParticles %d in %s is more than %d, using %d", c.totalParticles, full.c_str(),
            kMaxParticles, kMaxParticles);
        c.totalParticles = kMaxParticles;
    }
    // The -1 defaults for duration and finish size match what particlePresetConfig starts from.
    c.duration = f("duration", -1);
    c.life = f("particleLifespan", 1);
    c.lifeVar = f("particleLifespanVariance");
    c.angle = f("angle");
    c.angleVar = f("angleVariance");
    c.startSize = f("startParticleSize");
    c.startSizeVar = f("startParticleSizeVariance");
    c.endSize = f("finishParticleSize", -1);
    c.endSizeVar = f("finishParticleSizeVariance");
    c.startSpin = f("rotationStart");
    c.startSpinVar = f("rotationStartVariance");
    c.endSpin = f("rotationEnd");
    c.endSpinVar = f("rotationEndVariance");
    c.startColor = colorOf(d, "startColor");
    c.startColorVar = colorOf(d, "startColorVariance");
    c.endColor = colorOf(d, "finishColor");
    c.endColorVar = colorOf(d, "finishColorVariance");
    c.sourcePosition = Vec2(f("sourcePositionx"), f("sourcePositiony"));
    c.posVar = Vec2(f("sourcePositionVariancex"), f("sourcePositionVariancey"));
    c.blendSource = d.getInt("blendFuncSource", 770);
    c.blendDestination = d.getInt("blendFuncDestination", 771);
    // A destination factor of 1 marks the additive case; presets go the other way and derive the
    // factor from the flag.
    c.additive = c.blendDestination == 1;
    int type = d.getInt("emitterType");
    // The type decides which group of keys is read; the fields of the other mode keep their
    // ParticleConfig defaults.
    if (type == 1) {
        c.mode = ParticleEmitterMode::RADIUS;
        // Start takes the maximum and end the minimum: a file with maxRadius 100 and minRadius 0
        // describes a path from 100 to 0.
        c.startRadius = f("maxRadius");
        c.startRadiusVar = f("maxRadiusVariance");
        c.endRadius = f("minRadius");
        c.endRadiusVar = f("minRadiusVariance");
        c.rotatePerSecond = f("rotatePerSecond");
        c.rotatePerSecondVar = f("rotatePerSecondVariance");
    } else {
        // Type 0 is gravity and passes silently; other unknown types are treated the same but
        // logged.
        if (type != 0) log("ParticleSystem: unknown emitterType %d in %s, using gravity", type, full.c_str());
        c.mode = ParticleEmitterMode::GRAVITY;
        c.gravity = Vec2(f("gravityx"), f("gravityy"));
        c.speed = f("speed");
        c.speedVar = f("speedVariance");
        c.radialAccel = f("radialAcceleration");
        c.radialAccelVar = f("radialAccelVariance");
        c.tangentialAccel = f("tangentialAcceleration");
        c.tangentialAccelVar = f("tangentialAccelVariance");
        c.rotationIsDir = d.getBool("rotationIsDir");
    }
    // Tests for the key rather than the value, so an explicit 0 is kept. Otherwise 300 particles
    // with life 3 give 100 per second, and a life of 0 or less uses the count itself to avoid
    // dividing by zero.
    if (d.find("emissionRate"))
        c.emissionRate = f("emissionRate");
    else
        c.emissionRate = c.life > 0 ? float(c.totalParticles) / c.life : float(c.totalParticles);
    std::string tex = d.getString("textureFileName");
    if (!tex.empty()) {
        size_t slash = full.rfind('/');
        // If the path has no slash, rfind gives npos, npos + 1 wraps to 0 and the directory part
        // is empty.
        std::string local = fu->isAbsolutePath(tex) ? tex : full.substr(0, slash + 1) + tex;
        // A texture beside the particle file wins over one of the same name in the search paths.
        c.textureFile = fu->isFileExist(local) ? local : fu->fullPathForFilename(tex);
        // A missing texture does not fail the load: the settings are still returned, with an empty
        // texture path.
        if (c.textureFile.empty())
            log("ParticleSystem: can't find texture %s of %s", tex.c_str(), full.c_str());
    }
    out = c;
    return true;
}

namespace {

// Snow and rain use this as their horizontal position variance, so their spread follows the
// window: 1136 wide gives 568. The constant stands in while the window has no width.
float screenHalfWidth() {
    Size win = Director::getInstance()->getWinSize();
    return win.width > 0 ? win.width / 2 : 480;
}

}  // namespace

// Cases set the fields that differ from the common start, and leave emissionRate alone unless the
// effect needs its own rate. The steps after the switch complete the config, so a new case should
// break out of it rather than return.
ParticleConfig particlePresetConfig(ParticlePreset preset) {
    ParticleConfig c;
    c.mode = ParticleEmitterMode::GRAVITY;
    c.duration = -1;
    c.endSize = -1;
    switch (preset) {
        case ParticlePreset::FLOWER:
            c.totalParticles = 250;
            c.speed = 80, c.speedVar = 10;
            c.radialAccel = -60, c.tangentialAccel = 15;
            c.angle = 90, c.angleVar = 360;
            c.life = 4, c.lifeVar = 1;
            c.startSize = 30, c.startSizeVar = 10;
            // A variance of 0.5 around 0.5 lets the red, green and blue channels reach from 0 to
            // 1.
            c.startColor = {0.5f, 0.5f, 0.5f, 1}, c.startColorVar = {0.5f, 0.5f, 0.5f, 0.5f};
            c.endColor = {0, 0, 0, 1};
            c.additive = true;
            break;
        case ParticlePreset::SUN:
            c.totalParticles = 350;
            c.speed = 20, c.speedVar = 5;
            c.angle = 90, c.angleVar = 360;
            c.life = 1, c.lifeVar = 0.5f;
            c.startSize = 30, c.startSizeVar = 10;
            c.startColor = {0.76f, 0.25f, 0.12f, 1}, c.endColor = {0, 0, 0, 1};
            c.additive = true;
            break;
        case ParticlePreset::FIRE:
            c.totalParticles = 250;
            c.speed = 60, c.speedVar = 20;
            c.angle = 90, c.angleVar = 10;
            c.posVar = Vec2(40, 20);
            c.life = 3, c.lifeVar = 0.25f;
            c.startSize = 54, c.startSizeVar = 10;
            c.startColor = {0.76f, 0.25f, 0.12f, 1}, c.endColor = {0, 0, 0, 1};
            c.additive = true;
            break;
        case ParticlePreset::FIREWORKS:
            c.totalParticles = 1500;
            c.gravity = Vec2(0, -90);
            c.speed = 180, c.speedVar = 50;
            c.angle = 90, c.angleVar = 20;
            c.life = 3.5f, c.lifeVar = 1;
            c.startSize = 8, c.startSizeVar = 2;
            c.startColor = {0.5f, 0.5f, 0.5f, 1}, c.startColorVar = {0.5f, 0.5f, 0.5f, 0.1f};
            c.endColor = {0.1f, 0.1f, 0.1f, 0.2f}, c.endColorVar = {0.1f, 0.1f, 0.1f, 0.2f};
            break;
        case ParticlePreset::GALAXY:
            c.totalParticles = 200;
            c.speed = 60, c.speedVar = 10;
            c.radialAccel = -80, c.tangentialAccel = 80;
            c.angle = 90, c.angleVar = 360;
            c.life = 4, c.lifeVar = 1;
            c.startSize = 37, c.startSizeVar = 10;
            c.startColor = {0.12f, 0.25f, 0.76f, 1}, c.endColor = {0, 0, 0, 1};
            c.additive = true;
            break;
        case ParticlePreset::METEOR:
            c.totalParticles = 150;
            c.gravity = Vec2(-200, 200);
            c.speed = 15, c.speedVar = 5;
            c.angle = 90, c.angleVar = 360;
            c.life = 2, c.lifeVar = 1;
            c.startSize = 60, c.startSizeVar = 10;
            c.startColor = {0.2f, 0.4f, 0.7f, 1}, c.startColorVar = {0, 0, 0.2f, 0.1f};
            c.endColor = {0, 0, 0, 1};
            c.additive = true;
            break;
        // Sets no variance for speed, angle, life or size, just for the colours.
        case ParticlePreset::SPIRAL:
            c.totalParticles = 500;
            c.speed = 150;
            c.radialAccel = -380, c.tangentialAccel = 45;
            c.angle = 90;
            c.life = 12;
            c.startSize = 20;
            c.startColor = {0.5f, 0.5f, 0.5f, 1}, c.startColorVar = {0.5f, 0.5f, 0.5f, 0};
            c.endColor = {0.5f, 0.5f, 0.5f, 1}, c.endColorVar = {0.5f, 0.5f, 0.5f, 0};
            break;
        case ParticlePreset::EXPLOSION:
            c.totalParticles = 700;
            c.duration = 0.1f;
            c.speed = 70, c.speedVar = 40;
            c.angle = 90, c.angleVar = 360;
            c.life = 5, c.lifeVar = 2;
            c.startSize = 15, c.startSizeVar = 10;
            c.startColor = {0.7f, 0.1f, 0.2f, 1}, c.startColorVar = {0.5f, 0.5f, 0.5f, 0};
            c.endColor = {0.5f, 0.5f, 0.5f, 0}, c.endColorVar = {0.5f, 0.5f, 0.5f, 0};
            // 700 / 0.1 gives 7000 per second, so the full count fits into the 0.1 s duration. The
            // derived rate of 700 / 5 = 140 would emit about 14 in that time.
            c.emissionRate = float(c.totalParticles) / c.duration;  // all at once
            break;
        case ParticlePreset::SMOKE:
            c.totalParticles = 200;
            c.speed = 25, c.speedVar = 10;
            c.angle = 90, c.angleVar = 5;
            c.posVar = Vec2(20, 0);
            c.life = 4, c.lifeVar = 1;
            c.startSize = 60, c.startSizeVar = 10;
            c.startColor = {0.8f, 0.8f, 0.8f, 1}, c.startColorVar = {0.02f, 0.02f, 0.02f, 0};
            c.endColor = {0, 0, 0, 1};
            break;
        case ParticlePreset::SNOW:
            c.totalParticles = 700;
            c.gravity = Vec2(0, -1);
            c.speed = 5, c.speedVar = 1;
            c.radialAccelVar = 1, c.tangentialAccelVar = 1;
            c.angle = -90, c.angleVar = 5;
            c.posVar = Vec2(screenHalfWidth(), 0);
            c.life = 45, c.lifeVar = 15;
            c.startSize = 10, c.startSizeVar = 5;
            c.startColor = {1, 1, 1, 1}, c.startColorVar = {0, 0, 0, 0.2f};
            c.endColor = {1, 1, 1, 0};
            // Lower than the derived 700 / 45, about 15.6. At a mean life of 45 s some 450 flakes
            // are alive, below the limit of 700.
            c.emissionRate = 10;
            break;
        case ParticlePreset::RAIN:
            c.totalParticles = 1000;
            c.gravity = Vec2(10, -10);
            c.speed = 130, c.speedVar = 30;
            c.radialAccelVar = 1, c.tangentialAccelVar = 1;
            c.angle = -90, c.angleVar = 5;
            c.posVar = Vec2(screenHalfWidth(), 0);
            c.life = 4.5f;
            c.startSize = 4, c.startSizeVar = 2;
            c.startColor = {0.7f, 0.8f, 1, 1}, c.endColor = {0.7f, 0.8f, 1, 0.5f};
            // Well below the derived 1000 / 4.5, about 222; some 90 drops are alive at once.
            c.emissionRate = 20;
            break;
    }
    // Here 0 means that the case set no rate, unlike in a file. Fire gets 250 / 3, about 83 per
    // second. The division needs a life above 0, which the cases above all set.
    if (c.emissionRate == 0) c.emissionRate = float(c.totalParticles) / c.life;
    if (c.additive) c.blendDestination = 1;
    return c;
}

namespace {
// The index is cast to and from ParticlePreset, so the order must match the enum. A new preset
// needs its name here and a higher loop bound in particlePresetFromName.
const char* const kPresetNames[] = {"Flower", "Sun",       "Fire",  "Fireworks", "Galaxy", "Meteor",
                                    "Spiral", "Explosion", "Smoke", "Snow",      "Rain"};
}

// The match is exact, including case: "Fire" is found and "fire" is not. On false the output is
// left as it was.
bool particlePresetFromName(const std::string& name, ParticlePreset& out) {
    for (int i = 0; i < 11; ++i)
        if (name == kPresetNames[i]) {
            out = ParticlePreset(i);
            return true;
        }
    return false;
}

// Indexes the table directly, so the value must be one of the eleven presets.
const char* particlePresetName(ParticlePreset preset) {
    return kPresetNames[int(preset)];
}

}  // namespace engine
