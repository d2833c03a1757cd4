// sci_H2T11 from three images of Y1 (summation over repeated indices):
//   Hvo(a,i)       = Fvv(a,c) Y1(c,i) - Foo(i,k) Y1(a,k) - Rvovo(a,k,c,i) Y1(c,k)
//   Hvvvo(a,b,c,i) = Rvvvv(a,b,c,d) Y1(d,i)
//   Hvooo(a,k,i,j) = Y1(a,m) Roooo(m,k,i,j) - 2 Rvovo(a,k,c,j) Y1(c,i) + 2 Rvovo(a,k,c,i) Y1(c,j)
// then every element gains x times
//   2 [X1(a,i) Hvo(b,j) + X1(b,j) Hvo(a,i) - X1(a,j) Hvo(b,i) - X1(b,i) Hvo(a,j)]
//   + X1(d,i) Hvvvo(a,b,d,j) - X1(d,j) Hvvvo(a,b,d,i) + X1(b,k) Hvooo(a,k,i,j) - X1(a,k) Hvooo(b,k,i,j).
// Scratch from the arena: Nv No + Nv No^3 + Nv^3 No.
//
// Tests: tests/correlation/amplitude_terms/quadratic_singles_terms_test.cpp.
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

// X1 and Y1 play different roles: Y1 enters through the three images alone and X1 through the
// final loop alone. Both are only read, so they may be the same array, but R2 has to be separate
// from the inputs.
void sci_H2T11(double* R2, const double* X1, const double* Y1, const double* Foo, const double* Fvv,
               const double* Roooo, double x, const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  // The order of these sizes must match the order in which w is unpacked below. For No = 2 and Nv
  // = 3 they are 6, 24 and 54 doubles.
  const Index sizes[3] = {nv * no, nv * no * no * no, nv * nv * nv * no};
  double* w[3];
  double* block = arena_carve(w, 3, [&](int k) { return sizes[k]; });
  double *Hvo = w[0], *Hvooo = w[1], *Hvvvo = w[2];
  auto X = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto Y = [&](Index a, Index i) { return Y1[at2(a, i, nv)]; };
  auto vovo = [&](Index a, Index k, Index c, Index i) { return Rvovo[at4(a, k, c, i, nv, no, nv)]; };
  auto hvo = [&](Index a, Index i) { return Hvo[at2(a, i, nv)]; };
  // This accessor returns a reference, unlike its neighbours, because Hvooo is built in two
  // passes.
  auto hvooo = [&](Index a, Index k, Index i, Index j) -> double& { return Hvooo[at4(a, k, i, j, nv, no, no)]; };
  auto hvvvo = [&](Index a, Index b, Index c, Index i) { return Hvvvo[at4(a, b, c, i, nv, nv, nv)]; };

  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += Fvv[at2(a, c, nv)] * Y(c, i);
      for (Index k = 0; k < no; ++k) s -= Foo[at2(i, k, no)] * Y(a, k);
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s -= vovo(a, k, c, i) * Y(c, k);
      Hvo[at2(a, i, nv)] = s;
    }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index d = 0; d < nv; ++d) s += Rvvvv[at4(a, b, c, d, nv, nv, nv)] * Y(d, i);
          Hvvvo[at4(a, b, c, i, nv, nv, nv)] = s;
        }
  // This pass assigns, overwriting whatever the scratch held. It has to come before the next one,
  // which only adds to the same elements.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m) s += Y(a, m) * Roooo[at4(m, k, i, j, no, no, no)];
          hvooo(a, k, i, j) = s;
        }
  // One sum s serves two targets. With i = 0 and j = 1 it goes with minus into (a,k,1,0) and with
  // plus into (a,k,0,1), and the visit with i and j exchanged supplies the other half of each. For
  // i = j the two updates cancel up to rounding.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index c = 0; c < nv; ++c) s += vovo(a, k, c, i) * Y(c, j);
          hvooo(a, k, j, i) -= 2 * s;
          hvooo(a, k, i, j) += 2 * s;
        }

  // All a, b, i, j are visited and nothing is copied between signed positions, so the sign change
  // under a exchanged with b comes from the formula itself and, in the Hvvvo part, from the
  // antisymmetry of Rvvvv.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 2 * (X(a, i) * hvo(b, j) + X(b, j) * hvo(a, i) - X(a, j) * hvo(b, i) - X(b, i) * hvo(a, j));
          for (Index d = 0; d < nv; ++d) s += X(d, i) * hvvvo(a, b, d, j) - X(d, j) * hvvvo(a, b, d, i);
          for (Index k = 0; k < no; ++k) s += X(b, k) * hvooo(a, k, i, j) - X(a, k) * hvooo(b, k, i, j);
          R2[at4(a, b, i, j, nv, nv, no)] += x * s;
        }
  // The block is released only after the last read of the three images. The early return above
  // comes before the carve and so has nothing to release.
  arena_free(block);
}

}  // namespace qv
