// A module made for another door than the program's: STALE_VERSION and
// STALE_SERVICES_SIZE are what it says of itself. The program must refuse it before it
// calls anything else of it, so it has nothing else.
#include "platform/module_door.h"

namespace {

const ModuleDescription kDescription = {
    .version = STALE_VERSION,
    .servicesSize = STALE_SERVICES_SIZE,
    .openScreen = nullptr,
};

}  // namespace

extern "C" const ModuleDescription* TavrinelModuleEntry(const ModuleServices* /*services*/) { return &kDescription; }
