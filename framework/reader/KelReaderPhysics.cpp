// Physics bodies, shapes and joints.
//
// Placeholder parse operations: node-producing elements give a plain node with the common node
// attributes, attached with addChildNode; the others produce nothing.
#include <tinyxml2.h>

#include "framework/reader/KelReader.h"

namespace kel {

engine::Ref* KelReader::parsePhysicsBody(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseCircleShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseBoxShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parsePolygonShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseEdgeSegmentShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseEdgeBoxShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseEdgePolygonShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseEdgeChainShape(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointDistance(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointFixed(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointGear(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointGroove(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointLimit(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointMotor(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointPin(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointRatchet(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointRotaryLimit(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointRotarySpring(engine::Ref*, const XMLElement*) {
    return nullptr;
}

engine::Ref* KelReader::parseJointSpring(engine::Ref*, const XMLElement*) {
    return nullptr;
}

void KelReader::applyPhysicsDebug(engine::Scene*, const char*) {}

}  // namespace kel
