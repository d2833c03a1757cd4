// Per-occupied analyses of the restricted virtual space.
//
// rci_Bvvo, for each occupied i: the pair block Rvvoo(.,.,i,i) in the
// canonical virtual orbitals, the first-order amplitudes
// A(p,q) = Q(p,q) / (2 Foo(i,i) - e(p) - e(q)), the natural orbitals of
// A A with their occupations (descending), the count of those not below the
// threshold, then the kept and the dropped sets each diagonalised in Fvv
// apart (their coupling is dropped). Printed per i: "w(i):" occupations,
// "C(i):" natural orbitals, "nv=", "e(i):" energies, "C(i):" final orbitals.
//
// Tests: tests/correlation/amplitude_terms/virtual_block_analyses_test.cpp.
#include "correlation/amplitude_terms/virtual_block_analyses.hpp"

#include <cstdio>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void rci_Bvvo(const double* Foo, const double* Fvv, const double* Rvvoo, double* Cvvo, double* evo, int32_t* nv,
              double threshold, int No, int Nv) {
  const Index n2 = Index{Nv} * Nv;
  double* V = arena_alloc<double>(4 * n2 + Nv > 0 ? 4 * n2 + Nv : 1);
  double* e = V + n2;
  double* H = e + Nv;
  double* Q = H + n2;
  double* A = Q + n2;
  // Canonical virtual orbitals (A holds a copy of Fvv for the packing).
  for (Index k = 0; k < n2; ++k) A[k] = Fvv[k];
  submat(H, A, Nv, Nv, 0, 0, 0, Nv, Nv, 0);
  jacdiag(H, V, e, Nv, 0);
  for (int i = 0; i < No; ++i) {
    const double f = Foo[at2(i, i, No)];
    double* C = Cvvo + n2 * i;
    double* w = evo + Index{Nv} * i;
    const double* R = Rvvoo + at4(0, 0, i, i, Nv, Nv, No);
    for (Index k = 0; k < n2; ++k) Q[k] = R[k];
    mulmm(Q, V, H, Nv, Nv, Nv, 1, 0, 1, 1, 1);
    mulmm(V, H, Q, Nv, Nv, Nv, 1, 0, -1, 1, 1);
    for (int q = 0; q < Nv; ++q)
      for (int p = 0; p < Nv; ++p) A[at2(p, q, Nv)] = Q[at2(p, q, Nv)] / (2 * f - e[p] - e[q]);
    mulmm(A, A, H, Nv, Nv, Nv, -1, 0, 1, 1, 0);
    for (Index k = 0; k < n2; ++k) C[k] = V[k];
    jacdiag(H, C, w, Nv, Nv);
    for (int p = 0; p < Nv; ++p) w[p] = -w[p];
    int kept = 0;
    while (kept < Nv && !(w[kept] < threshold)) ++kept;
    nv[i] = kept;
    std::printf("w(%d):\n", i);
    prmat(w, 1, Nv, 0);
    std::printf("C(%d):\n", i);
    prmat(C, Nv, Nv, 0);
    mulmm(Fvv, C, H, Nv, Nv, Nv, 1, 0, 1, 1, 1);
    mulmm(C, H, Q, Nv, Nv, Nv, 1, 0, -1, 1, 0);
    // Kept set: the leading block of the packed Q; the trailing block lies
    // past it and survives the diagonalisation.
    if (kept > 0) jacdiag(Q, C, w, kept, Nv);
    const int dropped = Nv - kept;
    if (dropped > 0) {
      submat(Q, H, Nv, Nv, 0, kept, kept, dropped, dropped, 1);
      submat(Q, H, Nv, Nv, 0, 0, 0, dropped, dropped, 0);
      jacdiag(Q, C + Index{Nv} * kept, w + kept, dropped, Nv);
    }
    std::printf("nv=%d\n", kept);
    std::printf("e(%d):\n", i);
    prmat(w, 1, Nv, 0);
    std::printf("C(%d):\n", i);
    prmat(C, Nv, Nv, 0);
  }
  arena_free(V);
}

void rci_Dvvo(const double* T2, int No, int Nv) {
  const Index no = No, nv = Nv, n2 = nv * nv;
  double* D = arena_alloc<double>(nv * (3 * nv + 1) > 0 ? nv * (3 * nv + 1) : 1);
  double* U = D + n2;
  double* P = U + n2;
  double* w = P + n2;
  auto t = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto tt = [&](Index a, Index b, Index i, Index j) { return 2.0 * t(a, b, i, j) - t(b, a, i, j); };
  for (Index i = 0; i < no; ++i) {
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += tt(a, c, k, i) * t(b, c, k, i) + t(a, c, k, i) * tt(b, c, k, i);
        D[at2(a, b, nv)] = s;
      }
    submat(P, D, Nv, Nv, 0, 0, 0, Nv, Nv, 0);
    jacdiag(P, U, w, Nv, 0);
    std::printf("o(%d):\n", static_cast<int>(i));
    prmat(w, 1, Nv, 0);
  }
  arena_free(D);
}

}  // namespace qv
