// One sigma vector (H - E0) C over all blocks of a CI vector held in records:
// each block of C is read once for the same-level and lowering classes and
// once more as the lower source of each raising class; at most one source and
// one target block are in memory. Checked against the explicit Hamiltonian.
#include <algorithm>

#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/sigma_kernels.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void HCInI(const char* sigma, const char* civ, const char* one, const char* two, double* E0, int s, int Na, int Nb,
           int n, int K) {
  const ci::StringListScope lists;
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  const CiPassBlock w = ci_pass_block(one, two, t.MT, 2, E0, Na, Nb, n);
  double *block = w.block, *y = w.chunk[0], *x = w.chunk[1], *Fa = w.Fa, *Fb = w.Fb, *V = w.V;
  const int64_t base = int64_t{s} * t.NK;
  auto at = [&](int ia, int ib) { return 8 * (base + t.at(ia, ib)); };
  auto io = [&](const char* rec, double* buf, int ia, int ib, bool write) {
    if (!master) return;
    if (write) disk_write(rec, at(ia, ib), buf, 8 * t.size(ia, ib));
    else disk_read(rec, at(ia, ib), buf, 8 * t.size(ia, ib));
  };
  const int32_t* NTa = t.NTa;
  const int32_t* NTb = t.NTb;
  auto nonzero = [&](int ia, int ib) { return ia >= -2 && ib >= -2 && int64_t{NTa[ia]} * NTb[ib] != 0; };
  if (master) {
    std::fill(y, y + t.MT, 0.0);
    for (int L = 0; L <= t.K; ++L)
      for (int ib = 0; ib <= L; ++ib)
        if (t.size(L - ib, ib)) io(sigma, y, L - ib, ib, true);
  }
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      if (!t.size(ia, ib)) continue;
      io(civ, x, ia, ib, false);
      io(sigma, y, ia, ib, false);
      cin_H00(y, x, Fa, Fb, V, Na, Nb, n, ia, ib);
      io(sigma, y, ia, ib, true);
      // Lowering and sideways classes, the source block still in memory.
      struct Down {
        int da, db;
        int kind;
      };
      const Down down[] = {{-1, 1, 0}, {1, -1, 1}, {-1, 0, 2}, {0, -1, 3}, {-2, 0, 4}, {-1, -1, 5}, {0, -2, 6}};
      for (const Down& d : down) {
        const int ta = ia + d.da, tb = ib + d.db;
        if (ta + tb > t.K || !nonzero(ta, tb)) continue;
        io(sigma, y, ta, tb, false);
        switch (d.kind) {
          case 0: cin_Hb0(y, x, V, Na, Nb, n, ia, ib); break;
          case 1: cin_Ha0(y, x, V, Na, Nb, n, ia, ib); break;
          case 2: cin_H1a(y, x, Fa, V, Na, Nb, n, ia, ib); break;
          case 3: cin_H1b(y, x, Fb, V, Na, Nb, n, ia, ib); break;
          case 4: cin_H2aa(y, x, V, Na, Nb, n, ia, ib); break;
          case 5: cin_H2ab(y, x, V, Na, Nb, n, ia, ib); break;
          default: cin_H2bb(y, x, V, Na, Nb, n, ia, ib); break;
        }
        io(sigma, y, ta, tb, true);
      }
      // Raising classes into this block from its lower neighbours.
      io(sigma, y, ia, ib, false);
      const Down up[] = {{-1, 0, 0}, {0, -1, 1}, {-2, 0, 2}, {-1, -1, 3}, {0, -2, 4}};
      for (const Down& d : up) {
        const int sa = ia + d.da, sb = ib + d.db;
        if (!nonzero(sa, sb)) continue;
        io(civ, x, sa, sb, false);
        switch (d.kind) {
          case 0: cin_Ha1(y, x, Fa, V, Na, Nb, n, ia, ib); break;
          case 1: cin_Hb1(y, x, Fb, V, Na, Nb, n, ia, ib); break;
          case 2: cin_Haa2(y, x, V, Na, Nb, n, ia, ib); break;
          case 3: cin_Hab2(y, x, V, Na, Nb, n, ia, ib); break;
          default: cin_Hbb2(y, x, V, Na, Nb, n, ia, ib); break;
        }
      }
      io(sigma, y, ia, ib, true);
    }
  if (block) arena_free(block);
  arena_free(t.base);
}

}  // namespace qv
