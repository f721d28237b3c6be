/*
 * Exercises View as a tree of geometry: frame, bounds, center and transform kept in step, subview
 * order and ownership moves, weak pointers, hit testing, coordinate conversion, autoresizing, the
 * layout pass, the invalidations a root hears, tint inheritance, attached objects and Layer value
 * clamping. RecordingView and InvalidationRecordingRoot override View hooks to count what the view
 * machinery calls. Each test builds its own tree on the stack, so no state crosses tests. The
 * hit-testing and invalidation tables reset or rebuild state before each case, while the layer
 * table applies its cases one after another to the same layer.
 */
#include "platform/ui/View.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace platform {
namespace {

// Counts layout passes and superview changes so tests can check how often, and in what order, the
// view machinery calls these hooks.
class RecordingView : public View {
public:
    using View::View;
    void layoutSubviews() override
    {
        // The base runs first so View's own layout work still happens; the counter only records
        // that a pass ran.
        View::layoutSubviews();
        ++layoutCount;
    }
    void didMoveToSuperview() override { ++moveCount; }
    int layoutCount{0};
    int moveCount{0};
};

// Rotations through std::numbers::pi leave tiny floating-point errors, so points are compared
// within 1e-9 rather than exactly.
void expectPointNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(ViewTest, FrameBoundsCenterAndTransformStayConsistent)
{
    // Bounds keep the frame's size at origin zero, and the center is 10 + 100/2, 20 + 50/2 = (60,
    // 45).
    View view({10, 20, 100, 50});
    EXPECT_EQ(view.frame(), Rect(10, 20, 100, 50));
    EXPECT_EQ(view.bounds(), Rect(0, 0, 100, 50));
    EXPECT_EQ(view.center(), (Point{60, 45}));

    // A quarter turn swaps the frame's width and height around the same centre; bounds keep the size.
    view.setTransform(AffineTransform::quarterTurns(1));
    // The turned frame is 50 by 100 around the unchanged center (60, 45): origin 60 - 25 = 35, 45
    // - 50 = -5.
    EXPECT_EQ(view.frame(), Rect(35, -5, 50, 100));
    EXPECT_EQ(view.bounds().size, (Size{100, 50}));

    // Setting the frame under a quarter turn sizes the bounds through the inverse.
    view.setFrame({0, 0, 30, 80});
    // A 30 by 80 frame through the inverse quarter turn gives 80 by 30 bounds, and the frame reads
    // back exactly as set.
    EXPECT_EQ(view.bounds().size, (Size{80, 30}));
    EXPECT_EQ(view.frame(), Rect(0, 0, 30, 80));

    view.setTransform(AffineTransform::identity());
    // With the identity transform the frame is the 80 by 30 bounds around the new center: origin 5
    // - 40 = -35, 5 - 15 = -10.
    view.setCenter({5, 5});
    EXPECT_EQ(view.frame(), Rect(-35, -10, 80, 30));

    // Non-finite input is ignored rather than poisoning the geometry.
    view.setFrame({std::nan(""), 0, 10, 10});
    view.setCenter({INFINITY, 0});
    // The frame still holds the last valid value after both the NaN frame and the infinite center.
    EXPECT_EQ(view.frame(), Rect(-35, -10, 80, 30));
}

TEST(ViewTest, SubviewsAreOrderedAndReaddingBringsToFront)
{
    View root({0, 0, 100, 100});
    View& a = root.addSubview(std::make_unique<View>());
    View& b = root.addSubview(std::make_unique<View>());
    // addSubview returns a reference of the added view's own type, so c is a RecordingView whose
    // counters can be read; one move has been recorded by the add.
    auto& c = root.addSubview(std::make_unique<RecordingView>());
    EXPECT_EQ(root.subviews(), (std::vector<View*>{&a, &b, &c}));
    EXPECT_EQ(c.moveCount, 1);

    // The reference overload re-adds a view already in root; it succeeds and moves a to the end of
    // the list, the front-most place.
    ASSERT_FALSE(root.addSubview(a).isError());
    EXPECT_EQ(root.subviews(), (std::vector<View*>{&b, &c, &a}));

    // sendSubviewToBack puts a first, behind b and c.
    root.sendSubviewToBack(a);
    EXPECT_EQ(root.subviews().front(), &a);

    // Moving into another tree carries ownership along.
    View& other = root.addSubview(std::make_unique<View>());
    ASSERT_FALSE(other.addSubview(c).isError());
    EXPECT_EQ(c.superview(), &other);
    EXPECT_EQ(c.moveCount, 3); // out of root, into other
    // Root keeps a, b and other; c now belongs to other.
    EXPECT_EQ(root.subviewCount(), 3u);

    // Cycles and orphans are refused.
    EXPECT_TRUE(c.addSubview(root).isError());
    EXPECT_TRUE(c.addSubview(c).isError());
    View orphan;
    // The orphan has no superview, and the reference overload refuses a view without one.
    EXPECT_TRUE(root.addSubview(orphan).isError());

    // removeFromSuperview hands ownership back as a unique_ptr to the same object; a second call,
    // with no superview left, returns null.
    std::unique_ptr<View> detached = b.removeFromSuperview();
    EXPECT_EQ(detached.get(), &b);
    EXPECT_EQ(b.superview(), nullptr);
    EXPECT_EQ(b.removeFromSuperview(), nullptr);
}

TEST(ViewTest, WeakPointersReadNullOnceTheViewIsGone)
{
    auto root = std::make_unique<View>();
    View& child = root->addSubview(std::make_unique<View>());
    // A WeakPtr<View> converts to a WeakPtr<LayoutItem>, and both read the same view.
    WeakPtr<View> weakChild(child);
    WeakPtr<LayoutItem> weakItem = weakChild;
    WeakPtr<View> weakRoot = makeWeakPtr(*root);
    EXPECT_EQ(weakChild.get(), &child);
    EXPECT_EQ(weakItem.get(), &child);

    // The returned unique_ptr is discarded, so the child is destroyed and both weak pointers read
    // null.
    child.removeFromSuperview(); // dropped at once
    EXPECT_EQ(weakChild.get(), nullptr);
    EXPECT_EQ(weakItem.get(), nullptr);
    // Root's weak pointer stays set while root lives; after reset it tests false and equals a
    // default-constructed WeakPtr.
    EXPECT_TRUE(weakRoot);
    root.reset();
    EXPECT_FALSE(weakRoot);
    EXPECT_TRUE(weakRoot == WeakPtr<View>());
}

TEST(ViewTest, HitTestingFollowsTransformsOrderAndVisibility)
{
    View root({0, 0, 200, 200});
    View& back = root.addSubview(std::make_unique<View>(Rect(0, 0, 100, 100)));
    View& front = root.addSubview(std::make_unique<View>(Rect(50, 50, 100, 100)));
    // A bar 80 wide and 20 tall, turned a quarter: it covers x 90…110, y 110…190 of the root.
    View& turned = root.addSubview(std::make_unique<View>(Rect(60, 140, 80, 20)));
    turned.setTransform(AffineTransform::quarterTurns(1));

    // Both back and front contain (60, 60); front, added later, is the one returned.
    EXPECT_EQ(root.hitTest({60, 60}), &front);
    EXPECT_EQ(root.hitTest({10, 10}), &back);
    // (100, 180) lies only in the turned bar's area, x 90 to 110 and y 110 to 190.
    EXPECT_EQ(root.hitTest({100, 180}), &turned);
    EXPECT_EQ(root.hitTest({125, 145}), &front); // inside the untransformed bar, outside the turned one
    // (190, 190) is inside root but in no subview, so root itself is hit; (250, 10) is outside
    // root and gives null.
    EXPECT_EQ(root.hitTest({190, 190}), &root);
    EXPECT_EQ(root.hitTest({250, 10}), nullptr);

    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"hidden", [&] { front.setHidden(true); }},
        {"transparent", [&] { front.setAlpha(0); }},
        {"no interaction", [&] { front.setUserInteractionEnabled(false); }},
    };
    // Each case starts from front visible, opaque and interactive, then changes one property; each
    // of the three makes the hit fall through to back.
    for (auto& testCase : cases) {
        front.setHidden(false);
        front.setAlpha(1);
        front.setUserInteractionEnabled(true);
        testCase.change();
        EXPECT_EQ(root.hitTest({60, 60}), &back) << testCase.name;
    }
}

TEST(ViewTest, ConvertsPointsAndRectsThroughTransformsAndScrolledBounds)
{
    View root({0, 0, 300, 300});
    View& scroller = root.addSubview(std::make_unique<View>(Rect(10, 10, 200, 200)));
    // A bounds origin of y 50 shifts the scroller's content up by 50 within its frame.
    scroller.setBounds({0, 50, 200, 200}); // scrolled down by 50
    View& item = scroller.addSubview(std::make_unique<View>(Rect(20, 100, 40, 20)));
    View& turned = root.addSubview(std::make_unique<View>(Rect(100, 100, 40, 20)));
    turned.setTransform(AffineTransform::rotation(std::numbers::pi / 2));

    // Item's origin in root: 10 + 20 - 0 = 30 across and 10 + 100 - 50 = 60 down; with nullptr the
    // result matches root's, as root has no superview here.
    expectPointNear(item.convertPointToView({0, 0}, nullptr), {30, 60});
    expectPointNear(item.convertPointToView({0, 0}, &root), {30, 60});
    // The reverse conversion brings root's (30, 60) back to item's origin.
    expectPointNear(root.convertPointToView({30, 60}, &item), {0, 0});
    expectPointNear(item.convertPointFromView({30, 60}, nullptr), {0, 0});

    // The turned view's local origin (its top-left before turning) sits at the top right of its frame.
    Rect frame = turned.frame();
    // Unturned, the frame (100, 100, 40, 20) has center (120, 110); turned it is (110, 90, 20,
    // 40), and local (0, 0), 20 left and 10 above the center, rotates to 10 right and 20 above,
    // which is (130, 90).
    expectPointNear(turned.convertPointToView({0, 0}, &root), {frame.maxX(), frame.minY()});
    // Going to a view in another branch and back returns the starting point within tolerance.
    Point roundTrip = item.convertPointFromView(item.convertPointToView({5, 7}, &turned), &turned);
    expectPointNear(roundTrip, {5, 7});

    // A converted rect is the axis-aligned box around the turned bounds, which is the turned
    // view's frame.
    EXPECT_EQ(turned.convertRectToView(turned.bounds(), &root), frame);
    // The scroller's bounds offset cancels out in both directions, so item's bounds land on item's
    // frame in the scroller.
    EXPECT_EQ(item.convertRectToView(item.bounds(), &scroller), Rect(20, 100, 40, 20));
    EXPECT_EQ(scroller.convertRectFromView(item.bounds(), &item), Rect(20, 100, 40, 20));
}

TEST(ViewTest, AutoresizingFollowsTheSuperviewsSize)
{
    View root({0, 0, 100, 100});
    View& stretchy = root.addSubview(std::make_unique<View>(Rect(10, 10, 80, 20)));
    stretchy.setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleBottomMargin);
    View& pinnedRight = root.addSubview(std::make_unique<View>(Rect(70, 70, 20, 20)));
    pinnedRight.setAutoresizingMask(AutoresizingMask::FlexibleLeftMargin |
                                    AutoresizingMask::FlexibleTopMargin);
    View& fixed = root.addSubview(std::make_unique<View>(Rect(5, 5, 10, 10)));

    // Root grows 100 wide and 50 tall. Stretchy's flexible width takes the 100 (80 to 180) and its
    // bottom margin takes the height, so y stays 10; pinnedRight's left and top margins take both
    // (70 to 170, 70 to 120); fixed has no mask and keeps its frame.
    root.setFrame({0, 0, 200, 150});
    EXPECT_EQ(stretchy.frame(), Rect(10, 10, 180, 20));
    EXPECT_EQ(pinnedRight.frame(), Rect(170, 120, 20, 20));
    EXPECT_EQ(fixed.frame(), Rect(5, 5, 10, 10));

    root.setAutoresizesSubviews(false);
    // With autoresizesSubviews off, shrinking root back leaves stretchy at 180 wide.
    root.setFrame({0, 0, 100, 100});
    EXPECT_EQ(stretchy.frame(), Rect(10, 10, 180, 20));
}

TEST(ViewTest, LayoutPassRunsOncePerInvalidationTopDown)
{
    RecordingView root({0, 0, 100, 100});
    auto& child = root.addSubview(std::make_unique<RecordingView>(Rect(0, 0, 10, 10)));
    // The first pass lays out root and then child, once each.
    root.layoutIfNeeded();
    EXPECT_EQ(root.layoutCount, 1);
    EXPECT_EQ(child.layoutCount, 1);

    // Without a new invalidation a second call does nothing.
    root.layoutIfNeeded();
    EXPECT_EQ(root.layoutCount, 1);

    child.setNeedsLayout();
    // Invalidating only the child relays out only the child; root's count stays at one.
    child.layoutIfNeeded();
    EXPECT_EQ(child.layoutCount, 2);
    EXPECT_EQ(root.layoutCount, 1);

    // A size change asks for layout; calling layoutIfNeeded on a child lays out the ancestor first.
    root.setBounds({0, 0, 120, 100});
    child.layoutIfNeeded();
    EXPECT_EQ(root.layoutCount, 2);
}

// The root of a tree, as a window is: it hears what each change asks of the window's picture.
class InvalidationRecordingRoot : public View {
public:
    using View::View;
    // The flags accumulate with OR, so several invalidations between checks keep every kind seen,
    // in any order.
    void didInvalidateTree(Invalidation invalidation) override
    {
        redrawAsked = redrawAsked || invalidation == Invalidation::Redraw;
        placementAsked = placementAsked || invalidation == Invalidation::Placement;
    }
    // Clears both flags so a test sees only what a later change asks for.
    void forget() { redrawAsked = placementAsked = false; }
    bool redrawAsked{false};
    bool placementAsked{false};
};

// A view that only holds a native widget (a web view's page, laid over the window's picture) draws
// nothing there: moving, resizing, showing, hiding or removing it, or the plain views around it, asks
// only for the widget to be placed again. Anything drawn in or under what changed asks for a redraw.
TEST(ViewTest, ChangesToViewsThatDrawNothingAskOnlyForPlacement)
{
    struct Case {
        const char* what;
        // Fills the holder (a plain view in the root, holding a plain view as a web view's page is held).
        std::function<void(View& holder)> setUp;
        std::function<void(View& holder)> change;
        bool redraws;
    };
    auto drawnLabel = [](View& holder) {
        auto label = std::make_unique<Label>(Rect{0, 0, 100, 20});
        label->setText("广告");
        holder.addSubview(std::move(label));
    };
    // The label is the holder's last subview because drawnLabel adds it after the page view the
    // loop puts in first.
    auto labelIn = [](View& holder) { return static_cast<Label*>(holder.subviews().back()); };
    auto moveAway = [](View& holder) { holder.setCenter({100, 100}); };
    const Case cases[] = {
        {"moved",
         {},
         [](View& holder) {
             holder.setFrame({0, 40, 320, 50});
         },
         false},
        {"collapsed and restored",
         {},
         [](View& holder) {
             // The page is the holder's first subview, the plain view added before setUp runs.
             View& page = *holder.subviews().front();
             page.setFrame({0, 0, 320, 1});
             // The page ends back at the holder's bounds; its size changes twice, yet nothing it
             // shows is drawn.
             page.setFrame(holder.bounds());
         },
         false},
        {"shown", [](View& holder) { holder.setHidden(true); }, [](View& holder) { holder.setHidden(false); },
         false},
        {"faded", {}, [](View& holder) { holder.setAlpha(0.5); }, false},
        {"removed", {}, [](View& holder) { holder.removeFromSuperview(); }, false},
        {"laid out", {}, [](View& holder) { holder.setNeedsLayout(); }, false},
        {"moved with a clear background",
         [](View& holder) { holder.setBackgroundColor(Color::clearColor()); }, moveAway, false},
        {"moved with a hidden label",
         [&](View& holder) {
             drawnLabel(holder);
             labelIn(holder)->setHidden(true);
         },
         moveAway, false},
        {"moved with a background", [](View& holder) { holder.setBackgroundColor(Color::whiteColor()); },
         moveAway, true},
        {"moved with a border", [](View& holder) { holder.layer().setBorderWidth(1); }, moveAway, true},
        {"moved with a shadow", [](View& holder) { holder.layer().setShadowOpacity(0.5); }, moveAway, true},
        {"shown with a label",
         [&](View& holder) {
             drawnLabel(holder);
             holder.setHidden(true);
         },
         [](View& holder) { holder.setHidden(false); }, true},
        {"its label shown",
         [&](View& holder) {
             drawnLabel(holder);
             labelIn(holder)->setHidden(true);
         },
         [&](View& holder) { labelIn(holder)->setHidden(false); }, true},
        {"its label laid out", drawnLabel, [&](View& holder) { labelIn(holder)->setNeedsLayout(); }, true},
        {"its label's text", drawnLabel, [&](View& holder) { labelIn(holder)->setText("横幅"); }, true},
        {"removed with a label", drawnLabel, [](View& holder) { holder.removeFromSuperview(); }, true},
    };
    // Each case builds a fresh 320 by 480 root with a 50-tall holder at its bottom (y 430) holding
    // one plain page view.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        InvalidationRecordingRoot root({0, 0, 320, 480});
        auto& holder = root.addSubview(std::make_unique<View>(Rect{0, 430, 320, 50}));
        holder.addSubview(std::make_unique<View>(Rect{0, 0, 320, 50}));
        if (test.setUp)
            test.setUp(holder);
        // Laying out and clearing the flags after setUp means only the change itself is recorded.
        root.layoutIfNeeded();
        root.forget();
        test.change(holder);
        EXPECT_EQ(root.redrawAsked, test.redraws);
        // Even a change that draws nothing must at least ask for placement.
        EXPECT_TRUE(root.redrawAsked || root.placementAsked) << "the window hears of every change";
    }
}

TEST(ViewTest, TintIsInheritedAndAttachedObjectsAreTyped)
{
    View root;
    View& child = root.addSubview(std::make_unique<View>());
    // With no tint set anywhere the child reads systemBlue; root's tint reaches the child until
    // the child sets its own.
    EXPECT_EQ(child.tintColor(), Color::systemBlueColor());
    root.setTintColor(Color::redColor());
    EXPECT_EQ(child.tintColor(), Color::redColor());
    child.setTintColor(Color::greenColor());
    EXPECT_EQ(child.tintColor(), Color::greenColor());

    // attachedObject<T> returns the object only when the key exists and its object is a T; a wrong
    // type or a missing key both give null.
    child.setAttachedObject("key", std::make_shared<std::string>("value"));
    ASSERT_NE(child.attachedObject<std::string>("key"), nullptr);
    EXPECT_EQ(*child.attachedObject<std::string>("key"), "value");
    EXPECT_EQ(child.attachedObject<int>("key"), nullptr);
    EXPECT_EQ(child.attachedObject<std::string>("other"), nullptr);
    // Storing a null pointer under the key makes it read null again.
    child.setAttachedObject<std::string>("key", nullptr);
    EXPECT_EQ(child.attachedObject<std::string>("key"), nullptr);

    child.setTag(7);
    // viewWithTag finds the child below root; a tag no view uses gives null.
    EXPECT_EQ(root.viewWithTag(7), &child);
    EXPECT_EQ(root.viewWithTag(8), nullptr);
}

} // namespace
} // namespace platform

namespace platform {
namespace {

TEST(LayerTest, KeepsValuesInRangeAndSharesStateWithTheView)
{
    View view;
    Layer& layer = view.layer();
    EXPECT_FALSE(layer.hasShadow());
    // A fresh layer has no shadow and a shadow offset of (0, -3).
    EXPECT_EQ(layer.shadowOffset(), (Size{0, -3}));

    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> holds;
    } cases[] = {
        {"negative radius", [&] { layer.setCornerRadius(-4); }, [&] { return layer.cornerRadius() == 0; }},
        {"NaN border", [&] { layer.setBorderWidth(std::nan("")); }, [&] { return layer.borderWidth() == 0; }},
        {"opacity above one", [&] { layer.setShadowOpacity(3.0f); },
         [&] { return layer.shadowOpacity() == 1.0f && layer.hasShadow(); }},
        {"infinite offset ignored",
         [&] {
             // The whole offset is refused when one component is infinite, so y 2 is not applied
             // either and the default stays.
             layer.setShadowOffset({INFINITY, 2});
         },
         [&] {
             return layer.shadowOffset() == (Size{0, -3});
         }},
        {"clipping is the view's", [&] { view.setClipsToBounds(true); },
         [&] { return layer.masksToBounds(); }},
        {"background is the layer's", [&] { layer.setBackgroundColor(Color::redColor()); },
         [&] { return view.backgroundColor() == Color::redColor(); }},
        {"colour components clamped", [&] { layer.setBorderColor(Color(2, -1, std::nan(""), 0.5)); },
         [&] { return layer.borderColor() == Color(1, 0, 0, 0.5); }},
    };
    // Cases run in order on the same layer with no reset; the offset case relies on no earlier
    // case setting an offset. In the colour case 2 clamps to 1 and both -1 and NaN become 0.
    for (auto& testCase : cases) {
        testCase.set();
        EXPECT_TRUE(testCase.holds()) << testCase.name;
    }
    // fromRGB255 takes channels on the 0 to 255 scale; description writes each as two uppercase
    // hex digits with alpha last, 1.0 giving FF.
    EXPECT_EQ(Color::fromRGB255(202, 35, 41).description(), "#CA2329FF");
}

} // namespace
} // namespace platform
