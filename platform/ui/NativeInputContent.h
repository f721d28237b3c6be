// What a view that shows native content taking the real pointer and keys itself (a web page's engine
// widget) tells the window host: where a touch lands on such a view, the host hands the content the
// events too, after the application has seen them as touches. Implemented by the views that have
// such content, next to View; main thread only.
#pragma once

namespace platform {

class NativeInputContent {
public:
    // Whether the content takes the pointer now (its widget is shown in the window).
    virtual bool takesNativeInput() const = 0;
    // Whether the finger now down on the content pans it, rather than pressing on it.
    virtual bool isPanningNativeContent() const = 0;

protected:
    ~NativeInputContent() = default;
};

} // namespace platform
