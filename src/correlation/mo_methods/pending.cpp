// Entry points of this folder that are not built yet: none is called today.
#include "correlation/mo_methods/mo_methods.hpp"
