// Quadruples amplitude update of the spin-orbital CI and CC drivers. Only
// the canonical elements of R4 and T4 are read; every element of T4 is
// written, so inconsistent non-canonical contents are replaced.
//
// Tests: tests/correlation/amplitude_terms/quadruples_update_test.cpp.
#include "correlation/amplitude_terms/quadruples_update.hpp"

#include <array>
#include <vector>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at8;
using amplitude::Index;

void sci_T4(double* T4, const double* R4, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const Index no = No, nv = Nv;
  // The distinct tuples' new values first: the fill clears T4.
  std::vector<double> t;
  amplitude::for_distinct_quadruples(nv, no, [&](const std::array<Index, 4>& v, const std::array<Index, 4>& o) {
    const Index at = at8(v, o, nv, no);
    const double D = Foo[at2(o[0], o[0], no)] + Foo[at2(o[1], o[1], no)] + Foo[at2(o[2], o[2], no)] +
                     Foo[at2(o[3], o[3], no)] - Fvv[at2(v[0], v[0], nv)] - Fvv[at2(v[1], v[1], nv)] -
                     Fvv[at2(v[2], v[2], nv)] - Fvv[at2(v[3], v[3], nv)] + shift;
    t.push_back(T4[at] + R4[at] / D);
  });
  amplitude::fill_quadruples(T4, t.data(), nv, no);
}

}  // namespace qv
