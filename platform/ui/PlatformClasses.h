// Registers the platform's view and controller classes with the class registry under their plain
// names ("View", "Label", "TableView", "NavigationController", …), so storyboards can name them.
// Called once at start-up by applicationMain (and by tests that load storyboards); main thread.
#pragma once

namespace platform {

void registerPlatformUIClasses();

}
