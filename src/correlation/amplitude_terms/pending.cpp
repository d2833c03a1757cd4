// Entry points of this folder that are not built yet: none is called today.
#include "correlation/amplitude_terms/amplitude_terms.hpp"
