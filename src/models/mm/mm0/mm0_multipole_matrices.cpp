// MM0 multipole interaction matrices, each assembled pair by pair from the
// damped multipole blocks (mm0_vpll) into the molecule's matrices, or, with
// weights, contracted with the pair's derivative blocks at once.
//
// Tests: tests/models/mm/mm0/mm0_multipole_matrices_test.cpp.
#include "models/mm/mm0/mm0_multipole_matrices.hpp"

#include <cstring>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_multipole_pair.hpp"

namespace qv {

namespace {

// Counts the components of orders 1 to l; order 0, the charge, is left out. l = 2 gives 3 + 5 = 8
// and l = 0 gives 0, so an atom without multipoles takes no space. By the same sum, order c starts
// at c * c - 1: 0, 3, 8.
int count(int l) { return (l + 1) * (l + 1) - 1; }
// One value block, then 3 first and 6 second derivatives, which puts first derivatives at block 1
// and second ones at block 4.
int blocks(int d) { return d <= 0 ? 1 : d == 1 ? 4 : 10; }
// Harmonic mean of the two exponents: equal values come back unchanged, 1 and 3 give 1.5. The sum
// must not be zero.
double alpha(double a, double b) { return 2 * a * b / (a + b); }
double cut(const double* A, const double* B) { return 0.5 * (A[mm0col::kR0] + B[mm0col::kR0]); }
double a_l(const double* row, int l) { return row[l == 0 ? mm0col::kA0 : mm0col::kA1 + l - 1]; }

// A column of m_A entries per derivative block from the (c, 0) blocks of type
// 'type' with parameter beta and factor f(c) (0: block zero).
template <class Factor>
void column_blocks(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B, int lA,
                   int d, int type, Factor factor) {
  const int m = count(lA), nb = blocks(d);
  // Orders whose factor is 0 are skipped below, so their entries have to be zero already.
  std::memset(V, 0, sizeof(double) * m * nb);
  for (int c = 1; c <= lA; ++c) {
    double f, beta;
    factor(c, &f, &beta);
    if (f == 0) continue;
    // Atom B acts as a plain charge here, hence its order 0 exponent whatever c is.
    const double par[3] = {alpha(a_l(row_A, c), row_B[mm0col::kA0]), beta, 0};
    // Room for 10 derivative blocks of 7 components, which limits lA to 3.
    double B[70];
    mm0_vpll(B, RA, RB, par, type, c, cut(row_A, row_B), 0, d);
    const int w = 2 * c + 1;
    // mm0_vpll packs one order tightly (stride w), while V strides over all orders (m). With lA =
    // 2, c = 2 and b = 1, the five values land at V[8 + 3 + e].
    for (int b = 0; b < nb; ++b)
      for (int e = 0; e < w; ++e) V[b * m + c * c - 1 + e] = f * B[b * w + e];
  }
}

// Weighted sums of the derivative blocks of a pair: g (3) and S (6).
void contract(double* g, double* S, const double* V, const double* w, int m, int d) {
  for (int k = 0; k < 3; ++k) {
    double s = 0;
    for (int e = 0; e < m; ++e) s += w[e] * V[(1 + k) * m + e];
    g[k] = s;
  }
  // S stays unset below level 2. The callers pass Hs to scatter only when they chose d = 2, so it
  // is never read in that state.
  if (d < 2) return;
  for (int k = 0; k < 6; ++k) {
    double s = 0;
    for (int e = 0; e < m; ++e) s += w[e] * V[(4 + k) * m + e];
    S[k] = s;
  }
}

// The pair blocks depend on the position difference alone and are derivatives in atom a. Atom j
// therefore takes the opposite gradient, the two diagonal Hessian blocks take +S and the mixed
// block -S, which keeps the total unchanged under translation.
void scatter(double* G, double* Hs, const double* g, const double* S, int a, int j) {
  if (G != nullptr)
    for (int k = 0; k < 3; ++k) {
      G[3 * a + k] += g[k];
      G[3 * j + k] -= g[k];
    }
  if (Hs != nullptr) {
    mm_add6c(Hs, S, a, a, 1.0);
    mm_add6c(Hs, S, j, j, 1.0);
    mm_add6c(Hs, S, a, j, -1.0);
  }
}

// Each atom owns width slots, and a negative entry ends its list early. Kind 0 comes back for an
// unbonded pair, and also when either the bond list or the kind list is absent.
int bond_kind(const int32_t* bonds, const int32_t* kinds, int width, int a, int j) {
  if (bonds == nullptr) return 0;
  for (int s = 0; s < width; ++s) {
    const int32_t p = bonds[int64_t{a} * width + s];
    if (p < 0) break;
    if (p == j) return kinds != nullptr ? kinds[int64_t{a} * width + s] : 0;
  }
  return 0;
}

}  // namespace

void mm0_vm0ij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B, int lA,
               int d) {
  column_blocks(V, RA, RB, row_A, row_B, lA, d, 0, [](int, double* f, double* beta) {
    *f = 1;
    *beta = 0;
  });
}

void mm0_vmoij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B,
               const double* pair_row, int lA, int d) {
  column_blocks(V, RA, RB, row_A, row_B, lA, d, 5, [pair_row](int c, double* f, double* beta) {
    // Rows hold one C and one D per order, starting at order 1. D travels as par[1], where a value
    // of zero or less makes mm_pvr use its other radial form.
    const double C = pair_row[mm0pair::kC1 + c - 1], D = pair_row[mm0pair::kD1 + c - 1];
    *f = C == 0 && D == 0 ? 0.0 : C;
    *beta = D;
  });
}

void mm0_vmmij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B, int vmm,
               int lA, int lB, int d) {
  // With no components on one side there is nothing to write, and V is left as it was.
  if (lA < 1 || lB < 1) return;
  const int mA = count(lA), mB = count(lB), nb = blocks(d);
  std::memset(V, 0, sizeof(double) * mA * mB * nb);
  for (int u = 1; u <= lB; ++u)
    for (int a = 1; a <= lA; ++a) {
      // Order pairs above the limit keep the zeros set before: with vmm = 3, (1, 2) is computed
      // and (2, 2) is not.
      if (a + u > vmm) continue;
      const double par[3] = {alpha(a_l(row_A, a), a_l(row_B, u)), 0, 0};
      double B[10 * 49];
      mm0_vpll(B, RA, RB, par, 0, a, cut(row_A, row_B), u, d);
      const int wa = 2 * a + 1, wu = 2 * u + 1;
      // Copies a small (u, a) block into the full matrix, B's components as rows. For lA = 2, a =
      // 1 and u = 2, the block fills rows 3 to 7 and columns 0 to 2 of each 8-wide derivative
      // block.
      for (int b = 0; b < nb; ++b)
        for (int jb = 0; jb < wu; ++jb)
          for (int ia = 0; ia < wa; ++ia)
            V[b * mA * mB + (u * u - 1 + jb) * mA + a * a - 1 + ia] = B[b * wa * wu + jb * wa + ia];
    }
}

void mm0_Vm0(double* G, double* Hs, double* Dq, double* Dmu, double* V, const double* mu, const double* q,
             const double* R, const int32_t* types, const int32_t* orders, const unsigned char* block, int n) {
  // The mode decides the role of V: output in assembly mode, input weights in derivative mode. Dmu
  // alone does not select derivative mode.
  const bool derivative = G != nullptr || Hs != nullptr || Dq != nullptr;
  const int d = Hs != nullptr ? 2 : derivative ? 1 : 0;
  const double* rows = mm0_atom_rows(block);
  int64_t M = 0;
  for (int i = 0; i < n; ++i) M += count(orders[i]);
  double B[10 * 15], g[3], S[6];
  int64_t o = 0;
  for (int a = 0; a < n; ++a) {
    const int m = count(orders[a]);
    const double* ra = rows + int64_t{types[a]} * mm0col::kColumns;
    for (int j = 0; j < n && m > 0; ++j) {
      // Row j of V belongs to the charge site, and o is where atom a's components begin in that
      // row.
      double* Vj = V + int64_t{j} * M + o;
      // An atom's multipoles do not interact with its own charge. In derivative mode V holds the
      // caller's weights, so the entry is skipped and not cleared.
      if (j == a) {
        if (!derivative) std::memset(Vj, 0, sizeof(double) * m);
        continue;
      }
      mm0_vm0ij(B, R + 3 * a, R + 3 * j, ra, rows + int64_t{types[j]} * mm0col::kColumns, orders[a], d);
      if (!derivative) {
        std::memcpy(Vj, B, sizeof(double) * m);
        continue;
      }
      contract(g, S, B, Vj, m, d);
      scatter(G, Hs, g, S, a, j);
      for (int k = 0; k < 3; ++k) {
        const double* dV = B + (1 + k) * m;
        if (Dq != nullptr)
          for (int e = 0; e < m; ++e) {
            // Rows run over atom coordinates, columns over multipole components. Each charge j
            // adds to the same columns, so the sum over charges builds up across the j loop.
            Dq[(3 * int64_t{a} + k) * M + o + e] += q[j] * dV[e];
            Dq[(3 * int64_t{j} + k) * M + o + e] -= q[j] * dV[e];
          }
        if (Dmu != nullptr) {
          // The multipoles of atom a are summed first, since Dmu has just one column per charge
          // site.
          double h = 0;
          for (int e = 0; e < m; ++e) h += dV[e] * mu[o + e];
          Dmu[(3 * int64_t{a} + k) * n + j] += h;
          Dmu[(3 * int64_t{j} + k) * n + j] -= h;
        }
      }
    }
    o += m;
  }
}

void mm0_Vmm(double* G, double* Hs, double* D, double* V, const double* mu, const double* R, const int32_t* types,
             const int32_t* orders, const unsigned char* block, int n) {
  const bool derivative = G != nullptr || Hs != nullptr || D != nullptr;
  const int d = Hs != nullptr ? 2 : derivative ? 1 : 0;
  const double* rows = mm0_atom_rows(block);
  const int vmm = mm0_header(block)->vmm;
  int64_t M = 0;
  for (int i = 0; i < n; ++i) M += count(orders[i]);
  // Packed lower triangle, valid for c <= r only: (2, 1) is entry 4.
  auto at = [](int64_t r, int64_t c) { return r * (r + 1) / 2 + c; };
  double B[10 * 225];
  int64_t oi = 0;
  for (int i = 0; i < n; ++i) {
    const int mi = count(orders[i]);
    // Components on the same atom do not interact, so the diagonal block is cleared, as far as the
    // packed triangle stores it.
    if (!derivative)
      for (int r = 0; r < mi; ++r)
        for (int c = 0; c <= r; ++c) V[at(oi + r, oi + c)] = 0;
    int64_t ok = 0;
    for (int k = 0; k < i; ++k) {
      const int mk = count(orders[k]);
      // The offset must advance even for a skipped pair, or later atoms would read the wrong
      // columns.
      if (mi == 0 || mk == 0) {
        ok += mk;
        continue;
      }
      // Atom k goes first, so derivatives are in its position and the block has mi rows by mk
      // columns. As k < i, this is how the packed triangle stores it, and no transpose is needed.
      mm0_vmmij(B, R + 3 * k, R + 3 * i, rows + int64_t{types[k]} * mm0col::kColumns,
                rows + int64_t{types[i]} * mm0col::kColumns, vmm, orders[k], orders[i], d);
      const int sz = mi * mk;
      if (!derivative) {
        for (int r = 0; r < mi; ++r)
          for (int c = 0; c < mk; ++c) V[at(oi + r, ok + c)] = B[r * mk + c];
        ok += mk;
        continue;
      }
      // The weights of a pair are not contiguous in packed storage, so they are gathered in the
      // layout of B. Each pair is visited once; a factor for the mirrored half must already be in
      // the weights.
      double W[225];
      for (int r = 0; r < mi; ++r)
        for (int c = 0; c < mk; ++c) W[r * mk + c] = V[at(oi + r, ok + c)];
      double g[3], S[6];
      contract(g, S, B, W, sz, d);
      scatter(G, Hs, g, S, k, i);
      if (D != nullptr)
        for (int x = 0; x < 3; ++x) {
          const double* dV = B + (1 + x) * sz;
          // V is symmetric but the pair is seen once, so both products are formed here: i's
          // moments acting on k's components, then k's moments on i's.
          for (int c = 0; c < mk; ++c) {
            double t = 0;
            for (int r = 0; r < mi; ++r) t += dV[r * mk + c] * mu[oi + r];
            D[(3 * int64_t{k} + x) * M + ok + c] += t;
            D[(3 * int64_t{i} + x) * M + ok + c] -= t;
          }
          for (int r = 0; r < mi; ++r) {
            double t = 0;
            for (int c = 0; c < mk; ++c) t += dV[r * mk + c] * mu[ok + c];
            D[(3 * int64_t{k} + x) * M + oi + r] += t;
            D[(3 * int64_t{i} + x) * M + oi + r] -= t;
          }
        }
      ok += mk;
    }
    oi += mi;
  }
}

void mm0_Vmo(double* G, double* Hs, double* D, double* v, const double* W, const double* R, const int32_t* types,
             const int32_t* orders, const int32_t* bonds, const int32_t* kinds, const unsigned char* block, int width,
             int n) {
  const bool derivative = G != nullptr || Hs != nullptr || D != nullptr;
  const int d = Hs != nullptr ? 2 : derivative ? 1 : 0;
  const double* rows = mm0_atom_rows(block);
  int64_t M = 0;
  for (int i = 0; i < n; ++i) M += count(orders[i]);
  double B[10 * 15], g[3], S[6];
  int64_t o = 0;
  for (int a = 0; a < n; ++a) {
    const int m = count(orders[a]);
    for (int j = 0; j < n && m > 0; ++j) {
      if (j == a) continue;
      // The row is requested in the order (a, j), and the loops visit both orders of a pair,
      // because each atom's multipoles feel the other atom separately.
      const double* pair = mm0_directed_row(block, types[a], types[j], bond_kind(bonds, kinds, width, a, j));
      mm0_vmoij(B, R + 3 * a, R + 3 * j, rows + int64_t{types[a]} * mm0col::kColumns,
                rows + int64_t{types[j]} * mm0col::kColumns, pair, orders[a], d);
      if (!derivative) {
        // Adds to v without clearing it, so the caller sets the starting values.
        for (int e = 0; e < m; ++e) v[o + e] += B[e];
        continue;
      }
      // The weights carry no neighbour index: v is a sum over j, so the same slice of W serves for
      // every j.
      contract(g, S, B, W + o, m, d);
      scatter(G, Hs, g, S, a, j);
      if (D != nullptr)
        for (int k = 0; k < 3; ++k)
          for (int e = 0; e < m; ++e) {
            D[(3 * int64_t{a} + k) * M + o + e] += B[(1 + k) * m + e];
            D[(3 * int64_t{j} + k) * M + o + e] -= B[(1 + k) * m + e];
          }
    }
    o += m;
  }
}

}  // namespace qv
