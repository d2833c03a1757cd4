// Entry points of the molecule area that are not built yet.
#include "control/process.hpp"
#include "molecule/molecule.hpp"

namespace qv {

void inpatm(const char*, const char*, const char*) { not_available("the atoms input"); }
int inpecp(const char*, const char*, const char*, const char*) { not_available("ECP input"); }
void inpkin(const char*, const char*, const char*, int*) { not_available("kinetic corrections"); }
void inpbas(const char*, const char* group, const char*, const char*, const char*, const char*, double, int*,
            int, int, int, int) {
  not_available("basis input ('%s')", group);
}
void inpsgrid(const char*, const char*, const char*, const char*, int) { not_available("grid-set input"); }
void atwfn(int) { not_available("the atomic guess"); }

}  // namespace qv
