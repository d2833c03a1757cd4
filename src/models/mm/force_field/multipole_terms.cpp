// Multipole terms of the distributed energy (multipoles built from the "pb"
// bond directions with coefficients c_l + ci_l n_i, and the "vb" field),
// dipole and potential kernels, and the charge report.
// Tests: tests/models/mm/force_field/multipole_terms_test.cpp.
#include "models/mm/force_field/multipole_terms.hpp"

#include <cmath>
#include <cstdio>

#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds atomic multipoles from bonded and near partners, adds a field that acts on them, and
// supplies the dipole and potential kernels and the charge tables. mm_Qm runs on both sides of the
// energy terms: its value pass makes M from n, and its backward pass turns the gathered dE/dM into
// gn and g. mm_Um adds to that same VM, so it belongs between the two passes. Both visit this
// process's share of the atoms, so their results are partial sums over the processes.
constexpr double kSqrt3 = 1.7320508075688772;
constexpr int pb_c1 = 0, pb_c1i = 3, pb_a = 10, pb_o = 11, pb_k = 12;
constexpr int vb_a = 3, vb_o = 4, vb_k = 5;

// Degree 0 has no slot here, hence the minus one: L = 1, 2, 3 give 3, 8, 15.
int slots(int L) { return L > 0 ? (L + 1) * (L + 1) - 1 : 0; }

// The multipole atoms of this process with their first slot: f(i, o).
template <class F>
void own_atoms(const int32_t* L, int N, F&& f) {
  // rank counts multipole atoms alone, so atoms without moments do not unbalance the round robin.
  // The offset o advances in the loop header, also past skipped atoms, which keeps the slot
  // numbering identical on every process.
  int o = 0, rank = -1;
  for (int i = 0; i < N; o += slots(L[i]), ++i) {
    if (L[i] <= 0) continue;
    if (static_cast<unsigned>(++rank) % static_cast<unsigned>(Nproc) != static_cast<unsigned>(Iproc)) continue;
    f(i, o);
  }
}

// Near partners carry no variant of their own and are passed with 0.
template <class F>
void partners(const MmSystem& s, int i, F&& f) {
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e) f(s.bond_atom[e], s.bond_variant[e]);
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) f(s.near_atom[e], 0);
}

// Fills rows of slots(L) values: the functions first, then for order 1 their x, y, z derivatives
// by x_i. A k of 1 selects kind 4, which needs no a, o or cut-off, so zeros are passed.
void directions(double* out, const MmSystem& s, int i, int j, int blk, int r, const double* scale, int ca, int co,
                int ck, int L, int order) {
  const MmData* b = s.block;
  if (mm_icol(b, blk, r, ck) == 1)
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, scale, 4, L, 0, 0, 0, order);
  else
    mm_fqmb(out, s.coordinates + 3 * i, s.coordinates + 3 * j, scale, 3, L, mm_dcol(b, blk, r, ca), mm_dcol(b, blk, r, co),
            mm_rc(b, s.atom_type[i], s.atom_type[j]), order);
}

}  // namespace

void mm_Qm(double* M, const double* VM, double* g, double* gn, const double* n, const int32_t* L, const MmSystem& s) {
  const MmData* b = s.block;
  // All slots are cleared, not just those of this process, so that summing M over the processes
  // gives the full set. The backward pass leaves M alone.
  if (!g) {
    int m = 0;
    for (int i = 0; i < s.N; ++i) m += slots(L[i]);
    for (int k = 0; k < m; ++k) M[k] = 0;
  }
  own_atoms(L, s.N, [&](int i, int o) {
    const int Li = L[i], W = slots(Li);
    const int ti = s.atom_type[i];
    partners(s, i, [&](int j, int v) {
      const int tj = s.atom_type[j];
      // Two rows per pair slot, one for each direction between unlike types: ti = 5, tj = 2 takes
      // the second entry, ti = 2, tj = 5 the first. Equal types use the first.
      const int r = b->index[mmb::pb][2 * mm_pair_slot(b, ti, tj, v) + (ti > tj ? 1 : 0)];
      if (r < 0) return;
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::pb, r));
      // Room for four rows of 15 slots, which limits L to 3.
      double B[4 * 15];
      directions(B, s, i, j, mmb::pb, r, nullptr, pb_a, pb_o, pb_k, Li, g ? 1 : 0);
      for (int l = 1; l <= Li; ++l) {
        const double t = row[pb_c1 + l - 1] + row[pb_c1i + l - 1] * n[i];
        for (int mm = 0; mm < 2 * l + 1; ++mm) {
          // Degree l starts at l * l - 1: degree 2 fills slots 3 to 7 of the atom.
          const int q = l * l - 1 + mm;
          if (!g) {
            M[o + q] += t * B[q];
            continue;
          }
          // The coefficient is linear in n_i, so its derivative is ci_l alone.
          gn[i] += row[pb_c1i + l - 1] * VM[o + q] * B[q];
          const double h = t * VM[o + q];
          for (int c = 0; c < 3; ++c) {
            // B depends on the difference of the two positions, so the partner takes the opposite
            // sign and the pair adds no net force.
            g[3 * i + c] += h * B[(1 + c) * W + q];
            g[3 * j + c] -= h * B[(1 + c) * W + q];
          }
        }
      }
    });
  });
}

void mm_Um(double* VM, double* g, const double* M, const int32_t* L, const MmSystem& s) {
  const MmData* b = s.block;
  own_atoms(L, s.N, [&](int i, int o) {
    const int Li = L[i], W = slots(Li);
    const int ti = s.atom_type[i];
    partners(s, i, [&](int j, int v) {
      const int tj = s.atom_type[j];
      const int r = b->index[mmb::vb][2 * mm_pair_slot(b, ti, tj, v) + (ti > tj ? 1 : 0)];
      if (r < 0) return;
      const double* row = reinterpret_cast<const double*>(mm_row(b, mmb::vb, r));
      double B[4 * 15];
      // The row itself is the scale argument, its leading doubles being the degree coefficients,
      // so none is applied below. They do not depend on n, hence no gn here.
      directions(B, s, i, j, mmb::vb, r, row, vb_a, vb_o, vb_k, Li, 1);
      for (int q = 0; q < W; ++q) VM[o + q] += B[q];
      for (int c = 0; c < 3; ++c) {
        double d = 0;
        // Contracting with M gives the gradient of sum M VM for this pair, so M must already be
        // complete for this process's atoms.
        for (int q = 0; q < W; ++q) d += M[o + q] * B[(1 + c) * W + q];
        g[3 * i + c] += d;
        g[3 * j + c] -= d;
      }
    });
  });
}

void mm_q1r(double* d, const double* q, const double* r, int N) {
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < 3; ++k) d[k] += q[i] * r[3 * i + k];
}

void mm_qm1r(double* d, const double* M, const int32_t* L, int N) {
  int o = 0;
  for (int i = 0; i < N; o += slots(L[i]), ++i) {
    if (L[i] <= 0) continue;
    // Degree-1 slots are ordered z, x, y, so x is read from slot 1, y from slot 2 and z from slot
    // 0.
    d[0] += kSqrt3 * M[o + 1];
    d[1] += kSqrt3 * M[o + 2];
    d[2] += kSqrt3 * M[o];
  }
}

void mm_u1r(double* U, const double* r, int N) {
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < 3; ++k) U[int64_t{k} * N + i] = r[3 * i + k];
}

void mm_um1r(double* U, const int32_t* L, int m, int N) {
  for (int64_t k = 0; k < 3 * int64_t{m}; ++k) U[k] = 0;
  int o = 0;
  for (int i = 0; i < N; o += slots(L[i]), ++i) {
    if (L[i] <= 0) continue;
    // Same slot order and factor as mm_qm1r, whose derivative this is; the two must change
    // together.
    U[o + 1] = kSqrt3;
    U[m + o + 2] = kSqrt3;
    U[2 * m + o] = kSqrt3;
  }
}

void mm_ux1r(double* G, const double* q, const double* F, int N) {
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < 3; ++k) G[3 * i + k] += q[i] * F[k];
}

void mm_u1rx(double* D, const double* q, int N) {
  // Steps of 4 hit entries 0, 4 and 8, the diagonal of a 3 x 3 block.
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < 3; ++k) D[9 * i + 4 * k] += q[i];
}

void mm_u0n(double* V, const double* ra, const double* rb, int Na, int Nb) {
  for (int j = 0; j < Nb; ++j)
    for (int i = 0; i < Na; ++i) {
      double out[10];
      mm_v0(out, ra + 3 * i, rb + 3 * j, 0);
      V[int64_t{j} * Na + i] = out[0];
    }
}

void mm_um0n(double* U, const double* ra, const double* rb, const int32_t* L, int N, int Nb) {
  int64_t o = 0;
  for (int j = 0; j < Nb; ++j)
    for (int i = 0; i < N; ++i)
      for (int l = 1; l <= L[i]; ++l) {
        // o runs on across atoms and points: degrees 2, 0, 1 give 8 + 0 + 3 = 11 values per point,
        // so point j starts at 11 j.
        mm_fvll(U + o, ra + 3 * i, rb + 3 * j, 0, l, 0, 0.0, 0.0, 0.0, 0);
        o += 2 * l + 1;
      }
}

void mm_print_ql(const char* label, const int32_t* num, const double* q, const double* M, const double* p,
                 const double* z, const double* e, const double* n, const double* s, const double* T, const double* S,
                 const int32_t* L, const int32_t* pol, const int32_t* Lt, int N, int width) {
  std::printf(" q:\n");
  int o = 0, op = 0;
  for (int k = 0; k < N; ++k) {
    // Labels are fixed fields of width characters without a terminator, so the precision bounds
    // the read.
    std::printf(" %3d %3d %-4.*s", k + 1, num[k], width, label + int64_t{width} * k);
    // z decides for both columns, so e must be given whenever z is.
    if (z) std::printf(" %4.1f %8.5f", z[k], e[k]);
    std::printf(" %9.6f", q[k]);
    for (int l = 1; l <= L[k]; ++l) {
      double nrm = 0;
      for (int m = 0; m < 2 * l + 1; ++m) {
        const double v = M[o + l * l - 1 + m];
        std::printf(" %7.4f", v);
        nrm += v * v;
      }
      std::printf(" |%6.4f|", std::sqrt(nrm));
    }
    o += slots(L[k]);
    std::printf("\n");
    if (pol[k] > 0) {
      // 23 blanks span the number, label and charge columns, and 14 more the z and e columns,
      // which puts the dipole under the moments.
      std::printf("%23s", "");
      if (z) std::printf("%14s", "");
      double nrm = 0;
      for (int c = 0; c < 3; ++c) {
        std::printf(" %7.4f", p[op + c]);
        nrm += p[op + c] * p[op + c];
      }
      std::printf(" |%6.4f|\n", std::sqrt(nrm));
      // p is packed: only atoms with pol > 0 own three entries.
      op += 3;
    }
  }
  std::printf(" s:\n");
  int ot = 0, os = 0;
  for (int k = 0; k < N; ++k) {
    std::printf(" %3d %3d %-4.*s %9.6f [%9.4f]", k + 1, num[k], width, label + int64_t{width} * k, n[k],
                n[k] * n[k] - s[k]);
    for (int l = 1; l <= Lt[k]; ++l) {
      double sq = 0;
      for (int m = 0; m < 2 * l + 1; ++m) {
        const double v = T[ot + l * l - 1 + m];
        std::printf(" %7.4f", v);
        sq += v * v;
      }
      // With T a sum over partners and S the sum of their squares, the difference is the cross
      // terms: partners 1 and 0.5 along one axis give 2.25 - 1.25 = 1, a single partner 0.
      std::printf(" [%6.2f]", sq - S[os + l - 1]);
    }
    ot += slots(Lt[k]);
    // S has one entry per degree where T has 2 l + 1, so the two offsets advance separately.
    os += Lt[k] > 0 ? Lt[k] : 0;
    std::printf("\n");
  }
}

}  // namespace qv
