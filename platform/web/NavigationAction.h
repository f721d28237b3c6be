#pragma once

// NavigationAction: one navigation a web view asks its delegate about. NavigationType keeps the phone
// OS's older web view numbering (0 to 5), which the ad SDK compares against. A plain value.

#include "platform/net/URLRequest.h"

namespace platform {

enum class NavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

struct NavigationAction {
    URLRequest request;
    NavigationType navigationType{NavigationType::Other};
    // A tap or a key press started it (as opposed to a script on its own or a timer).
    bool isUserGesture{false};
    bool isMainFrame{true};
    // The page asked for a new window (window.open, target=_blank); the view loads it in place.
    bool targetsNewWindow{false};
};

} // namespace platform
