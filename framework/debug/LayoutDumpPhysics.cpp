// Physics in layout dumps: a node's body ("physicsBody" in its extra), a scene's world ("physicsWorld") and
// the joints of the worlds in the tree (the document's "joints"), in the words the layouts use.
#include <string>
#include <vector>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "framework/debug/LayoutDump.h"

namespace kel {

namespace {

using rapidjson::Value;
using Alloc = LayoutDump::Allocator;
using engine::PhysicsJoint;
using engine::PhysicsShape;

// All float values in the physics dump pass through this one conversion, so they change together.
// Tags, flags, groups and bitmasks are added directly and do not go through it.
Value num(float v) {
    return LayoutDump::number(v);
}

// A vector becomes a two-element array, x first: a gravity of (0, -98) is dumped as an array
// holding 0 and then -98. Sizes use the same form, as width and then height.
Value pair(const engine::Vec2& p, Alloc& a) {
    Value v(rapidjson::kArrayType);
    v.PushBack(num(p.x), a);
    v.PushBack(num(p.y), a);
    return v;
}

// The returned pointer must refer to a string literal, because shape() wraps it in a StringRef,
// which stores the pointer without copying. A name built at run time would dangle in the document.
const char* shapeElement(PhysicsShape::Kind kind) {
    switch (kind) {
        case PhysicsShape::Kind::Circle:
            return "CircleShape";
        case PhysicsShape::Kind::Box:
            return "BoxShape";
        case PhysicsShape::Kind::Polygon:
            return "PolygonShape";
        case PhysicsShape::Kind::EdgeBox:
            return "EdgeBoxShape";
        case PhysicsShape::Kind::EdgePolygon:
            return "EdgePolygonShape";
        case PhysicsShape::Kind::EdgeChain:
            return "EdgeChainShape";
        case PhysicsShape::Kind::EdgeSegment:
            return "EdgeSegmentShape";
    }
    // Reached only for a value outside the cases above. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new kind that lacks a name here.
    return "";
}

// Writes the fields common to all shapes first, then the geometry that fits the kind. The shape
// must not be null, since it is used without a test.
Value shape(const PhysicsShape* s, Alloc& a) {
    Value v(rapidjson::kObjectType);
    v.AddMember("kind", Value(rapidjson::StringRef(shapeElement(s->getKind()))), a);
    v.AddMember("tag", s->getTag(), a);
    v.AddMember("density", num(s->getMaterial().density), a);
    v.AddMember("restitution", num(s->getMaterial().restitution), a);
    v.AddMember("friction", num(s->getMaterial().friction), a);
    // Each kind gets exactly one geometry member: "radius", "size" or "points". A reader of the
    // dump can tell from "kind" which one to expect.
    switch (s->getKind()) {
        case PhysicsShape::Kind::Circle:
            v.AddMember("radius", num(s->getRadius()), a);
            break;
        case PhysicsShape::Kind::Box:
        case PhysicsShape::Kind::EdgeBox:
            v.AddMember("size", pair(engine::Vec2(s->getSize().width, s->getSize().height), a), a);
            break;
        // Polygon, EdgePolygon, EdgeChain and EdgeSegment all land here, and so would any kind
        // added later. A shape without points still gets an empty "points" array.
        default: {
            Value points(rapidjson::kArrayType);
            for (const engine::Vec2& p : s->getPoints())
                points.PushBack(pair(p, a), a);
            v.AddMember("points", points, a);
        }
    }
    return v;
}

// Runs for nodes of any type, as it is registered under "*". A node without a body is left
// untouched, so a missing "physicsBody" key means that there is no body.
void writeBody(const engine::Node* node, Value& e, Alloc& a) {
    const engine::PhysicsBody* b = node->getPhysicsBody();
    if (!b) return;
    Value v(rapidjson::kObjectType);
    v.AddMember("tag", b->getTag(), a);
    v.AddMember("dynamic", b->isDynamic(), a);
    v.AddMember("rotationEnable", b->isRotationEnabled(), a);
    // A body can exist while its node is outside a physics world, so this is dumped as a flag of
    // its own.
    v.AddMember("inWorld", b->getWorld() != nullptr, a);
    v.AddMember("velocity", pair(b->getVelocity(), a), a);
    v.AddMember("angularVelocity", num(b->getAngularVelocity()), a);
    v.AddMember("mass", num(b->getMass()), a);
    v.AddMember("moment", num(b->getMoment()), a);
    v.AddMember("positionOffset", pair(b->getPositionOffset(), a), a);
    v.AddMember("group", b->getGroup(), a);
    v.AddMember("categoryBitmask", b->getCategoryBitmask(), a);
    v.AddMember("collisionBitmask", b->getCollisionBitmask(), a);
    v.AddMember("contactTestBitmask", b->getContactTestBitmask(), a);
    Value shapes(rapidjson::kArrayType);
    // Shapes keep the order of the body's own list.
    for (const auto& s : b->getShapes())
        shapes.PushBack(shape(s.get(), a), a);
    v.AddMember("shapes", shapes, a);
    // AddMember moves its value in RapidJSON and leaves the source null, so v has to be complete
    // before this line. The same holds for "shapes" just above.
    e.AddMember("physicsBody", v, a);
}

// The "physicsDebug" word of a mask, in lower case; several words joined by "|" for a mix set in code.
std::string debugWord(unsigned mask) {
    using W = engine::PhysicsWorld;
    // The two whole-mask words are compared by equality before single bits are looked at.
    // Otherwise NONE would come out as an empty word and ALL as a joined list.
    if (mask == W::NONE) return "none";
    if (mask == W::ALL) return "all";
    std::string word;
    // The order of this table fixes the order of the words: SHAPE together with CONTACT gives
    // "shape|contact". A mask that is not NONE but has none of these three bits gives an empty
    // string.
    for (auto [bit, name] : {std::pair<unsigned, const char*>{W::SHAPE, "shape"},
                             {W::JOINT, "joint"},
                             {W::CONTACT, "contact"}}) {
        if (!(mask & bit)) continue;
        if (!word.empty()) word += "|";
        word += name;
    }
    return word;
}

// Also registered under "*", so it sees every kind of node and has to pick out the scenes itself.
// Nodes that are not scenes, and scenes without a world, add nothing.
void writeWorld(const engine::Node* node, Value& e, Alloc& a) {
    auto* scene = dynamic_cast<const engine::Scene*>(node);
    const engine::PhysicsWorld* w = scene ? scene->getPhysicsWorld() : nullptr;
    if (!w) return;
    Value v(rapidjson::kObjectType);
    v.AddMember("gravity", pair(w->getGravity(), a), a);
    std::string word = debugWord(w->getDebugDrawMask());
    // The word is a local string, so this constructor copies it with the allocator. A StringRef,
    // as used for the element names, would point at freed memory once the function returns.
    v.AddMember("debug", Value(word.c_str(), rapidjson::SizeType(word.size()), a), a);
    e.AddMember("physicsWorld", v, a);
}

// As with shapeElement, the result must be a string literal, since physicsJoints stores only the
// pointer.
const char* jointElement(PhysicsJoint::Kind kind) {
    using K = PhysicsJoint::Kind;
    switch (kind) {
        case K::Distance:
            return "JointDistance";
        case K::Fixed:
            return "JointFixed";
        case K::Gear:
            return "JointGear";
        case K::Groove:
            return "JointGroove";
        case K::Limit:
            return "JointLimit";
        case K::Motor:
            return "JointMotor";
        case K::Pin:
            return "JointPin";
        case K::Ratchet:
            return "JointRatchet";
        case K::RotaryLimit:
            return "JointRotaryLimit";
        case K::RotarySpring:
            return "JointRotarySpring";
        case K::Spring:
            return "JointSpring";
    }
    return "";
}

// The joint's parameters under the attribute names of its element.
void jointParameters(const PhysicsJoint* j, Value& v, Alloc& a) {
    using K = PhysicsJoint::Kind;
    // The name is kept by reference, not copied, so add() may only be given literals. The lambda
    // captures v by reference and appends to it in call order, which is the order seen in the
    // dump.
    auto add = [&](const char* name, float value) { v.AddMember(rapidjson::StringRef(name), num(value), a); };
    // Shared by Distance, Limit and Spring, the kinds that dump an anchor on both bodies.
    auto anchors = [&] {
        add("anchorPointXA", j->getAnchorA().x);
        add("anchorPointYA", j->getAnchorA().y);
        add("anchorPointXB", j->getAnchorB().x);
        add("anchorPointYB", j->getAnchorB().y);
    };
    switch (j->getKind()) {
        case K::Distance:
            anchors();
            add("distance", j->getDistance());
            break;
        // Fixed and Pin have a single anchor, so their names carry no A or B suffix and the value
        // comes from getAnchor.
        case K::Fixed:
        case K::Pin:
            add("anchorPointX", j->getAnchor().x);
            add("anchorPointY", j->getAnchor().y);
            break;
        case K::Gear:
            add("phase", j->getPhase());
            add("ratio", j->getRatio());
            break;
        // A groove joint dumps the two ends of the groove and one anchor. That anchor is read from
        // getAnchorB but written under the names without a suffix.
        case K::Groove:
            add("grooveXA", j->getGrooveA().x);
            add("grooveYA", j->getGrooveA().y);
            add("grooveXB", j->getGrooveB().x);
            add("grooveYB", j->getGrooveB().y);
            add("anchorPointX", j->getAnchorB().x);
            add("anchorPointY", j->getAnchorB().y);
            break;
        case K::Limit:
            anchors();
            add("min", j->getMin());
            add("max", j->getMax());
            break;
        case K::Motor:
            add("rate", j->getRate());
            break;
        case K::Ratchet:
            add("phase", j->getPhase());
            add("ratchet", j->getRatchet());
            break;
        case K::RotaryLimit:
            add("min", j->getMin());
            add("max", j->getMax());
            break;
        case K::RotarySpring:
            add("stiffness", j->getStiffness());
            add("damping", j->getDamping());
            break;
        case K::Spring:
            anchors();
            add("stiffness", j->getStiffness());
            add("damping", j->getDamping());
            break;
    }
}

// Walks the tree depth first and adds a scene's world before those of its descendants. Scenes
// nested below the root are found too, and worlds is only appended to, so the caller passes an
// empty vector.
void collectWorlds(const engine::Node* node, std::vector<const engine::PhysicsWorld*>& worlds) {
    if (auto* scene = dynamic_cast<const engine::Scene*>(node))
        if (const engine::PhysicsWorld* w = scene->getPhysicsWorld()) worlds.push_back(w);
    for (const engine::Node* child : node->getChildren())
        collectWorlds(child, worlds);
}

}  // namespace

// Both writers are registered for "*", so they are offered nodes of every type and filter for
// themselves.
void registerPhysicsDumpExtras() {
    LayoutDump::registerExtra("*", writeBody);
    LayoutDump::registerExtra("*", writeWorld);
}

// Builds the "joints" array in two steps: gather the worlds, then write every joint of each. A
// root that is not a node gives an empty array, not a null value.
Value LayoutDump::physicsJoints(engine::Ref* root, const std::function<Value(const engine::Ref*)>& idOf,
                                Allocator& a) {
    Value joints(rapidjson::kArrayType);
    auto* node = dynamic_cast<engine::Node*>(root);
    if (!node) return joints;
    // The worlds of the scenes in the tree, and of the scene a dumped subtree stands in.
    std::vector<const engine::PhysicsWorld*> worlds;
    collectWorlds(node, worlds);
    // When the root is itself the scene, collectWorlds has already added its world, and the scene
    // != node test keeps its joints from being listed twice. When the root lies below the scene,
    // the walk never goes upwards, so the world is added here.
    if (engine::Scene* scene = node->getScene(); scene && scene != node && scene->getPhysicsWorld())
        worlds.push_back(scene->getPhysicsWorld());
    for (const engine::PhysicsWorld* w : worlds) {
        for (const auto& j : w->getJoints()) {
            Value v(rapidjson::kObjectType);
            v.AddMember("kind", Value(rapidjson::StringRef(jointElement(j->getKind()))), a);
            v.AddMember("tag", j->getTag(), a);
            // idOf is called with null when a joint lacks a body, so it must accept null. The key
            // is written in either case.
            v.AddMember("bodyA", idOf(j->getBodyA() ? j->getBodyA()->getNode() : nullptr), a);
            v.AddMember("bodyB", idOf(j->getBodyB() ? j->getBodyB()->getNode() : nullptr), a);
            // Parameters follow the common members in the same object, so their names must not
            // clash with kind, tag, bodyA or bodyB.
            jointParameters(j.get(), v, a);
            joints.PushBack(v, a);
        }
    }
    return joints;
}

}  // namespace kel
