#include "browser/engine_environment.h"

#include <cstdlib>
#include <unistd.h>

namespace quellix::browser {

void prepareEngineEnvironment()
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

} // namespace quellix::browser
