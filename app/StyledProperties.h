#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/Color.h"

#include <functional>

namespace app {

// Setters for the styled views' properties as the storyboard hands them over by key: a number, a
// flag or a colour (in the storyboard's colour notation). A value of another shape is refused.
platform::KeyValueObservable::Setter numberSetter(std::function<void(double)>);
platform::KeyValueObservable::Setter flagSetter(std::function<void(bool)>);
platform::KeyValueObservable::Setter colorSetter(std::function<void(const platform::Color&)>);

// A colour read back by key, in "#RRGGBBAA" notation.
platform::Value colorValue(const platform::Color&);

} // namespace app
