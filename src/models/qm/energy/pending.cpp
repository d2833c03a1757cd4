// Entry points of the QM model's energy that are not built yet: the
// distributed variants stop in QMEnergy with one line naming the word.
#include "models/qm/energy/energy.hpp"
