// Storyboard: a file of screens described as data, instantiated through the class registry. Made
// from the bundle by name; shared by the controllers it makes (each keeps it, for its own
// storyboard() lookups). Main thread only.
//
// FORMAT of `<name>.storyboard.json` (found in the bundle's resource folder):
//
//   {
//     "initialScene": "HomeVC",                      // optional: identifier of the initial scene
//     "scenes": [ SCENE, ... ]
//   }
//
// SCENE — one view controller:
//   {
//     "identifier": "Home",                          // required, unique; what instantiate…WithIdentifier
//     takes "class": "HomeVC",                             // controller class name in the ClassRegistry
//                                                    //   (default "ViewController")
//     "title": "Tonal Phrases",                      // optional controller title
//     "view": VIEW,                                  // optional root view, built when the controller first
//                                                    //   needs it (before viewDidLoad); default a plain View
//                                                    //   filling the screen
//     "outlets": [ OUTLET, ... ],                    // optional
//     "actions": [ ACTION, ... ]                     // optional
//   }
// A navigation controller embedding another scene is a scene of its own:
//   { "identifier": "HomeVC", "class": "NavigationController", "root": "Home",
//     "navigationBarHidden": false }
// Instantiating "HomeVC" then gives the navigation controller holding a fresh "Home" controller.
//
// VIEW — one view and its subtree:
//   {
//     "id": "collection",                            // optional; names the view for outlets, actions
//                                                    //   and constraints within the scene (or cell)
//     "class": "CollectionView",                     // ClassRegistry name (default "View"); platform classes
//                                                    //   are registered as "View", "Label", "Button",
//                                                    //   "ImageView", "ScrollView", "TableView",
//                                                    //   "TableViewCell", "CollectionView",
//                                                    //   "CollectionViewCell", "SearchBar", "TextField",
//                                                    //   "Switch"
//     "frame": [x, y, width, height],                // points, in the superview's coordinates
//     "autoresizingMask": ["flexibleWidth", "flexibleHeight", "flexibleLeftMargin",
//                          "flexibleRightMargin", "flexibleTopMargin", "flexibleBottomMargin"],
//     "translatesAutoresizingMaskIntoConstraints": false,   // default true
//     "properties": { KEY: VALUE, ... },             // applied when the view is made (see KEYS)
//     "subviews": [ VIEW, ... ],                     // back to front
//     "constraints": [ CONSTRAINT, ... ],            // installed on this view once its subtree exists
//     "prototypeCells": [ CELL, ... ],               // table and collection views only
//     "userDefinedRuntimeAttributes": { KEY: VALUE } // applied after the frame is set and the subtree is
//                                                    //   built; unknown keys are logged and ignored
//   }
//
// CELL — a prototype registered with its table or collection view under its reuse identifier; every
// dequeue builds a fresh copy. A cell is a VIEW (its "class" defaults to "TableViewCell" or
// "CollectionViewCell") whose "subviews" go into the cell's content view, plus:
//     "reuseIdentifier": "CategoryCell",             // required
//     "outlets": [ OUTLET, ... ], "actions": [ ACTION, ... ]   // "@cell" is the cell itself
//     "rowHeight": 44                                // optional, table cells: the table's default row height
//
// CONSTRAINT:
//   { "id": "bannerHeight",                          // optional; a constraint outlet may name it
//     "first": "strip", "firstAttribute": "height",  // "first" is a view id, "@view" (the scene's root),
//     "relation": "equal",                           //   "@topLayoutGuide" or "@bottomLayoutGuide"
//     "second": "@view", "secondAttribute": "bottom",  // omit both for a constant (width/height)
//     "multiplier": 1, "constant": 0, "priority": 1000 }
//   attributes: left right top bottom leading trailing width height centerX centerY lastBaseline
//               firstBaseline leftMargin rightMargin topMargin bottomMargin leadingMargin trailingMargin
//               centerXWithinMargins centerYWithinMargins; relations: lessThanOrEqual equal
//               greaterThanOrEqual.
//
// OUTLET: { "source": "@controller", "property": "bannerHeight", "destination": "bannerHeight" }
//   "source" defaults to the owner ("@controller" in a scene, "@cell" in a cell) and may be a view id;
//   "destination" is a view id, a constraint id, "@view", "@controller" or "@cell". The source receives
//   it through setOutlet(property, target); table and collection views take "dataSource" and "delegate",
//   scroll views, search bars and text fields "delegate", themselves. An outlet that finds no receiver is
//   logged.
//
// ACTION: { "source": "playButton", "event": "touchUpInside", "target": "@cell", "selector": "playSound" }
//   "target" defaults to the owner; the target receives performAction(selector, sender).
//   events: touchDown touchUpInside touchUpOutside valueChanged editingChanged editingDidEnd.
//
// KEYS (for "properties" and "userDefinedRuntimeAttributes"):
//   any view:  backgroundColor tintColor alpha hidden clipsToBounds userInteractionEnabled tag
//              accessibilityLabel contentMode layer.cornerRadius layer.borderWidth layer.borderColor
//              layer.shadowColor layer.shadowOpacity layer.shadowRadius layer.shadowOffset
//              layer.masksToBounds
//   label:     text textColor font textAlignment numberOfLines lineBreakMode
//   button:    title titleColor image backgroundImage font contentEdgeInsets
//   image view: image
//   text field / search bar: text placeholder
//   scroll views: scrollEnabled bounces showsVerticalScrollIndicator showsHorizontalScrollIndicator
//              contentInset contentSize
//   table view: rowHeight sectionHeaderHeight sectionFooterHeight separatorStyle allowsSelection
//   table view cell: selectionStyle
//   collection view: scrollDirection itemSize minimumLineSpacing minimumInteritemSpacing sectionInset
//   VALUES: colours "#RRGGBB" / "#RRGGBBAA" or {"red":202,"green":35,"blue":41,"alpha":1} (0–255, alpha
//   0–1) or the names "clear", "white", "black"; fonts {"name": "OpenSans-CondensedBold", "size": 17} or
//   {"system": 17, "weight": "bold"}; sizes [w, h]; points [x, y]; insets [top, left, bottom, right];
//   enums by name ("center", "wordWrap", "none", "vertical", …) as the platform names them.
//
// Bad input never throws: a file that does not parse, a scene without an identifier or a class the
// registry lacks gives an error value (or nothing, from the instantiate calls) and a log line.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class View;
class ViewController;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    // Loads "<name>.storyboard.json" from the main bundle.
    static ErrorOr<std::shared_ptr<Storyboard>> named(std::string_view name);
    // Parses a storyboard document (for tests and tools); `name` is what storyboard() users see.
    static ErrorOr<std::shared_ptr<Storyboard>> parse(std::string_view json, std::string name);

    const std::string& name() const { return m_name; }
    std::vector<std::string> sceneIdentifiers() const;

    // A new controller for the scene; its view is built from the scene when it is first asked for
    // (before viewDidLoad). Null, with a log line, for an unknown identifier or class.
    std::unique_ptr<ViewController> instantiateViewControllerWithIdentifier(std::string_view identifier);
    // Null, quietly, when the storyboard names no initial scene.
    std::unique_ptr<ViewController> instantiateInitialViewController();

private:
    Storyboard(std::string name, Value document);
    const Value* scene(std::string_view identifier) const;

    std::string m_name;
    Value m_document;
};

// Sets one of the KEYS above on a view; a key it does not know goes to the view's key-value coding
// when the view is KeyValueObservable (the app's own view classes). Answers false for a key the
// view does not have or a value of the wrong shape.
bool setViewValueForKey(View&, std::string_view key, const Value&);

// A colour as storyboards write it: "#RRGGBB", "#RRGGBBAA", {"red","green","blue" 0–255, "alpha" 0–1}
// or a name ("clear", "white", "black", "red", "gray", "lightGray", "darkGray", "blue", "systemBlue").
std::optional<Color> colorFromValue(const Value&);

} // namespace platform
