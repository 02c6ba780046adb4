// Linked into every host module (not into its objects, which the tests
// link too): what the program that opens the module checks before it
// takes the module's factory (host_modules.h).
#include "version.h"

extern "C" const char pc_host_module_version[] = PC_HOST_MODULE_VERSION_TEXT;
