// Nuclear derivatives of a potential matrix for a window of atoms, by atom
// rows (atom_row_sweeps.hpp). The potential is a sum over centres placed in
// each pair list; moving atom a moves the pair's functions (when a is one of
// its two atoms) and the centre a itself (the translational sum: minus the
// function derivatives of that centre's term). Internal to the one-electron
// integrals.
#pragma once
#include <algorithm>
#include <cstdint>

#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv::sweeps {

// out += 3 count packed matrices, 3 (a - first) + d the derivative by atom
// a (first <= a < first + count) along d. Centres 0 .. ncentres - 1 with
// active(C) true carry a potential; charge(list, n, C, alone) adds the
// potential of centre C to the list's potential slot, clearing it first
// when alone is 1. thr, lextra: the list screen and added degree of
// ijbbset. blocks(list, n, i, e, V) leaves in V (room for nblocks blocks of
// nfmax^2) the six derivative blocks of the operator in the slot, by x, y, z
// of atom i, then of atom e.
template <class Active, class Charge, class Blocks>
void window_derivatives(double* out, const BasisBlock* b, int first, int count, int ncentres, double thr, int lextra,
                        int nblocks, Active active, Charge charge, Blocks blocks) {
  if (count <= 0) return;
  auto inside = [&](int a) { return a >= first && a < first + count; };
  const int64_t m2 = int64_t{b->nfmax} * b->nfmax;
  double* V = arena_alloc<double>(std::max<int64_t>(nblocks * m2, 1));
  matrices(out, b, 3 * count, false, true, [&](double* strips, int e) {
    const int nfe = b->atoms[e]->nf, cols = b->fatom[e + 1];
    const int64_t sz = int64_t{nfe} * cols;
    const double* Re = b->xyz + 3 * e;
    // Adds f times blocks q0 .. q0 + 2 of V into the strips of atom a.
    auto add_blocks = [&](int i, int a, int q0, double f) {
      const int nfi = b->atoms[i]->nf;
      for (int d = 0; d < 3; ++d) {
        const double* s = V + (q0 + d) * int64_t{nfi} * nfe;
        double* strip = strips + (3 * int64_t{a - first} + d) * sz + b->fatom[i];
        for (int r = 0; r < nfe; ++r) add(strip + int64_t{r} * cols, s + int64_t{r} * nfi, nfi, f);
      }
    };
    for (int i = 0; i <= e; ++i) {
      const double* Ri = b->xyz + 3 * i;
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, Ri, Re, b->atoms[i], b->atoms[e], thr, lextra, 1, 0, i - e);
      if (n == 0) continue;
      // The centres outside the window move only with i and e.
      if (inside(i) || inside(e)) {
        for (int C = 0; C < ncentres; ++C)
          if (!inside(C) && active(C)) charge(list, n, C, 0);
        blocks(list, n, i, e, V);
        if (inside(i)) add_blocks(i, i, 0, 1.0);
        if (inside(e)) add_blocks(i, e, 3, 1.0);
      }
      for (int C = first; C < first + count && C < ncentres; ++C) {
        if (!active(C)) continue;
        charge(list, n, C, 1);
        blocks(list, n, i, e, V);
        if (inside(i)) add_blocks(i, i, 0, 1.0);
        if (inside(e)) add_blocks(i, e, 3, 1.0);
        add_blocks(i, C, 0, -1.0);
        add_blocks(i, C, 3, -1.0);
      }
      arena_free(list);
    }
  });
  arena_free(V);
}

// The potential operator itself (ijVbbx), one added degree.
template <class Active, class Charge>
void window_derivatives(double* out, const BasisBlock* b, int first, int count, int ncentres, double thr, Active active,
                        Charge charge) {
  window_derivatives(out, b, first, count, ncentres, thr, 1, 6, active, charge,
                     [&](PrimitivePair* list, int n, int i, int e, double* V) {
                       ijVbbx(list, b->xyz + 3 * i, b->xyz + 3 * e, b->atoms[i], b->atoms[e], V, n, 1, 0);
                     });
}

}  // namespace qv::sweeps
