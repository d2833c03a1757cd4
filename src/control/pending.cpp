// Readers and methods of the control area that are not built yet.
#include "control/drivers.hpp"
#include "control/process.hpp"

namespace qv {

void inpscf() { not_available("the SCF input"); }
void inpgrid(const char*) { not_available("the grid input"); }
void inpci() { not_available("the CI input"); }
void inpesp() { not_available("the ESP input"); }
void inpmcscf() { not_available("the MCSCF input"); }

}  // namespace qv
