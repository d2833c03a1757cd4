// Entry points of the shell-pair kernels that are not built yet: none at
// present; the next ones stop here with not_available.
#include "integrals/shell_pairs/shell_pairs.hpp"
