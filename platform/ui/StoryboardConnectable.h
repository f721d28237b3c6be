// What a storyboard connects: objects that take outlets by property name and actions by selector
// name (view controllers and cells). An outlet or action that the object does not know answers
// false, and the storyboard logs it. Main thread only.
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class LayoutConstraint;
class View;
class ViewController;

// What an outlet points at: one of a view, a constraint or a controller.
struct OutletValue {
    View* view{nullptr};
    std::shared_ptr<LayoutConstraint> constraint;
    ViewController* controller{nullptr};

    template<typename T> T* viewAs() const { return dynamic_cast<T*>(view); }
};

class StoryboardConnectable {
public:
    virtual bool setOutlet(std::string_view /*property*/, const OutletValue&) { return false; }
    virtual bool performAction(std::string_view /*selector*/, View* /*sender*/) { return false; }

protected:
    virtual ~StoryboardConnectable() = default;
};

} // namespace platform
