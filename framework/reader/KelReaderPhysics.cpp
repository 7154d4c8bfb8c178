// Physics bodies, shapes and joints. A body belongs to its parent node and joins the physics world of the
// nearest scene above that has one; shapes belong to their parent body; joints find their bodies through
// the tag table and join the world of body A.
#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

namespace kel {

namespace {

using engine::PhysicsBody;
using engine::PhysicsJoint;
using engine::PhysicsShape;
using engine::Vec2;

// A float attribute; `fallback` when absent. Values that are not finite ("inf", "nan") would poison the
// simulation: they are refused with a log line.
float number(const XMLElement* element, const char* name, float fallback = 0) {
    // Absence is silent and only a refused value is logged. The caller's fallback serves both
    // cases: a border that is not finite becomes 1, a radius 0.
    const XMLAttribute* a = element->FindAttribute(name);
    if (!a) return fallback;
    float v = floatValue(a);
    if (std::isfinite(v)) return v;
    engine::log("KelReader: %s %s=\"%s\" is not a finite number; %g is used", element->Name(), name,
                a->Value(), double(fallback));
    return fallback;
}

// For loops that already hold the attribute. The caller goes on to apply the returned 0, so a
// refused value does not leave the body's own default in place.
float number(const XMLAttribute* a) {
    float v = floatValue(a);
    if (std::isfinite(v)) return v;
    engine::log("KelReader: %s=\"%s\" is not a finite number; 0 is used", a->Name(), a->Value());
    return 0;
}

// Absent reads as 0, which the callers take as "no tag", since just positive tags are recorded.
int integer(const XMLElement* element, const char* name) {
    const XMLAttribute* a = element->FindAttribute(name);
    return a ? intValue(a) : 0;
}

// Each component falls back to 0 on its own, so giving x alone yields (x, 0).
Vec2 point(const XMLElement* element, const char* x, const char* y) {
    return Vec2(number(element, x), number(element, y));
}

// The "Vertex" children in document order, at most PhysicsShape::kMaxPoints of them.
std::vector<Vec2> vertices(const XMLElement* element) {
    std::vector<Vec2> points;
    for (const XMLElement* c = element->FirstChildElement("Vertex"); c; c = c->NextSiblingElement("Vertex")) {
        // Tested before the push: exactly kMaxPoints vertices pass without a message, and the next
        // one logs once and ends the loop.
        if (points.size() == PhysicsShape::kMaxPoints) {
            engine::log("KelReader: %s has more than %zu vertex points; the rest are ignored",
                        element->Name(), PhysicsShape::kMaxPoints);
            break;
        }
        points.push_back(point(c, "x", "y"));
    }
    return points;
}

// Filled by position, so the order density, restitution, friction has to follow PhysicsMaterial.
// Properties not given are 0.
engine::PhysicsMaterial material(const XMLElement* element) {
    return {number(element, "density"), number(element, "restitution"), number(element, "friction")};
}

// A body, or a node's body; null for anything else.
PhysicsBody* bodyOf(engine::Ref* object) {
    if (auto* body = dynamic_cast<PhysicsBody*>(object)) return body;
    // A tag or a parent may be a node instead of a body; the joints then act on the body that node
    // carries.
    if (auto* node = dynamic_cast<engine::Node*>(object)) return node->getPhysicsBody();
    return nullptr;
}

// Tags a shape that the element produced and adds it to the body.
PhysicsShape* addShape(KelReader& reader, PhysicsBody* body, PhysicsShape* shape, const XMLElement* element) {
    // A null shape passes through as null, untagged and unrecorded, so the callers can hand over a
    // factory's result unchecked.
    if (!shape) return nullptr;
    int tag = integer(element, "tag");
    if (tag > 0) {
        shape->setTag(tag);
        reader.recordTag(tag, shape);
    }
    // The flag is true for circles alone. parseEdgeSegmentShape calls addShape on the body itself
    // and passes false, so the two places have to agree.
    body->addShape(shape, shape->getKind() == PhysicsShape::Kind::Circle);
    return shape;
}

}  // namespace

// There is no fallback to the parent here: body B has to be named by a tag, whereas getBodyA may
// use the parent's body.
PhysicsBody* KelReader::getBodyB(int tag) {
    return bodyOf(getRefByTag(tag));
}

PhysicsBody* KelReader::getBodyA(engine::Ref* parent, int tag) {
    engine::Ref* object = getRefByTag(tag);
    // The parent is used only when the tag names neither a body nor a node. A tagged node that has
    // no body does not fall back, so a joint is not silently tied to the wrong body.
    if (dynamic_cast<PhysicsBody*>(object) || dynamic_cast<engine::Node*>(object)) return bodyOf(object);
    return bodyOf(parent);
}

// Attributes are read first, then the body is given to its node, and last it joins a world. Shapes
// come later, from child elements that receive this body as their parent.
engine::Ref* KelReader::parsePhysicsBody(engine::Ref* parent, const XMLElement* element) {
    PhysicsBody* body = PhysicsBody::create();
    engine::Node* node = asNode(parent);
    // Nothing to belong to: the body joins nothing and its attributes do not matter.
    if (!node) return body;
    // X and Y arrive as separate attributes in any order, so they gather here and are applied once
    // after the loop; a component not given stays 0.
    Vec2 velocity, force, offset;
    for (const XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (is(name, "dynamic")) {
            body->setDynamic(boolValue(a));
        } else if (is(name, "rotationEnable")) {
            body->setRotationEnable(boolValue(a));
        } else if (is(name, "rest")) {
            body->setResting(boolValue(a));
        } else if (is(name, "tag")) {
            // Only positive tags name anything: a joint without "tagA" (tag 0) means its parent's body.
            body->setTag(intValue(a));
            if (body->getTag() > 0) recordTag(body->getTag(), body);
        } else if (is(name, "linearDamping")) {
            body->setLinearDamping(number(a));
        } else if (is(name, "angularDamping")) {
            body->setAngularDamping(number(a));
        } else if (is(name, "moment")) {
            body->setMoment(number(a));
        } else if (is(name, "positionOffsetX")) {
            offset.x = number(a);
        } else if (is(name, "positionOffsetY")) {
            offset.y = number(a);
        } else if (is(name, "group")) {
            body->setGroup(intValue(a));
        } else if (is(name, "categoryBitmask")) {
            body->setCategoryBitmask(intValue(a));
        } else if (is(name, "collisionBitmask")) {
            body->setCollisionBitmask(intValue(a));
        } else if (is(name, "contactTestBitmask")) {
            body->setContactTestBitmask(intValue(a));
        } else if (is(name, "velocityLimit")) {
            body->setVelocityLimit(number(a));
        } else if (is(name, "angularVelocityLimit")) {
            body->setAngularVelocityLimit(number(a));
        } else if (is(name, "angularVelocity")) {
            body->setAngularVelocity(number(a));
        } else if (is(name, "velocityX")) {
            velocity.x = number(a);
        } else if (is(name, "velocityY")) {
            velocity.y = number(a);
        } else if (is(name, "forceX")) {
            force.x = number(a);
        } else if (is(name, "forceY")) {
            force.y = number(a);
        } else if (is(name, "rotationOffset")) {
            body->setRotationOffset(number(a));
        }
    }
    // Velocity and force wait until here because "dynamic" may stand after them in the element. A
    // body that is not dynamic gets neither.
    if (body->isDynamic()) {
        body->setVelocity(velocity);
        body->applyForce(force);
    }
    body->setPositionOffset(offset);
    node->setPhysicsBody(body);
    // Starts at the node itself, as the parent may be the scene. The walk relies on the ancestors
    // being attached already; if no scene with a physics world is found, the body stays on its
    // node and joins no world here. The break keeps it to one world.
    for (engine::Node* n = node; n; n = n->getParent()) {
        auto* scene = dynamic_cast<engine::Scene*>(n);
        if (scene && scene->getPhysicsWorld()) {
            scene->getPhysicsWorld()->addBody(body);
            break;
        }
    }
    return body;
}

// ---- shapes ----

engine::Ref* KelReader::parseCircleShape(engine::Ref* parent, const XMLElement* element) {
    // The parent itself has to be the body; a node that merely owns one is not accepted, unlike in
    // the joints' lookup through bodyOf. The other shape methods follow the same rule.
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    return addShape(*this, body,
                    PhysicsShape::createCircle(number(element, "radius"), material(element),
                                               point(element, "offsetX", "offsetY")),
                    element);
}

engine::Ref* KelReader::parseBoxShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    // A side that is absent or not finite is 0, and the size goes to createBox without a check
    // here.
    engine::Size size(number(element, "width"), number(element, "height"));
    return addShape(*this, body,
                    PhysicsShape::createBox(size, material(element), point(element, "offsetX", "offsetY")),
                    element);
}

// The outline comes from the "Vertex" children, so it is cut at kMaxPoints; the offset is read
// from the element itself.
engine::Ref* KelReader::parsePolygonShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    return addShape(*this, body,
                    PhysicsShape::createPolygon(vertices(element), material(element),
                                                point(element, "offsetX", "offsetY")),
                    element);
}

// The edge shapes read a "border" that defaults to 1 instead of 0, and they take no offset
// attributes.
engine::Ref* KelReader::parseEdgeBoxShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    engine::Size size(number(element, "width"), number(element, "height"));
    return addShape(*this, body,
                    PhysicsShape::createEdgeBox(size, material(element), number(element, "border", 1)),
                    element);
}

// Same inputs as parseEdgeChainShape; the two differ just in the factory they call.
engine::Ref* KelReader::parseEdgePolygonShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    return addShape(
        *this, body,
        PhysicsShape::createEdgePolygon(vertices(element), material(element), number(element, "border", 1)),
        element);
}

// Makes a single shape from all the vertices, while parseEdgeSegmentShape makes a separate shape
// for each pair of neighbours.
engine::Ref* KelReader::parseEdgeChainShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    return addShape(
        *this, body,
        PhysicsShape::createEdgeChain(vertices(element), material(element), number(element, "border", 1)),
        element);
}

// Has two forms: a run of "Vertex" children, or one edge given by the from and to attributes. The
// result is one shape either way, but the first form may add many to the body.
engine::Ref* KelReader::parseEdgeSegmentShape(engine::Ref* parent, const XMLElement* element) {
    auto* body = dynamic_cast<PhysicsBody*>(parent);
    if (!body) return nullptr;
    engine::PhysicsMaterial m = material(element);
    float border = number(element, "border", 1);
    int tag = integer(element, "tag");
    std::vector<Vec2> points = vertices(element);
    // An edge needs two points, so a lone Vertex is ignored and the from/to attributes are used.
    if (points.size() < 2) {
        PhysicsShape* edge = PhysicsShape::createEdgeSegment(point(element, "fromX", "fromY"),
                                                             point(element, "toX", "toY"), m, border);
        return addShape(*this, body, edge, element);
    }
    // One shape per edge, all with the element's tag; the table has the k-th under tag + k - 1.
    PhysicsShape* first = nullptr;
    // Neighbouring points are joined, so n points give n - 1 edges and the last is not linked back
    // to the first. Four vertices with tag 7 give edges 0-1, 1-2 and 2-3, recorded under 7, 8 and
    // 9, while each carries tag 7 itself.
    for (size_t k = 1; k < points.size(); ++k) {
        PhysicsShape* edge = PhysicsShape::createEdgeSegment(points[k - 1], points[k], m, border);
        if (tag > 0) {
            edge->setTag(tag);
            // Computed in a wider type because the sum can pass INT_MAX: with tag 2147483647 the
            // first edge is recorded, and the second would need 2147483648. Such an edge is still
            // tagged and added, just not recorded.
            long long key = (long long)tag + (long long)k - 1;
            if (key <= INT_MAX) recordTag(int(key), edge);
        }
        body->addShape(edge, false);
        // The caller receives the first edge only; the others are reached through the tag table or
        // the body.
        if (!first) first = edge;
    }
    return first;
}

// ---- joints ----

namespace {

// Resolves the bodies, builds the joint, tags it and adds it to body A's world.
template <typename Build>
engine::Ref* makeJoint(KelReader& reader, engine::Ref* parent, const XMLElement* element, Build build) {
    // Without "tagA" the tag is 0 and body A is normally that of the parent; "tagB" has no such
    // default.
    PhysicsBody* a = reader.getBodyA(parent, integer(element, "tagA"));
    PhysicsBody* b = reader.getBodyB(integer(element, "tagB"));
    // `build` runs only with two bodies, so the lambdas below need no check of their own. A
    // missing body ends here without a log line.
    if (!a || !b) return nullptr;
    PhysicsJoint* joint = build(a, b);
    if (!joint) return nullptr;
    int tag = integer(element, "tag");
    if (tag > 0) joint->setTag(tag);
    // Only a world keeps a joint: one that joins no world goes with the frame, and the tag table must not
    // be left naming it.
    engine::PhysicsWorld* world = a->getWorld();
    // The order of the tests matters: addJoint has to run for untagged joints too. With `tag > 0`
    // tested first, a joint without a tag would not enter the world.
    if (world && world->addJoint(joint) && tag > 0) reader.recordTag(tag, joint);
    return joint;
}

// The suffixed anchors serve the distance, limit and spring joints, which take one point per body.
// The fixed, pin and groove joints read a single "anchorPointX"/"anchorPointY" instead.
Vec2 anchorA(const XMLElement* e) {
    return point(e, "anchorPointXA", "anchorPointYA");
}

Vec2 anchorB(const XMLElement* e) {
    return point(e, "anchorPointXB", "anchorPointYB");
}

}  // namespace

engine::Ref* KelReader::parseJointDistance(engine::Ref* parent, const XMLElement* e) {
    // Capturing by reference is sound here because makeJoint calls the lambda before it returns,
    // while `e` still exists. The same holds for the other joints.
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        PhysicsJoint* j = PhysicsJoint::createDistance(a, b, anchorA(e), anchorB(e));
        // Read through integer(), so a fraction cannot be carried over; an absent distance is set
        // as 0.
        if (j) j->setDistance(float(integer(e, "distance")));
        return j;
    });
}

engine::Ref* KelReader::parseJointFixed(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createFixed(a, b, point(e, "anchorPointX", "anchorPointY"));
    });
}

engine::Ref* KelReader::parseJointGear(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createGear(a, b, number(e, "phase"), number(e, "ratio"));
    });
}

engine::Ref* KelReader::parseJointGroove(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        // The suffixes A and B mark the two groove points here, not one anchor per body; the
        // single anchor follows them.
        return PhysicsJoint::createGroove(a, b, point(e, "grooveXA", "grooveYA"),
                                          point(e, "grooveXB", "grooveYB"),
                                          point(e, "anchorPointX", "anchorPointY"));
    });
}

engine::Ref* KelReader::parseJointLimit(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        PhysicsJoint* j = PhysicsJoint::createLimit(a, b, anchorA(e), anchorB(e));
        // The limits have setters and no factory parameters, so they are applied after creation,
        // and only if a joint was made. Both are whole numbers.
        if (j) {
            j->setMin(float(integer(e, "min")));
            j->setMax(float(integer(e, "max")));
        }
        return j;
    });
}

engine::Ref* KelReader::parseJointMotor(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createMotor(a, b, number(e, "rate"));
    });
}

engine::Ref* KelReader::parseJointPin(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createPin(a, b, point(e, "anchorPointX", "anchorPointY"));
    });
}

engine::Ref* KelReader::parseJointRatchet(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createRatchet(a, b, number(e, "phase"), number(e, "ratchet"));
    });
}

engine::Ref* KelReader::parseJointRotaryLimit(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        // In contrast to parseJointLimit, these limits go through number() and may have fractions.
        return PhysicsJoint::createRotaryLimit(a, b, number(e, "min"), number(e, "max"));
    });
}

engine::Ref* KelReader::parseJointRotarySpring(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createRotarySpring(a, b, number(e, "stiffness"), number(e, "damping"));
    });
}

engine::Ref* KelReader::parseJointSpring(engine::Ref* parent, const XMLElement* e) {
    return makeJoint(*this, parent, e, [&](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJoint::createSpring(a, b, anchorA(e), anchorB(e), number(e, "stiffness"),
                                          number(e, "damping"));
    });
}

void KelReader::applyPhysicsDebug(engine::Scene* scene, const char* mode) {
    using W = engine::PhysicsWorld;
    engine::PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr;
    // A scene made without "physicsWorld" has no world, so "physicsDebug" on it is ignored.
    if (!world || !mode) return;
    static const struct {
        const char* word;
        unsigned mask;
    } kModes[] = {{"None", W::NONE},
                  {"Shape", W::SHAPE},
                  {"Joint", W::JOINT},
                  {"Contact", W::CONTACT},
                  {"All", W::ALL}};
    // A word outside the table leaves the mask unchanged. Words cannot be combined, as the whole
    // value is compared with each entry.
    for (const auto& m : kModes)
        if (is(mode, m.word)) world->setDebugDrawMask(m.mask);
}

}  // namespace kel
