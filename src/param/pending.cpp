// Entry points of the parametrisation area that are not built yet.
#include "control/runtime/process.hpp"
#include "param/param.hpp"

namespace qv {

void DMType() { not_available("task DMTYPE"); }
void FmTest() { not_available("task FMTEST"); }
void Parametrize(int family) {
  const char* word = family == 8    ? "QM"
                     : family == 6  ? "DM"
                     : family == 5  ? "BM"
                     : family == 3  ? "IM"
                     : family == 2  ? "MM"
                     : family == 1  ? "MM0"
                     : family == -4 ? "NQ"
                     : family == -5 ? "ABT"
                                    : "?";
  not_available("task %s (parametrisation)", word);
}

}  // namespace qv
