#pragma once

namespace app {

// Registers every class the storyboard and the launch make by name (screens, cells, styled views and
// the application delegate) in the class registry, and the layout toolkit's constraint descriptions.
// Called once by main() before the launch.
void registerAppClasses();

} // namespace app
