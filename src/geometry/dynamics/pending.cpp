// Entry points of the structure, fragment and dynamics tasks that are not built
// yet: none at present (every task of the folder runs).
#include "geometry/dynamics/dynamics.hpp"
