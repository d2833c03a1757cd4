// Entry points of the two-electron integrals that are not built yet: none at
// present; the next ones stop here with not_available.
#include "integrals/two_electron/two_electron.hpp"
