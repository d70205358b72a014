#pragma once

namespace quellix::browser {

// Must run before the application object is made. The engine's sandbox stays on, except
// for a program run as root, where the engine refuses to start with it.
void prepareEngineEnvironment();

} // namespace quellix::browser
