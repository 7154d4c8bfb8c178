// Layouts with counts no editor writes: each case once took the memory of the process.
#include "engine/scene/DrawNode.h"
#include "engine/scene/ParticleSystem.h"
#include "framework/reader/KelReader.h"
#include "tests/framework/FrameworkTest.h"

namespace {

using engine::RefPtr;

class HostileLayoutTest : public FrameworkTest {
  protected:
    // Each call replaces the reader, so names from an earlier layout must be looked up before the
    // next read. The cast gives null when loading fails or the result is not a node, which is why
    // the tests check it first.
    engine::Node* read(const std::string& xml) {
        reader = kel::KelReader::create();
        return dynamic_cast<engine::Node*>(reader->loadFromString(nullptr, xml));
    }
    RefPtr<kel::KelReader> reader;
};

TEST_F(HostileLayoutTest, ParticleCountIsCapped) {
    // One update of 1/60 s at 1e9 particles per second asks for about 16.7 million, and with a
    // life of 100 s none expires. The count therefore has to stop exactly at the cap.
    auto* p = dynamic_cast<engine::ParticleSystemQuad*>(
        read(R"(<Particles totalParticles="100000000" emitRate="1e9" life="100"/>)"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTotalParticles(), engine::kMaxParticles);
    EXPECT_TRUE(logged("KelReader: totalParticles 100000000 is more than 10000, using 10000"));
    p->update(1.0f / 60);
    EXPECT_EQ(p->getParticleCount(), size_t(engine::kMaxParticles));

    // A count below the cap is taken as it stands.
    auto* small = dynamic_cast<engine::ParticleSystemQuad*>(read(R"(<Particles totalParticles="250"/>)"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getTotalParticles(), 250);
}

TEST_F(HostileLayoutTest, CircleSegmentsAreCapped) {
    // 2000000000 still fits into an int, so it is the cap that lowers it and not the number
    // conversion. The second circle shows that the cap works per element.
    auto* draw = dynamic_cast<engine::DrawNode*>(read(
        R"(<DrawNode><DrawCircle radius="10" segments="2000000000"/><DrawCircle radius="5" segments="12"/></DrawNode>)"));
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->getPrimitives().size(), 2u);
    EXPECT_EQ(draw->getPrimitives()[0].segments, 4096u);
    EXPECT_EQ(draw->getPrimitives()[1].segments, 12u);
    EXPECT_TRUE(logged("KelReader: DrawCircle segments 2000000000 is more than 4096, using 4096"));
}

// A parent as wide as an int can say: the percentages of its child stay defined numbers.
TEST_F(HostileLayoutTest, PercentOfTheLargestSizeIsANumber) {
    engine::Node* root = read(R"(<Node width="1e60" height="1e60" sizeType="Percent">
        <Node name="c" positionType="Center" positionUnit="Percent" positionX="0.5" positionY="-0.5"/></Node>)");
    ASSERT_NE(root, nullptr);
    engine::Node* c = reader->getNode("c");
    ASSERT_NE(c, nullptr);
    // 1e9 lies just below half of the largest int, about 1.07e9, so a width that was lost or
    // wrapped to a small number fails here.
    EXPECT_GT(c->getPositionX(), 1e9f);
    EXPECT_EQ(c->getPositionY(), c->getPositionY());  // not NaN
}

}  // namespace
