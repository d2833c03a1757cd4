// Entry points of this folder that are not built yet: the rows of their
// words stop as not available before the SCF (bench_rows.cpp,
// correlation/sd/drivers/method_rows.cpp), so nothing here is called.
#include "correlation/orbital_optimised/orbital_optimised.hpp"
