// The entry through which the geometry drivers (and what else evaluates
// energies) reach the method dispatch of the control folder, which stands
// above them and registers itself at start-up.
#include "geometry/energy/energy.hpp"

#include "runtime/process.hpp"

namespace qv {

namespace {

EnergyMethod registered = nullptr;

}  // namespace

void set_energy_method(EnergyMethod method) { registered = method; }

int Energy(int level) {
  if (registered == nullptr) stopf(" Energy: no method dispatch registered\n");
  return registered(level);
}

}  // namespace qv
