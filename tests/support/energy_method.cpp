// Test programs that run the geometry drivers evaluate energies with the
// method dispatch of the whole program, registered as the program's Task does.
#include "control/drivers.hpp"

namespace {

const bool energy_method_registered = (qv::set_energy_method(qv::energy_dispatch), true);

}  // namespace
