/*
 * Checks how Storyboard parses documents and builds controllers from them, using a JSON document
 * embedded in the file: a navigation scene that wraps a list scene whose table has a prototype
 * cell. The test classes NameCell and ListScreen are registered in the shared ClassRegistry once
 * per suite, under the names the document uses. They record what the storyboard gives them through
 * setOutlet and performAction. Each test parses a fresh storyboard, instantiates controllers,
 * forces the view and layout, and then inspects outlets, properties, constraints and cells. Broken
 * documents are expected to give error values, and unknown classes null.
 */
#include "platform/ui/Storyboard.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestPrinters.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The prototype cell class, registered as "NameCell". It keeps its label outlet, counts "play"
// actions and notes whether that outlet was already set when awakeFromNib ran.
class NameCell : public TableViewCell {
public:
    // Any other property answers false, so the storyboard treats it as unknown. viewAs is a
    // dynamic_cast, so a destination that is not a Label still answers true but leaves the pointer
    // null.
    bool setOutlet(std::string_view property, const OutletValue& value) override
    {
        if (property != "nameLabel")
            return false;
        nameLabel = value.viewAs<Label>();
        return true;
    }
    bool performAction(std::string_view selector, View*) override
    {
        if (selector != "play")
            return false;
        ++plays;
        return true;
    }
    // The second test asserts this is true, which shows outlets are connected before awakeFromNib.
    void awakeFromNib() override { awokeWithLabel = nameLabel != nullptr; }

    Label* nameLabel{nullptr};
    bool awokeWithLabel{false};
    int plays{0};
};

// The controller for the "List" scene. The document's "dataSource" outlet, sourced from the table,
// makes it that table's data source: three rows, each cell dequeued from the "NameCell" prototype.
class ListScreen : public ViewController, public TableViewDataSource {
public:
    // Takes exactly three outlets. The document's "noSuchOutlet" falls through to false.
    bool setOutlet(std::string_view property, const OutletValue& value) override
    {
        if (property == "table")
            table = value.viewAs<TableView>();
        else if (property == "stripHeight")
            stripHeight = value.constraint;
        else if (property == "strip")
            strip = value.view;
        else
            return false;
        return true;
    }
    bool performAction(std::string_view selector, View* sender) override
    {
        if (selector != "filterPressed")
            return false;
        actions.push_back(sender);
        return true;
    }
    // Captured at viewDidLoad time. It is true only if every outlet was already connected, which
    // the first test checks. The weak constraint reads as expired when it was never set.
    void viewDidLoad() override { outletsAtLoad = table && strip && !stripHeight.expired(); }

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 3; }
    // The identifier matches the prototype's reuseIdentifier; per the storyboard format, each
    // dequeue builds a fresh copy.
    TableViewCell* tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        return table.dequeueReusableCellWithIdentifier("NameCell", indexPath);
    }

    TableView* table{nullptr};
    View* strip{nullptr};
    // Held weakly, so the tests lock it before use.
    std::weak_ptr<LayoutConstraint> stripHeight;
    std::vector<View*> actions;
    bool outletsAtLoad{false};
};

// The image name, the runtime attribute noSuchKey and the outlet noSuchOutlet match nothing, so
// they exercise the logged-and-ignored paths. The strip's four constraints fix its height, bottom
// and sides.
constexpr const char* document = R"json({
  "initialScene": "HomeVC",
  "scenes": [
    { "identifier": "HomeVC", "class": "NavigationController", "root": "List" },
    { "identifier": "List", "class": "ListScreen", "title": "Phrases",
      "view": { "id": "root", "frame": [0, 0, 320, 480], "properties": { "backgroundColor": "#D2D3D6" },
        "subviews": [
          { "id": "table", "class": "TableView", "frame": [0, 0, 320, 400],
            "properties": { "rowHeight": 50, "scrollEnabled": false },
            "prototypeCells": [
              { "reuseIdentifier": "NameCell", "class": "NameCell", "frame": [0, 0, 320, 50],
                "properties": { "selectionStyle": "none" },
                "subviews": [ { "id": "name", "class": "Label", "frame": [10, 10, 200, 30],
                                "properties": { "text": "name", "textAlignment": "center", "font": { "system": 17, "weight": "bold" } } },
                              { "id": "play", "class": "Button", "frame": [260, 5, 40, 40], "properties": { "image": "no such image" } } ],
                "outlets": [ { "property": "nameLabel", "destination": "name" } ],
                "actions": [ { "source": "play", "selector": "play" } ] } ] },
          { "id": "strip", "frame": [0, 400, 320, 80], "translatesAutoresizingMaskIntoConstraints": false,
            "userDefinedRuntimeAttributes": { "layer.cornerRadius": 6, "noSuchKey": 1 } },
          { "id": "filter", "class": "Button", "frame": [0, 0, 40, 40], "properties": { "title": "Filter", "accessibilityLabel": "filter" } }
        ],
        "constraints": [
          { "id": "stripHeight", "first": "strip", "firstAttribute": "height", "constant": 60 },
          { "first": "strip", "firstAttribute": "bottom", "second": "@bottomLayoutGuide", "secondAttribute": "top" },
          { "first": "strip", "firstAttribute": "left", "second": "@view", "secondAttribute": "left" },
          { "first": "strip", "firstAttribute": "right", "second": "@view", "secondAttribute": "right" }
        ] },
      "outlets": [
        { "property": "table", "destination": "table" },
        { "property": "strip", "destination": "strip" },
        { "property": "stripHeight", "destination": "stripHeight" },
        { "source": "table", "property": "dataSource", "destination": "@controller" },
        { "property": "noSuchOutlet", "destination": "table" }
      ],
      "actions": [ { "source": "filter", "event": "touchUpInside", "selector": "filterPressed" } ] }
  ]
})json";

class StoryboardTest : public testing::Test {
protected:
    // Runs once before the suite's tests. Instantiation looks classes up by name, so ListScreen is
    // registered as a ViewController and NameCell as a View.
    static void SetUpTestSuite()
    {
        registerPlatformUIClasses();
        ClassRegistry::shared().registerClass<ViewController>("ListScreen",
                                                              [] { return std::make_unique<ListScreen>(); });
        ClassRegistry::shared().registerClass<View>("NameCell", [] { return std::make_unique<NameCell>(); });
    }
    // Uses parse with the name "Main", so no bundle is needed. A parse error is a non-fatal
    // failure carrying the error's description, and the result is null.
    std::shared_ptr<Storyboard> load(const char* text = document)
    {
        auto storyboard = Storyboard::parse(text, "Main");
        EXPECT_FALSE(storyboard.isError())
            << (storyboard.isError() ? storyboard.error().localizedDescription() : "");
        return storyboard.isError() ? nullptr : storyboard.releaseValue();
    }
};

TEST_F(StoryboardTest, SceneBuildsItsViewLazilyWithOutletsBeforeViewDidLoad)
{
    auto storyboard = load();
    auto controller = storyboard->instantiateViewControllerWithIdentifier("List");
    auto* screen = dynamic_cast<ListScreen*>(controller.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->storyboard(), storyboard.get());
    EXPECT_EQ(screen->title(), "Phrases");
    // Until view() is called, nothing is built and no outlet is set.
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_EQ(screen->table, nullptr);

    // The first view() call builds the tree, connects outlets and then runs viewDidLoad.
    View& root = screen->view();
    EXPECT_TRUE(screen->outletsAtLoad);
    // "#D2D3D6" reads as 0xD2=210, 0xD3=211, 0xD6=214.
    EXPECT_EQ(root.backgroundColor(), Color::fromRGB255(210, 211, 214));
    // This outlet's source is the table, so the table receives the controller.
    EXPECT_EQ(screen->table->dataSource(), screen);
    EXPECT_FALSE(screen->table->isScrollEnabled());
    // noSuchKey in the same attributes must not stop layer.cornerRadius from applying.
    EXPECT_EQ(screen->strip->layer().cornerRadius(), 6)
        << "runtime attributes apply; unknown ones are skipped";

    // The constraints place the strip on the bottom guide; its outlet changes the height.
    root.layoutIfNeeded();
    // The bottom is pinned to the guide at the root's 480 and the height is 60, so the top is 480
    // − 60 = 420. Left and right pinned to the root give x 0 and width 320.
    EXPECT_EQ(screen->strip->frame(), Rect(0, 420, 320, 60));
    ASSERT_TRUE(screen->stripHeight.lock());
    // With the constant at 0 and the bottom still at 480, the frame collapses to y 480, height 0.
    ASSERT_FALSE(screen->stripHeight.lock()->setConstant(0).isError());
    root.layoutIfNeeded();
    EXPECT_EQ(screen->strip->frame(), Rect(0, 480, 320, 0));
}

TEST_F(StoryboardTest, PrototypeCellsAndActionsAreWired)
{
    auto storyboard = load();
    auto controller = storyboard->instantiateViewControllerWithIdentifier("List");
    auto& screen = static_cast<ListScreen&>(*controller);
    // Layout makes the table compute its geometry and ask its data source for the visible cells.
    screen.view().layoutIfNeeded();
    TableView& table = *screen.table;
    EXPECT_EQ(table.rowHeight(), 50);
    // With 50-point rows, row 2 starts at 100, inside the 400-point table, so it has a visible
    // cell.
    auto* cell = dynamic_cast<NameCell*>(table.cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->awokeWithLabel);
    EXPECT_EQ(cell->nameLabel->text(), "name");
    // A cell's subviews go into its content view, not into the cell itself.
    EXPECT_EQ(cell->nameLabel->superview(), &cell->contentView());
    EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_NE(cell, table.cellForRowAtIndexPath({0, 1})) << "every row gets its own copy";

    // Index 1 is the "play" button, which comes after the label in document order.
    auto* play = dynamic_cast<Button*>(cell->contentView().subviews().at(1));
    ASSERT_NE(play, nullptr);
    // The action names no target, so it goes to the owner, here the cell.
    play->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(cell->plays, 1);

    // The last subview is "filter". Its action goes to the controller, with the button as sender.
    auto* filter = dynamic_cast<Button*>(screen.view().subviews().back());
    ASSERT_NE(filter, nullptr);
    filter->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(screen.actions, std::vector<View*>{filter});
}

TEST_F(StoryboardTest, NavigationEmbeddingAndInitialScene)
{
    auto storyboard = load();
    // "HomeVC" is a NavigationController whose "root" scene "List" gives a fresh ListScreen on
    // top.
    auto initial = storyboard->instantiateInitialViewController();
    auto* navigation = dynamic_cast<NavigationController*>(initial.get());
    ASSERT_NE(navigation, nullptr);
    ASSERT_NE(dynamic_cast<ListScreen*>(navigation->topViewController()), nullptr);
    EXPECT_EQ(navigation->topViewController()->navigationController(), navigation);
    EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("Missing"), nullptr);
    // The identifiers come back in document order.
    EXPECT_EQ(storyboard->sceneIdentifiers(), (std::vector<std::string>{"HomeVC", "List"}));
}

TEST_F(StoryboardTest, BadDocumentsAreErrorsAndUnknownClassesGiveNothing)
{
    // In order: not JSON, scenes not an array, a scene without an identifier, a duplicate
    // identifier, and an initialScene that names no scene.
    const char* bad[] = {
        "not json",
        R"({"scenes": {}})",
        R"({"scenes": [ { "class": "ViewController" } ]})",
        R"({"scenes": [ { "identifier": "A" }, { "identifier": "A" } ]})",
        R"({"initialScene": "B", "scenes": [ { "identifier": "A" } ]})",
    };
    for (const char* text : bad)
        EXPECT_TRUE(Storyboard::parse(text, "Bad").isError()) << text;

    // This document parses. Its faults only show at instantiation: an unknown controller class, a
    // navigation scene rooted on itself, an unknown view class, a text frame component, an unknown
    // enum name and a constraint naming no view.
    auto storyboard = load(R"({"scenes": [ { "identifier": "A", "class": "NoSuchController" },
        { "identifier": "Loop", "class": "NavigationController", "root": "Loop" },
        { "identifier": "B", "view": { "class": "NoSuchView", "frame": [0, 0, "wide", 1],
          "subviews": [ { "class": "Label", "properties": { "textAlignment": "sideways", "numberOfLines": 0 } } ],
          "constraints": [ { "first": "nobody", "firstAttribute": "width", "constant": 1 } ] } } ]})");
    EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("A"), nullptr);
    // A navigation scene whose root is its own identifier answers null.
    EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("Loop"), nullptr);
    auto plain = storyboard->instantiateViewControllerWithIdentifier("B");
    ASSERT_NE(plain, nullptr);
    // Despite the unknown root class and the bad values, the root still holds the Label subview.
    EXPECT_EQ(plain->view().subviewCount(), 1u) << "what can be built is built";
}

TEST_F(StoryboardTest, ViewValuesByKey)
{
    Label label;
    // 0xCA, 0x23, 0x29 are 202, 35, 41.
    EXPECT_TRUE(setViewValueForKey(label, "textColor", Value("#CA2329")));
    EXPECT_EQ(label.textColor(), Color::fromRGB255(202, 35, 41));
    EXPECT_TRUE(
        setViewValueForKey(label, "backgroundColor",
                           Value(Dictionary{{"red", 10}, {"green", 20}, {"blue", 30}, {"alpha", 0.5}})));
    // Channels are on a 0–255 scale and alpha on 0–1, so 0.5 is taken as is.
    EXPECT_EQ(label.backgroundColor(), Color::fromRGB255(10, 20, 30, 0.5));
    // Non-hex digits are rejected.
    EXPECT_FALSE(setViewValueForKey(label, "textColor", Value("#XYZXYZ")));
    // The three-digit short form is not accepted; only six or eight digits are.
    EXPECT_FALSE(setViewValueForKey(label, "textColor", Value("#fff")));
    // A label has no image key.
    EXPECT_FALSE(setViewValueForKey(label, "image", Value("back")));
    EXPECT_TRUE(setViewValueForKey(label, "hidden", Value(true)));
    EXPECT_TRUE(label.isHidden());
    // alpha needs a number, and an array has the wrong shape.
    EXPECT_FALSE(setViewValueForKey(label, "alpha", Value(Array{})));
    SearchBar bar;
    EXPECT_TRUE(setViewValueForKey(bar, "placeholder", Value("Search phrases")));
    EXPECT_EQ(bar.placeholder(), "Search phrases");
}

} // namespace
} // namespace platform
