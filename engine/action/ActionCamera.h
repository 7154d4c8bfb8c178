#pragma once

#include "engine/action/Action.h"

namespace engine {

// Orbits a camera around the target: over the duration the radius goes from `radius` to radius +
// deltaRadius, the horizontal angle from `angleZ` to angleZ + deltaAngleZ and the vertical one from
// `angleX` to angleX + deltaAngleX (degrees). In this 2D engine only the horizontal angle shows: it drives
// Node::setCameraAngleZ, which squeezes the node horizontally by cos(angle) — edge-on at 90°, face on
// again at 360°. Radius and vertical angle are kept for reverse() and the getters.
class OrbitCamera : public ActionInterval {
  public:
    static OrbitCamera* create(float d, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    OrbitCamera* clone() const override;
    OrbitCamera* reverse() const override;
    void update(float t) override;

    float getRadius() const { return m_radius; }
    float getDeltaRadius() const { return m_deltaRadius; }
    float getAngleZ() const { return m_angleZ; }
    float getDeltaAngleZ() const { return m_deltaAngleZ; }
    float getAngleX() const { return m_angleX; }
    float getDeltaAngleX() const { return m_deltaAngleX; }

  protected:
    float m_radius = 0, m_deltaRadius = 0;
    float m_angleZ = 0, m_deltaAngleZ = 0;
    float m_angleX = 0, m_deltaAngleX = 0;
};

}  // namespace engine
