// Entry points of the AM model that are not built yet.
#include "control/runtime/process.hpp"
#include "models/am/am.hpp"
#include "models/am/am_integral.hpp"

namespace qv {

// The message names the theory by the variant: 0 gives AM and every other value AM_N1, in line
// with the template arguments 0 and 1 in the model rows.
void am_energy(int variant) { not_available("theory %s", variant == 0 ? "AM" : "AM_N1"); }
// The output block is not written here; the call passes on the term's name alone.
void am_intFii(AmEl, unsigned char*, const FunctionalDescriptor*) { not_available("AM_INTEGRAL term Fii"); }
void am_intFij(double, AmEl, AmEl, unsigned char*, const FunctionalDescriptor*) {
  not_available("AM_INTEGRAL term Fij");
}
void am_intViijj(double, AmEl, AmEl, unsigned char*, const FunctionalDescriptor*) {
  not_available("AM_INTEGRAL term Viijj");
}
void am_intFijk(double, AmEl, AmEl, AmEl, unsigned char*, int) { not_available("AM_INTEGRAL term Fijk"); }
void am_intEFVij(double, AmEl, AmEl) { not_available("AM_INTEGRAL term EFVij"); }

}  // namespace qv
