/*
 * Moves the node's camera angle in a straight line with progress, while the other values are just
 * carried through clone and reverse. The start angle is given by the caller, not read from the
 * node, so the inherited startWithTarget is enough.
 */
#include "engine/action/ActionCamera.h"

#include "engine/scene/Node.h"

namespace engine {

OrbitCamera* OrbitCamera::create(float d, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    auto* a = new OrbitCamera();
    a->initWithDuration(d);
    a->m_radius = radius;
    a->m_deltaRadius = deltaRadius;
    a->m_angleZ = angleZ;
    a->m_deltaAngleZ = deltaAngleZ;
    a->m_angleX = angleX;
    a->m_deltaAngleX = deltaAngleX;
    a->autorelease();
    return a;
}

OrbitCamera* OrbitCamera::clone() const {
    return create(m_duration, m_radius, m_deltaRadius, m_angleZ, m_deltaAngleZ, m_angleX, m_deltaAngleX);
}

OrbitCamera* OrbitCamera::reverse() const {
    // Starts where the forward run ends: angle 0 with delta 90 becomes angle 90 with delta -90.
    return create(m_duration, m_radius + m_deltaRadius, -m_deltaRadius, m_angleZ + m_deltaAngleZ,
                  -m_deltaAngleZ, m_angleX + m_deltaAngleX, -m_deltaAngleX);
}

void OrbitCamera::update(float t) {
    if (m_target) m_target->setCameraAngleZ(m_angleZ + m_deltaAngleZ * t);
}

}  // namespace engine
