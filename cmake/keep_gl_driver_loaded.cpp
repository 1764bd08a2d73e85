// Sanitizer builds only. Mesa unloads its software GL driver when the last context goes;
// the driver's globals still point at a few blocks it keeps for the process, and once they
// are unmapped the leak check at exit takes those blocks for leaks in a module it cannot
// name. Holding the driver loaded keeps them reachable, as they are.
#include <dlfcn.h>

namespace {

[[maybe_unused]] const bool keptLoaded = [] {
    dlopen(VISTRELO_GL_DRIVER, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    return true;
}();

}  // namespace
