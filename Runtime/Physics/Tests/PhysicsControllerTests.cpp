/*
 * Walks capsule controllers into walls, steps and ramps and checks where they end up. Walker makes
 * a controller of fixed size, Block an obstacle, and Walk repeats a move with a small drop added
 * so that the controller keeps to the ground. Most expected heights come from one sum: half the
 * height of 2 plus the skin width of 0.08 puts the centre 1.08 above whatever it stands on.
 * Several cases share one world, so each gets a lane of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestEnvironment.h"

namespace PhysicsControllerTests
{
// Fixture with the controller, the obstacles and the walking loop that the tests share.
class Controllers : public PhysicsTest
{
public:
    CharacterController& Walker(const Vector3f& position)
    {
        GameObject& walker = MakeObject("walker", position);
        CharacterController& controller = Add<CharacterController>(walker);
        // Reset comes before the setters, so the radius and height given here are the ones that
        // remain.
        controller.Reset();
        controller.SetRadius(0.3f);
        controller.SetHeight(2.0f);
        return controller;
    }
    // A static box of the given size whose centre is at the position, turned about z.
    GameObject& Block(const char* name, const Vector3f& position, const Vector3f& size, float degreesAboutZ = 0)
    {
        GameObject& block = MakeObject(name, position);
        // Half the angle in radians, as a quaternion needs: 60 degrees gives 0.5236, with a sine
        // of 0.5 and a cosine of 0.866. The turn is about the box's centre, so its lower corners
        // move too.
        const float h = degreesAboutZ / 360.0f * 3.1415927f;
        block.GetTransform().SetRotation(Quaternionf(0, 0, std::sin(h), std::cos(h)));
        AddBox(block, size);
        return block;
    }
    // Walks with the step each move, falling a little each move.
    uint32_t Walk(CharacterController& controller, const Vector3f& step, int moves)
    {
        // The flags of all moves are joined, so a bit says that a side was touched in some move,
        // not that it is touched at the end.
        uint32_t flags = 0;
        for (int i = 0; i < moves; ++i)
            flags |= controller.Move(step + Vector3f(0, -0.1f, 0));
        return flags;
    }
    Vector3f Where(CharacterController& controller) { return controller.GetGameObject().GetTransform().GetPosition(); }
};

TEST_F(Controllers, SlidesAlongAWallAndStandsOnTheGround)
{
    MakeFloor();
    // The wall's near face is at z = 1.1 - 0.1 = 1. A radius of 0.3 and the skin of 0.08 stop the
    // centre at about 0.62, while 40 free moves would have taken it to 4 in both x and z.
    Block("wall", Vector3f(0, 1, 1.1f), Vector3f(20, 2, 0.2f));
    CharacterController& controller = Walker(Vector3f(0, 1.2f, 0));
    // The watcher has to be in place before the walk, as the hits counted below are sent during
    // the moves.
    AddScript(controller.GetGameObject(), "ControllerHitWatcher");
    const uint32_t flags = Walk(controller, Vector3f(0.1f, 0, 0.1f), 40);
    const Vector3f p = Where(controller);
    EXPECT_GT(p.x, 3.5f) << "the blocked half of the motion becomes motion along the wall";
    EXPECT_LT(p.z, 0.75f);
    EXPECT_GT(p.z, 0.55f);
    EXPECT_NEAR(p.y, 1.08f, 0.03f) << "standing the skin width above the floor";
    EXPECT_TRUE(flags & CharacterController::kSides);
    EXPECT_TRUE(controller.IsGrounded()) << "below: the ground";
    EXPECT_GT(Count("walker:OnControllerColliderHit"), 0);
    EXPECT_EQ(Count("walker:OnControllerColliderHit(null)"), 0) << "each hit names the controller and the collider";
}

TEST_F(Controllers, ClimbsAStepButNotASlopeSteeperThanItsLimit)
{
    MakeFloor();
    // The step spans x from 1 to 5 and is 0.3 high. Sixty moves of 0.05 go 3 units, well onto it,
    // where the centre stands at 1.08 + 0.3 = 1.38.
    Block("step", Vector3f(3, 0.15f, 0), Vector3f(4, 0.3f, 4));
    CharacterController& climber = Walker(Vector3f(0, 1.1f, 0));
    Walk(climber, Vector3f(0.05f, 0, 0), 60);
    EXPECT_GT(Where(climber).x, 2.0f);
    EXPECT_NEAR(Where(climber).y, 1.38f, 0.04f) << "on top of the 0.3 step";

    // Ramps rising along +x, their foot on the floor: 60 degrees is refused, 30 degrees is walked.
    struct Case
    {
        float degrees, z, y;
        bool climbs;
    };
    // The centre heights put the foot of each slope at floor level or below. The 30 degree box has
    // its upper left corner 0.73 above its centre, so at -0.73 that corner meets the floor near x
    // = 1.27. The 60 degree box has it 0.73 below, and its face comes out of the floor near x =
    // 1.69.
    for (const Case& c : {Case{60, -5, 0, false}, Case{30, 5, -0.73f, true}})
    {
        Block("ramp", Vector3f(4, c.y, c.z), Vector3f(4, 4, 4), c.degrees);
        CharacterController& walker = Walker(Vector3f(0, 1.1f, c.z));
        Walk(walker, Vector3f(0.05f, 0, 0), 80);
        if (c.climbs)
            EXPECT_GT(Where(walker).y, 1.6f) << c.degrees;
        else
            EXPECT_LT(Where(walker).y, 1.2f) << c.degrees << " degrees under a 45 degree limit";
    }
}

// With the step offset of 0.3 a step up to 0.3 is climbed and anything higher is a wall, however the
// capsule's rounded bottom meets its edge.
TEST_F(Controllers, StepsUpToTheStepOffsetAreClimbedAndHigherOnesAreWalls)
{
    MakeFloor();
    struct Case
    {
        float height;
        bool climbs;
    };
    float z = -8;
    // The heights 0.3 and 0.31 close in on the limit from both sides; the others show that nothing
    // changes further away from it.
    for (const Case& c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.3f, true}, Case{0.31f, false}, Case{0.35f, false},
                          Case{0.5f, false}, Case{0.6f, false}})
    {
        // Centred at half its height, the step stands on the floor with its top at c.height and
        // its front at x = 1.
        Block("step", Vector3f(3, 0.5f * c.height, z), Vector3f(4, c.height, 2));
        CharacterController& walker = Walker(Vector3f(0, 1.1f, z));
        ASSERT_FLOAT_EQ(walker.m_StepOffset, 0.3f);
        Walk(walker, Vector3f(0.05f, 0, 0), 60);
        const Vector3f p = Where(walker);
        if (c.climbs)
        {
            EXPECT_GT(p.x, 2.0f) << c.height;
            EXPECT_NEAR(p.y, 1.08f + c.height, 0.04f) << c.height << " on top of the step";
        }
        else
        {
            EXPECT_LT(p.x, 1.0f) << c.height << " stopped at the step";
            EXPECT_NEAR(p.y, 1.08f, 0.04f) << c.height << " on the floor";
        }
        // The steps are 2 deep, so lanes 2.5 apart leave a gap of 0.5 between neighbours.
        z += 2.5f;
    }
}

// The step offset is the highest step climbed, within 0.002, whatever the offset and however long the
// moves that roll the capsule's rounded bottom onto the step's (margin-rounded) edge, head-on or aslant.
TEST_F(Controllers, TheStepOffsetIsTheHighestStepClimbedForEveryMoveLength)
{
    // A ground of its own, with its top at 0 and reaching 200 each way, to hold the 3 * 6 * 2 * 8
    // = 288 lanes below.
    GameObject& ground = MakeObject("ground", Vector3f(0, -0.5f, 0));
    AddBox(ground, Vector3f(400, 1, 400));
    struct Case
    {
        float above; // the step's height above the offset
        bool climbs;
    };
    const Case cases[] = {{-0.05f, true},  {-0.01f, true},  {0, true},       {0.003f, false},
                          {0.006f, false}, {0.01f, false},  {0.018f, false}, {0.03f, false}};
    int lane = 0;
    for (float offset : {0.1f, 0.3f, 0.5f})
        for (float length : {0.005f, 0.02f, 0.05f, 0.1f, 0.2f, 0.4f})
            for (const Vector3f& heading : {Vector3f(1, 0, 0), Vector3f(0.8f, 0, 0.6f)})
                for (const Case& c : cases)
                {
                    const float height = offset + c.above;
                    // Lays the lanes out 38 to a row, 10 apart in x and 5 in z. Lane 40 is the
                    // third in the second row, at x = -170, z = -185. The steps are 4 by 4, so
                    // neither they nor the walks reach another lane.
                    const float x = -190 + 10.0f * float(lane % 38), z = -190 + 5.0f * float(lane / 38);
                    ++lane;
                    Block("step", Vector3f(x + 3, 0.5f * height, z), Vector3f(4, height, 4));
                    CharacterController& walker = Walker(Vector3f(x, 1.1f, z));
                    walker.m_StepOffset = offset;
                    // The offset was written straight to the field, so the shape is made again to
                    // take it up.
                    walker.CreateShape(nullptr);
                    // Goes about 2.5 units whatever the move length, rounded down to whole moves:
                    // 0.4 gives 6 moves and 2.4 units. Both headings have length 1. Aslant, that
                    // is at most 2 in x and 1.5 in z, past the step's front at 1 but short of its
                    // side at 2, so a blocked walker cannot slip round the corner.
                    Walk(walker, heading * length, int(2.5f / length));
                    const Vector3f p = Where(walker);
                    const std::string what = "offset " + std::to_string(offset) + ", step " + std::to_string(height) +
                                             ", moves of " + std::to_string(length) + (heading.z != 0 ? " aslant" : "");
                    if (c.climbs)
                        EXPECT_NEAR(p.y, 1.08f + height, 0.01f) << what << ": on top of the step";
                    else
                        EXPECT_NEAR(p.y, 1.08f, 0.01f) << what << ": on the floor, at the step";
                }
}

TEST_F(Controllers, ScaleClampsTheKitCapsuleAndAScriptMoveReplacesTheController)
{
    CharacterController& controller = Walker(Vector3f(0, 5, 0));
    controller.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 1, 1));
    controller.SetRadius(0.5f);
    controller.SetHeight(2.0f);
    float radius, height;
    controller.ComputeKitRadiusAndHeight(radius, height);
    // The x scale of 2 doubles the radius to 1. The kit's height leaves out the two round ends, so
    // 2 - 2 * 1 = 0 remains, and it is raised to 1e-5 to stay positive.
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_FLOAT_EQ(height, 1e-5f) << "2 - 2 is clamped";

    // Moved by a script, the controller follows the transform; a move starts from there.
    controller.GetGameObject().GetTransform().SetPosition(Vector3f(10, 5, 0));
    controller.Move(Vector3f(0, -0.5f, 0));
    // Starting from its old place, the controller would have ended at x = 0 and pulled the object
    // back there.
    EXPECT_NEAR(Where(controller).x, 10, 1e-4f);
    EXPECT_NEAR(Where(controller).y, 4.5f, 1e-4f);
    EXPECT_FALSE(controller.IsGrounded());
}

TEST_F(Controllers, ACapsuleTheKitRefusesLeavesTheComponentWithoutAShape)
{
    GameObject& walker = MakeObject("walker", Vector3f(0, 2, 0));
    CharacterController& controller = Add<CharacterController>(walker);
    LogCapture log;
    // The field is set directly and AwakeFromLoad builds the capsule from it, as happens with
    // loaded data.
    controller.m_SkinWidth = -0.1f;
    controller.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(controller.GetKitController(), nullptr);
    EXPECT_EQ(controller.GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining("could not be made"), 1u);
    // With no kit controller a move reports no contact and leaves the transform alone, so callers
    // need not check for one first.
    EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u);
    EXPECT_FLOAT_EQ(walker.GetTransform().GetPosition().x, 0.0f);
    controller.m_SkinWidth = 0.08f;
    // The refusal is not final: the same component gets its shape once the value is valid and it
    // is awakened again.
    controller.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_NE(controller.GetShape(), nullptr);
}
} // namespace PhysicsControllerTests
