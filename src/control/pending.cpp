// Readers and methods of the control area that are not built yet.
#include "control/drivers.hpp"
#include "control/process.hpp"

namespace qv {

void Script(int) { not_available("theory SCRIPT"); }
void inpeng(const char* group, MoleculeBlock*, int, int, int) { not_available("the '%s' group", group); }
void preng(const char*, const char*, const char*, const char*, const char*, const char*, const char*, const char*,
           int, const char*, int) {
  not_available("the result block");
}
void inpscf() { not_available("the SCF input"); }
void inpgrid(const char*) { not_available("the grid input"); }
void inpci() { not_available("the CI input"); }
void inpesp() { not_available("the ESP input"); }
void inpmcscf() { not_available("the MCSCF input"); }
void inppath() { not_available("the path input"); }

}  // namespace qv
