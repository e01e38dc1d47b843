#include "ui/press_tilt.h"

#include <gtest/gtest.h>

using PressTilt::Look;

TEST(PressTiltTest, LookDependsOnActivity)
{
    EXPECT_EQ(PressTilt::lookOf(true, false, true, false), Look::hovered);
    EXPECT_EQ(PressTilt::lookOf(true, false, true, true), Look::pressed);
    EXPECT_EQ(PressTilt::lookOf(true, false, false, false), Look::rest);
    EXPECT_EQ(PressTilt::lookOf(false, false, true, true), Look::rest);
    EXPECT_EQ(PressTilt::lookOf(true, true, true, true), Look::rest);
}

TEST(PressTiltTest, ValuesByLook)
{
    const auto hovered = PressTilt::valuesFor(Look::hovered, 1, 0, false);
    EXPECT_DOUBLE_EQ(hovered.rotationY, 0.022);
    EXPECT_DOUBLE_EQ(hovered.rotationX, 0);
    EXPECT_DOUBLE_EQ(hovered.scale, 1.006);
    EXPECT_DOUBLE_EQ(hovered.offsetY, -2);
    EXPECT_EQ(hovered.durationMs, 145);
    const auto pressed = PressTilt::valuesFor(Look::pressed, 1, -1, false);
    EXPECT_DOUBLE_EQ(pressed.rotationY, 0.036);
    EXPECT_DOUBLE_EQ(pressed.rotationX, 0.03);
    EXPECT_DOUBLE_EQ(pressed.glowOpacity, 0.16);
    EXPECT_EQ(pressed.durationMs, 90);
    EXPECT_EQ(pressed.curve, QEasingCurve::OutCubic);
    const auto rest = PressTilt::valuesFor(Look::rest, 1, 1, false);
    EXPECT_DOUBLE_EQ(rest.rotationY, 0);
    EXPECT_DOUBLE_EQ(rest.shadowOpacity, 0.05);
    EXPECT_EQ(rest.durationMs, 340);
    EXPECT_EQ(rest.curve, QEasingCurve::OutBack);
    EXPECT_EQ(PressTilt::valuesFor(Look::pressed, 1, 1, true).durationMs, 0);
    const auto centre = PressTilt::valuesFor(Look::pressed, 0, 0, false);
    EXPECT_DOUBLE_EQ(centre.rotationX, 0);
    EXPECT_DOUBLE_EQ(centre.rotationY, 0);
}

TEST(PressTiltTest, PositionsClampAndNeedASize)
{
    EXPECT_EQ(PressTilt::tiltAt({50, 50}, {100, 200}), QPointF(0, -0.5));
    EXPECT_EQ(PressTilt::tiltAt({-50, 500}, {100, 200}), QPointF(-1, 1));
    EXPECT_EQ(PressTilt::tiltAt({10, 10}, {0, 200}), std::nullopt);
    EXPECT_EQ(PressTilt::tiltAt({10, 10}, {100, 0}), std::nullopt);
}

TEST(PressTiltTest, NearEdgeComesTowardTheViewer)
{
    const QSizeF size(300, 180);
    const QMatrix4x4 flat = PressTilt::transform(0, 0, size);
    EXPECT_TRUE(flat.isIdentity());
    const QMatrix4x4 leaning = PressTilt::transform(0, 0.022, size);
    EXPECT_GT(leaning.map(QPointF(300, 90)).x(), 300.0);
    EXPECT_GT(leaning.map(QPointF(0, 90)).x(), 0.0);
    EXPECT_NEAR(leaning.map(QPointF(150, 90)).x(), 150.0, 1e-3);
}

TEST(PressTiltTest, PointerStateMachine)
{
    PressTiltState state;
    state.setSize({200, 100});
    state.enter({200, 50});
    EXPECT_EQ(state.lookName(), "hovered");
    EXPECT_DOUBLE_EQ(state.rotationY(), 0.022);

    state.press(1, Qt::RightButton, {200, 50});
    state.press(1, int(Qt::LeftButton | Qt::RightButton), {200, 50});
    EXPECT_FALSE(state.pressed());

    state.press(1, Qt::LeftButton, {200, 50});
    EXPECT_EQ(state.lookName(), "pressed");
    EXPECT_DOUBLE_EQ(state.rotationY(), 0.036);
    state.press(2, Qt::LeftButton, {0, 0}); // a second pointer is ignored
    EXPECT_DOUBLE_EQ(state.tiltX(), 1);

    state.leave();
    state.move(1, {-400, 50}); // outside, clamped
    EXPECT_EQ(state.lookName(), "pressed");
    EXPECT_DOUBLE_EQ(state.tiltX(), -1);
    state.release(1);
    EXPECT_EQ(state.lookName(), "rest");
    EXPECT_DOUBLE_EQ(state.tiltX(), 0);
    EXPECT_EQ(state.glowOrigin(), QPointF());
}

TEST(PressTiltTest, DisabledCardsRestButStillClear)
{
    PressTiltState state;
    state.setSize({200, 100});
    state.enter({0, 0});
    state.press(7, Qt::LeftButton, {0, 0});
    state.setEnabled(false);
    EXPECT_EQ(state.lookName(), "rest");
    state.enter({100, 50});
    state.press(8, Qt::LeftButton, {100, 50});
    state.release(7);
    state.leave();
    EXPECT_FALSE(state.pressed());
    EXPECT_FALSE(state.hovered());
    EXPECT_DOUBLE_EQ(state.tiltX(), 0);

    PressTiltState unsized;
    unsized.enter({10, 10});
    EXPECT_DOUBLE_EQ(unsized.rotationY(), 0);
    EXPECT_DOUBLE_EQ(unsized.tiltX(), 0);

    PressTiltState still;
    still.setSize({200, 100});
    still.setReduceMotion(true);
    still.enter({200, 100});
    still.press(1, Qt::LeftButton, {200, 100});
    EXPECT_EQ(still.lookName(), "rest");
    EXPECT_DOUBLE_EQ(still.rotationY(), 0);
    EXPECT_DOUBLE_EQ(still.scale(), 1);
    EXPECT_EQ(still.duration(), 0);
}
