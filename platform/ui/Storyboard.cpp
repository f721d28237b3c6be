/*
 * Reads a JSON storyboard, checks that every scene has a unique identifier and that any initial
 * scene exists, and builds view controllers from named scenes on request. A navigation scene
 * builds and pushes its root scene at once; any other scene gets a view loader that, when the
 * controller first needs its view, builds the view tree from the scene's node, installs its
 * constraints and then connects outlets and actions, all through one BuildContext. Prototype cells
 * register factories that run the same build, install and connect steps for each new cell.
 * Malformed views, constraints, outlets and actions are logged to stderr and skipped.
 */
#include "platform/ui/Storyboard.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <cstdio>
#include <map>
#include <set>

namespace platform {

namespace {

// Lets stringFor return a reference when a key is missing.
const std::string emptyString;
// How deeply navigation scenes may nest through their roots before the chain is taken to embed
// itself.
constexpr int maximumEmbeddingDepth = 8;

// Every storyboard error has this domain and code 1; the message carries the storyboard's name and
// the problem.
Error storyboardError(const std::string& name, const std::string& problem)
{
    return Error("platform.ui.storyboard", 1, "Storyboard \"" + name + "\": " + problem);
}

void logProblem(const std::string& problem)
{
    std::fprintf(stderr, "Storyboard: %s\n", problem.c_str());
}

// A missing key and a non-string value both give the empty string, which callers treat as "not
// given".
const std::string& stringFor(const Dictionary& node, std::string_view key)
{
    const std::string* text = node.getString(key);
    return text ? *text : emptyString;
}

// Null both when the key is missing and when its value is not an array.
const Array* arrayFor(const Dictionary& node, std::string_view key)
{
    const Value* value = node.get(key);
    return value ? value->asArray() : nullptr;
}

// Exactly four entries, read as x, y, width, height; a rect with any non-finite part is refused.
std::optional<Rect> rectFrom(const Value& value)
{
    const Array* numbers = value.asArray();
    if (!numbers || numbers->size() != 4)
        return std::nullopt;
    Rect rect{(*numbers)[0].doubleValue(), (*numbers)[1].doubleValue(), (*numbers)[2].doubleValue(),
              (*numbers)[3].doubleValue()};
    return rect.isFinite() ? std::optional<Rect>(rect) : std::nullopt;
}

// Names are or-ed together; one unknown name refuses the whole mask, and an empty list gives None.
std::optional<AutoresizingMask> maskFrom(const Value& value)
{
    static const std::map<std::string, AutoresizingMask, std::less<>> names{
        {"flexibleLeftMargin", AutoresizingMask::FlexibleLeftMargin},
        {"flexibleWidth", AutoresizingMask::FlexibleWidth},
        {"flexibleRightMargin", AutoresizingMask::FlexibleRightMargin},
        {"flexibleTopMargin", AutoresizingMask::FlexibleTopMargin},
        {"flexibleHeight", AutoresizingMask::FlexibleHeight},
        {"flexibleBottomMargin", AutoresizingMask::FlexibleBottomMargin},
    };
    const Array* list = value.asArray();
    if (!list)
        return std::nullopt;
    AutoresizingMask mask = AutoresizingMask::None;
    for (auto& entry : *list) {
        auto found = names.find(entry.stringValue());
        if (found == names.end())
            return std::nullopt;
        mask = mask | found->second;
    }
    return mask;
}

std::optional<LayoutAttribute> attributeFrom(const std::string& name)
{
    static const std::map<std::string, LayoutAttribute, std::less<>> names{
        {"left", LayoutAttribute::Left},
        {"right", LayoutAttribute::Right},
        {"top", LayoutAttribute::Top},
        {"bottom", LayoutAttribute::Bottom},
        {"leading", LayoutAttribute::Leading},
        {"trailing", LayoutAttribute::Trailing},
        {"width", LayoutAttribute::Width},
        {"height", LayoutAttribute::Height},
        {"centerX", LayoutAttribute::CenterX},
        {"centerY", LayoutAttribute::CenterY},
        {"lastBaseline", LayoutAttribute::LastBaseline},
        {"baseline", LayoutAttribute::Baseline},
        {"firstBaseline", LayoutAttribute::FirstBaseline},
        {"leftMargin", LayoutAttribute::LeftMargin},
        {"rightMargin", LayoutAttribute::RightMargin},
        {"topMargin", LayoutAttribute::TopMargin},
        {"bottomMargin", LayoutAttribute::BottomMargin},
        {"leadingMargin", LayoutAttribute::LeadingMargin},
        {"trailingMargin", LayoutAttribute::TrailingMargin},
        {"centerXWithinMargins", LayoutAttribute::CenterXWithinMargins},
        {"centerYWithinMargins", LayoutAttribute::CenterYWithinMargins},
        {"notAnAttribute", LayoutAttribute::NotAnAttribute},
    };
    auto found = names.find(name);
    return found == names.end() ? std::nullopt : std::optional<LayoutAttribute>(found->second);
}

std::optional<ControlEvents> eventsFrom(const std::string& name)
{
    static const std::map<std::string, ControlEvents, std::less<>> names{
        {"touchDown", ControlEvents::TouchDown},           {"touchUpInside", ControlEvents::TouchUpInside},
        {"touchUpOutside", ControlEvents::TouchUpOutside}, {"valueChanged", ControlEvents::ValueChanged},
        {"editingChanged", ControlEvents::EditingChanged}, {"editingDidEnd", ControlEvents::EditingDidEnd},
    };
    // A missing or empty event name means touchUpInside.
    auto found = names.find(name.empty() ? std::string_view("touchUpInside") : std::string_view(name));
    return found == names.end() ? std::nullopt : std::optional<ControlEvents>(found->second);
}

// What one scene or cell copy is being built with: the views and constraints by id, the owner.
struct BuildContext {
    // Null while a cell is built.
    ViewController* controller{nullptr};
    View* rootView{nullptr};
    // Null while a scene is built; set only after the cell's tree exists.
    ReusableCell* cell{nullptr};
    // Ids to raw pointers into the tree the root view owns; one map for the whole scene or cell,
    // so ids are shared across nesting levels.
    std::map<std::string, View*, std::less<>> views;
    std::map<std::string, std::shared_ptr<LayoutConstraint>, std::less<>> constraints;
    // Each constraint node with the view that listed it, gathered during buildView and installed
    // only after the whole tree exists, so a constraint may name views declared after it.
    std::vector<std::pair<View*, Dictionary>> pendingConstraints;
    // The name an outlet's source or an action's target falls back to.
    std::string owner;
};

// Declared ahead because cell factories and prototype registration lead back into it.
std::unique_ptr<View> buildView(const Dictionary& node, std::string_view defaultClass, BuildContext&);

template<typename Cell>
std::unique_ptr<Cell> buildCell(const Dictionary& node, std::string_view defaultClass);

// Only table and collection views take prototypes; each other kind logs and ignores them, as does
// each entry that is not a dictionary or has no reuse identifier.
void registerPrototypes(View& view, const Array& prototypes)
{
    auto* table = dynamic_cast<TableView*>(&view);
    auto* collection = dynamic_cast<CollectionView*>(&view);
    if (!table && !collection) {
        logProblem("prototype cells on a " + std::string(view.className()) + " are ignored");
        return;
    }
    for (auto& prototype : prototypes) {
        const Dictionary* node = prototype.asDictionary();
        const std::string& identifier = node ? stringFor(*node, "reuseIdentifier") : emptyString;
        if (identifier.empty()) {
            logProblem("a prototype cell without a reuse identifier is ignored");
            continue;
        }
        // Each dequeue builds a fresh copy from the node (which shares the document's storage).
        Dictionary copy = *node;
        if (table) {
            table->registerCellFactory(identifier,
                                       [copy] { return buildCell<TableViewCell>(copy, "TableViewCell"); });
            // Each prototype with a row height sets the table's single row height, so the last
            // such prototype wins.
            if (const Value* rowHeight = copy.get("rowHeight"))
                table->setRowHeight(rowHeight->doubleValue());
        } else {
            collection->registerCellFactory(
                identifier, [copy] { return buildCell<CollectionViewCell>(copy, "CollectionViewCell"); });
        }
    }
}

// The class falls back to defaultClass; an unknown class logs and uses a plain View so the rest of
// the node still applies.
std::unique_ptr<View> buildView(const Dictionary& node, std::string_view defaultClass, BuildContext& context)
{
    std::string className = stringFor(node, "class");
    if (className.empty())
        className = defaultClass;
    std::unique_ptr<View> view = ClassRegistry::shared().create<View>(className);
    if (!view) {
        logProblem("unknown view class \"" + className + "\"; a plain view stands in");
        view = std::make_unique<View>();
    }
    if (const Value* frame = node.get("frame")) {
        if (auto rect = rectFrom(*frame))
            view->setFrame(*rect);
        else
            logProblem("a frame that is not four finite numbers is ignored");
    }
    if (const Value* mask = node.get("autoresizingMask")) {
        if (auto parsed = maskFrom(*mask))
            view->setAutoresizingMask(*parsed);
        else
            logProblem("an autoresizing mask with unknown names is ignored");
    }
    // Any value is accepted here and read as a boolean.
    if (const Value* translates = node.get("translatesAutoresizingMaskIntoConstraints"))
        view->setTranslatesAutoresizingMaskIntoConstraints(translates->boolValue());
    if (const Value* properties = node.get("properties"); properties && properties->asDictionary()) {
        for (auto& [key, value] : *properties->asDictionary()) {
            if (!setViewValueForKey(*view, key, value))
                logProblem("unknown property \"" + key + "\" of " + className + " ignored");
        }
    }
    // A repeated id replaces the earlier view in the map, so the later view wins.
    const std::string& identifier = stringFor(node, "id");
    if (!identifier.empty())
        context.views[identifier] = view.get();

    auto* cell = dynamic_cast<ReusableCell*>(view.get());
    // A cell's children go into its content view, not into the cell itself.
    View& container = cell ? cell->contentView() : *view;
    if (const Array* subviews = arrayFor(node, "subviews")) {
        for (auto& child : *subviews) {
            if (const Dictionary* childNode = child.asDictionary())
                container.addSubview(buildView(*childNode, "View", context));
        }
    }
    if (const Array* prototypes = arrayFor(node, "prototypeCells"))
        registerPrototypes(*view, *prototypes);
    // Constraints are only queued here; installConstraints creates them once the whole tree is
    // built.
    if (const Array* constraints = arrayFor(node, "constraints")) {
        for (auto& constraint : *constraints) {
            if (const Dictionary* constraintNode = constraint.asDictionary())
                context.pendingConstraints.emplace_back(view.get(), *constraintNode);
        }
    }
    // Runtime attributes come last, over the frame and the subtree, as the platform applies them.
    if (const Value* attributes = node.get("userDefinedRuntimeAttributes");
        attributes && attributes->asDictionary()) {
        // Applied like "properties", but failures get their own message.
        for (auto& [key, value] : *attributes->asDictionary()) {
            if (!setViewValueForKey(*view, key, value))
                std::fprintf(stderr,
                             "Storyboard: %s is not key value coding-compliant for the key \"%s\"; ignored\n",
                             className.c_str(), key.c_str());
        }
    }
    return view;
}

// Special names come first: @view is the root, @cell the cell, and the layout guides only when a
// controller is being built; anything else is an id, and an unknown one gives null.
LayoutItem* resolveItem(const std::string& name, BuildContext& context)
{
    if (name == "@view")
        return context.rootView;
    if (name == "@cell")
        return context.cell;
    if (context.controller && name == "@topLayoutGuide")
        return &context.controller->topLayoutGuide();
    if (context.controller && name == "@bottomLayoutGuide")
        return &context.controller->bottomLayoutGuide();
    auto found = context.views.find(name);
    return found == context.views.end() ? nullptr : found->second;
}

// Installs the queued constraints in their order and empties the queue, so a second call installs
// nothing twice.
void installConstraints(BuildContext& context)
{
    for (auto& [holder, node] : context.pendingConstraints) {
        LayoutItem* first = resolveItem(stringFor(node, "first"), context);
        auto firstAttribute = attributeFrom(stringFor(node, "firstAttribute"));
        const std::string& secondName = stringFor(node, "second");
        LayoutItem* second = secondName.empty() ? nullptr : resolveItem(secondName, context);
        // With no second item the constraint is a constant one and its second attribute is
        // NotAnAttribute; a named second item that does not resolve refuses the constraint.
        auto secondAttribute = secondName.empty()
                                   ? std::optional<LayoutAttribute>(LayoutAttribute::NotAnAttribute)
                                   : attributeFrom(stringFor(node, "secondAttribute"));
        if (!first || !firstAttribute || !secondAttribute || (!secondName.empty() && !second)) {
            logProblem("a constraint with an unknown item or attribute is ignored");
            continue;
        }
        const std::string& relationName = stringFor(node, "relation");
        // A missing or unrecognised relation means Equal.
        LayoutRelation relation = relationName == "lessThanOrEqual"      ? LayoutRelation::LessThanOrEqual
                                  : relationName == "greaterThanOrEqual" ? LayoutRelation::GreaterThanOrEqual
                                                                         : LayoutRelation::Equal;
        // The multiplier defaults to 1 and is used only when there is a second item.
        double multiplier = node.contains("multiplier") ? node.valueForKey("multiplier").doubleValue() : 1.0;
        double constant = node.valueForKey("constant").doubleValue();
        auto created = second ? LayoutConstraint::create(*first, *firstAttribute, relation, second,
                                                         *secondAttribute, multiplier, constant)
                              : LayoutConstraint::createConstant(*first, *firstAttribute, relation, constant);
        if (created.isError()) {
            logProblem("a constraint is refused: " + created.error().localizedDescription());
            continue;
        }
        auto constraint = created.releaseValue();
        // A refused priority is logged, but the constraint is still recorded and installed.
        if (node.contains("priority")) {
            auto prioritised = constraint->setPriority(
                static_cast<LayoutPriority>(node.valueForKey("priority").doubleValue()));
            if (prioritised.isError())
                logProblem("a constraint's priority is refused: " +
                           prioritised.error().localizedDescription());
        }
        const std::string& identifier = stringFor(node, "id");
        if (!identifier.empty()) {
            constraint->setIdentifier(identifier);
            // Recorded so outlets, which connect runs after this, can point at the constraint.
            context.constraints[identifier] = constraint;
        }
        // Installed on the view whose node listed the constraint.
        if (auto added = holder->addConstraint(constraint); added.isError())
            logProblem("a constraint cannot be installed: " + added.error().localizedDescription());
    }
    context.pendingConstraints.clear();
}

// The object behind a name, as an outlet's destination.
OutletValue outletValueFor(const std::string& name, BuildContext& context)
{
    OutletValue value;
    // At most one field is set; an unknown name leaves all empty, and a view id wins over a
    // constraint id that is the same.
    if (name == "@controller") {
        value.controller = context.controller;
    } else if (name == "@view") {
        value.view = context.rootView;
    } else if (name == "@cell") {
        value.view = context.cell;
    } else if (auto view = context.views.find(name); view != context.views.end()) {
        value.view = view->second;
    } else if (auto constraint = context.constraints.find(name); constraint != context.constraints.end()) {
        value.constraint = constraint->second;
    }
    return value;
}

StoryboardConnectable* connectableFor(const std::string& name, BuildContext& context)
{
    if (name == "@controller")
        return context.controller;
    // Only the controller, the cell, or a view by id that implements StoryboardConnectable can be
    // a source or target; anything else gives null.
    if (name == "@cell")
        return context.cell;
    auto view = context.views.find(name);
    return view == context.views.end() ? nullptr : dynamic_cast<StoryboardConnectable*>(view->second);
}

// Data sources and delegates of lists and text inputs, set on the view itself.
bool connectListOutlet(View& source, const std::string& property, const OutletValue& destination)
{
    // The destination as the polymorphic object it is, so it can be asked for the interfaces.
    auto interface = [&destination]<typename Interface>(Interface*) -> WeakPtr<Interface> {
        // dynamic_cast gives a null interface pointer when the destination does not implement the
        // interface.
        if (destination.controller)
            return {WeakPtr<ViewController>(destination.controller),
                    dynamic_cast<Interface*>(destination.controller)};
        return {WeakPtr<View>(destination.view), dynamic_cast<Interface*>(destination.view)};
    };
    // Table and collection views take dataSource and delegate, while search bars, text fields and
    // scroll views take only delegate; true tells connect that the outlet was handled here and
    // setOutlet is not needed.
    if (auto* table = dynamic_cast<TableView*>(&source)) {
        if (property == "dataSource")
            return table->setDataSource(interface(static_cast<TableViewDataSource*>(nullptr))), true;
        if (property == "delegate")
            return table->setDelegate(interface(static_cast<TableViewDelegate*>(nullptr))), true;
    }
    if (auto* collection = dynamic_cast<CollectionView*>(&source)) {
        if (property == "dataSource")
            return collection->setDataSource(interface(static_cast<CollectionViewDataSource*>(nullptr))),
                   true;
        if (property == "delegate")
            return collection->setDelegate(interface(static_cast<CollectionViewDelegate*>(nullptr))), true;
    }
    if (auto* searchBar = dynamic_cast<SearchBar*>(&source); searchBar && property == "delegate")
        return searchBar->setDelegate(interface(static_cast<SearchBarDelegate*>(nullptr))), true;
    if (auto* field = dynamic_cast<TextField*>(&source); field && property == "delegate")
        return field->setDelegate(interface(static_cast<TextFieldDelegate*>(nullptr))), true;
    if (auto* scroll = dynamic_cast<ScrollView*>(&source); scroll && property == "delegate")
        return scroll->setDelegate(interface(static_cast<ScrollViewDelegate*>(nullptr))), true;
    return false;
}

// Outlets are connected before actions.
void connect(const Dictionary& owner, BuildContext& context)
{
    if (const Array* outlets = arrayFor(owner, "outlets")) {
        for (auto& entry : *outlets) {
            const Dictionary* outlet = entry.asDictionary();
            if (!outlet)
                continue;
            std::string sourceName = stringFor(*outlet, "source");
            if (sourceName.empty())
                sourceName = context.owner;
            const std::string& property = stringFor(*outlet, "property");
            OutletValue destination = outletValueFor(stringFor(*outlet, "destination"), context);
            bool connected = false;
            // A source with a view id first tries the list outlets, and only then the source's own
            // setOutlet.
            if (auto view = context.views.find(sourceName); view != context.views.end())
                connected = connectListOutlet(*view->second, property, destination);
            if (!connected) {
                if (auto* source = connectableFor(sourceName, context))
                    connected = source->setOutlet(property, destination);
            }
            if (!connected)
                logProblem("outlet \"" + property + "\" of \"" + sourceName + "\" is not connected");
        }
    }
    if (const Array* actions = arrayFor(owner, "actions")) {
        for (auto& entry : *actions) {
            const Dictionary* action = entry.asDictionary();
            if (!action)
                continue;
            auto source = context.views.find(stringFor(*action, "source"));
            // An action's source must be a Control found by id.
            auto* control = source == context.views.end() ? nullptr : dynamic_cast<Control*>(source->second);
            std::string targetName = stringFor(*action, "target");
            if (targetName.empty())
                targetName = context.owner;
            StoryboardConnectable* target = connectableFor(targetName, context);
            // The target must also be Weakable, because addTarget takes the target as a Weakable.
            auto* weakTarget = dynamic_cast<Weakable*>(target);
            auto events = eventsFrom(stringFor(*action, "event"));
            std::string selector = stringFor(*action, "selector");
            if (!control || !target || !weakTarget || !events || selector.empty()) {
                logProblem("action \"" + selector + "\" is not connected");
                continue;
            }
            control->addTarget(
                *weakTarget,
                [target, selector](Control& sender) {
                    if (!target->performAction(selector, &sender))
                        logProblem("unrecognised action \"" + selector + "\"");
                },
                *events);
        }
    }
}

// Each call builds a fresh copy with its own context, so ids never cross between cells.
template<typename Cell> std::unique_ptr<Cell> buildCell(const Dictionary& node, std::string_view defaultClass)
{
    BuildContext context;
    context.owner = "@cell";
    std::unique_ptr<View> view = buildView(node, defaultClass, context);
    auto* cell = dynamic_cast<Cell*>(view.get());
    if (!cell) {
        logProblem("prototype \"" + stringFor(node, "reuseIdentifier") + "\" is no cell of the list's kind");
        return nullptr;
    }
    // The View pointer is released only after the cast succeeds, handing ownership to a pointer of
    // the cell's own type.
    view.release();
    std::unique_ptr<Cell> owned(cell);
    context.cell = cell;
    context.rootView = cell;
    installConstraints(context);
    connect(node, context);
    // Called after constraints and outlets, so the cell sees everything connected.
    owned->awakeFromNib();
    return owned;
}

} // namespace

Storyboard::Storyboard(std::string name, Value document)
    : m_name(std::move(name)), m_document(std::move(document))
{
}

// Looks for "<name>.storyboard.json" in the main bundle; a read error is passed on unchanged.
ErrorOr<std::shared_ptr<Storyboard>> Storyboard::named(std::string_view name)
{
    auto path = Bundle::main().pathForResource(name, "storyboard.json");
    if (!path)
        return storyboardError(std::string(name),
                               "no file \"" + std::string(name) + ".storyboard.json\" in the bundle");
    auto text = readFile(*path);
    if (text.isError())
        return text.releaseError();
    return parse(text.value(), std::string(name));
}

// Checks only the top-level shape: a root dictionary with a "scenes" array, each scene a
// dictionary with a unique non-empty identifier, and an initial scene, if named, among them.
ErrorOr<std::shared_ptr<Storyboard>> Storyboard::parse(std::string_view json, std::string name)
{
    auto document = parseJson(json);
    if (document.isError())
        return storyboardError(name, document.error().localizedDescription());
    const Dictionary* root = document.value().asDictionary();
    const Array* scenes = root ? arrayFor(*root, "scenes") : nullptr;
    if (!scenes)
        return storyboardError(name, "no \"scenes\" array");
    std::set<std::string> identifiers;
    for (auto& scene : *scenes) {
        const Dictionary* node = scene.asDictionary();
        const std::string& identifier = node ? stringFor(*node, "identifier") : emptyString;
        if (identifier.empty())
            return storyboardError(name, "a scene without an identifier");
        if (!identifiers.insert(identifier).second)
            return storyboardError(name, "two scenes named \"" + identifier + "\"");
    }
    const std::string& initial = stringFor(*root, "initialScene");
    if (!initial.empty() && !identifiers.contains(initial))
        return storyboardError(name, "the initial scene \"" + initial + "\" does not exist");
    // Returned as a shared pointer because controllers keep the storyboard through
    // shared_from_this.
    return std::shared_ptr<Storyboard>(new Storyboard(std::move(name), document.releaseValue()));
}

std::vector<std::string> Storyboard::sceneIdentifiers() const
{
    std::vector<std::string> identifiers;
    // Dereferences without checks, relying on parse having checked the root, the scenes array and
    // each scene.
    for (auto& scene : *m_document.asDictionary()->get("scenes")->asArray())
        identifiers.push_back(stringFor(*scene.asDictionary(), "identifier"));
    return identifiers;
}

const Value* Storyboard::scene(std::string_view identifier) const
{
    // A linear scan; parse made the identifiers unique, so the first match is the only one.
    for (auto& scene : *m_document.asDictionary()->get("scenes")->asArray()) {
        if (stringFor(*scene.asDictionary(), "identifier") == identifier)
            return &scene;
    }
    return nullptr;
}

std::unique_ptr<ViewController> Storyboard::instantiateInitialViewController()
{
    const std::string& initial = stringFor(*m_document.asDictionary(), "initialScene");
    // Not a fault: an app whose delegate builds its own root names no initial scene.
    if (initial.empty())
        return nullptr;
    return instantiateViewControllerWithIdentifier(initial);
}

std::unique_ptr<ViewController>
Storyboard::instantiateViewControllerWithIdentifier(std::string_view identifier)
{
    // An unknown identifier is logged and gives null.
    const Value* sceneValue = scene(identifier);
    if (!sceneValue) {
        logProblem("\"" + m_name + "\" has no scene \"" + std::string(identifier) + "\"");
        return nullptr;
    }
    const Dictionary& node = *sceneValue->asDictionary();
    std::string className = stringFor(node, "class");
    if (className.empty())
        className = "ViewController";
    std::unique_ptr<ViewController> controller = ClassRegistry::shared().create<ViewController>(className);
    if (!controller) {
        logProblem("unknown controller class \"" + className + "\" for scene \"" + std::string(identifier) +
                   "\"");
        return nullptr;
    }
    // Each controller keeps its storyboard alive.
    controller->setStoryboard(shared_from_this());
    // Set only when the key is present, so a scene with no title leaves the controller's title
    // alone.
    if (node.contains("title"))
        controller->setTitle(stringFor(node, "title"));

    if (auto* navigation = dynamic_cast<NavigationController*>(controller.get())) {
        const std::string& rootName = stringFor(node, "root");
        // A scene may not embed itself, directly or through others.
        static int embeddingDepth = 0;
        // The counter is static, so it counts nested calls across every storyboard; the check runs
        // before the increment, so in a chain of navigation scenes the tenth is refused, and each
        // enclosing call then returns null too.
        if (embeddingDepth > maximumEmbeddingDepth) {
            logProblem("scene \"" + rootName + "\" embeds itself");
            return nullptr;
        }
        if (!rootName.empty()) {
            ++embeddingDepth;
            // The root is built eagerly, so a missing or failing root scene makes the whole
            // navigation scene fail.
            auto root = instantiateViewControllerWithIdentifier(rootName);
            --embeddingDepth;
            if (!root)
                return nullptr;
            navigation->pushViewController(std::move(root), false);
        }
        navigation->setNavigationBarHidden(node.valueForKey("navigationBarHidden").boolValue());
        return controller;
    }

    // The view is built when the controller first needs it; the scene's node shares the document.
    Dictionary sceneNode = node;
    // The loader gets the controller as owner each time it runs and builds the view from the
    // scene's node.
    controller->setViewLoader([sceneNode](ViewController& owner) {
        BuildContext context;
        context.controller = &owner;
        context.owner = "@controller";
        std::unique_ptr<View> root;
        if (const Value* viewNode = sceneNode.get("view"); viewNode && viewNode->asDictionary())
            root = buildView(*viewNode->asDictionary(), "View", context);
        else
            root = std::make_unique<View>(Screen::main().bounds());
        // Set after the build, since nothing resolves @view until installConstraints runs.
        context.rootView = root.get();
        owner.setView(std::move(root));
        installConstraints(context);
        // Connected after the constraints so outlets can reach constraint ids.
        connect(sceneNode, context);
    });
    return controller;
}

} // namespace platform
