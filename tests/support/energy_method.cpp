// Test programs that run the geometry drivers evaluate energies with the
// method dispatch of the whole program, registered (with the joined method
// rows) as the program's Task does.
#include "control/drivers.hpp"
#include "control/theory_words.hpp"

namespace {

const bool energy_method_registered = (qv::register_method_rows(), qv::set_energy_method(qv::energy_dispatch), true);

}  // namespace
