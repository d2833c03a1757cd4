// Entry points of this folder that are not built yet: none (every routine of the folder is built).
#include "correlation/configuration_ci/configuration_ci.hpp"
