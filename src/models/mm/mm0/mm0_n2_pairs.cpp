// The distributed MM0 pair terms. Two-body: a bond pair of kind k != 0 with
// an extra bond row takes that row, every other pair the packed-triangle row
// of its types; keb = 1 on a bond pair gives b0 + b1 (r - ro)^2 / r, else
// -cq_i cq_j V_scr(r) + (b0 + b1 y + b2 y^2)/(2 cosh y), y = ar (r - ro), cut
// at the mean r0 (the serial term without its dispersion). Charge transfer:
// w = sigma q0r F(r; aq0, rq0, rc), the atom of the higher type gains w; a
// bond pair's extra row adds qb to both atoms.
//
// Tests: tests/models/mm/mm0/mm0_n2_pairs_test.cpp.
#include "models/mm/mm0/mm0_n2_pairs.hpp"

#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int32_t keb(const unsigned char* row) { return *reinterpret_cast<const int32_t*>(row + 124); }

// -cq_i cq_j V_scr + F of pair row p, with its gradient with respect to j.
double screened_pair(double* G, const double* xi, const double* xj, const double* ri, const double* rj,
                     const double* p, int nv) {
  const double a = 2 * ri[mm0col::kA0] * rj[mm0col::kA0] / (ri[mm0col::kA0] + rj[mm0col::kA0]);
  const double rc = 0.5 * (ri[mm0col::kR0] + rj[mm0col::kR0]);
  double v, vg[3], f, fg[3];
  mm0_vij(&v, G ? vg : nullptr, nullptr, xj, xi, nv, a, rc, 0);
  const double b[3] = {p[mm0bond::kB0], p[mm0bond::kB1], p[mm0bond::kB2]};
  mm0_fij(&f, G ? fg : nullptr, nullptr, xj, xi, b, p[mm0bond::kAr], p[mm0bond::kRo], rc);
  const double w = -ri[mm0col::kCq] * rj[mm0col::kCq];
  if (G != nullptr)
    for (int k = 0; k < 3; ++k) G[k] = w * vg[k] + fg[k];
  return w * v + f;
}

void add_pair(double* g, const double* G, int i, int j, double w) {
  for (int k = 0; k < 3; ++k) {
    g[3 * j + k] += w * G[k];
    g[3 * i + k] -= w * G[k];
  }
}

}  // namespace

bool mm0_mine(int i) { return static_cast<unsigned>(i) % static_cast<unsigned>(Nproc) == static_cast<unsigned>(Iproc); }

void mm_n1_E0r2(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n) {
  const double* rows = mm0_atom_rows(block);
  const int nv = mm0_header(block)->nv;
  double e = 0;
  for (int i = 0; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    const double* ri = rows + int64_t{types[i]} * mm0col::kColumns;
    const double* xi = xyz + 3 * i;
    for (int s = bond_start[i]; s < bond_start[i + 1]; ++s) {
      const int j = bond_atom[s];
      if (j >= i) continue;
      const unsigned char* rb = nullptr;
      if (bond_kind[s] != 0) rb = mm0_bond_row(block, types[i], types[j], bond_kind[s]);
      if (rb == nullptr) rb = reinterpret_cast<const unsigned char*>(mm0_plain_bond(block, types[i], types[j]));
      const double* p = reinterpret_cast<const double*>(rb);
      double G[3];
      double* gp = g != nullptr ? G : nullptr;
      if (keb(rb) == 1) {
        double v;
        mm0_f1ij(&v, gp, nullptr, xyz + 3 * j, xi, p[mm0bond::kB0], p[mm0bond::kB1], p[mm0bond::kRo]);
        e += v;
      } else {
        e += screened_pair(gp, xi, xyz + 3 * j, ri, rows + int64_t{types[j]} * mm0col::kColumns, p, nv);
      }
      if (g != nullptr) add_pair(g, G, i, j, 1.0);
    }
    for (int s = near_start[i]; s < near_start[i + 1]; ++s) {
      const int j = near_atom[s];
      if (j >= i) continue;
      double G[3];
      e += screened_pair(g != nullptr ? G : nullptr, xi, xyz + 3 * j, ri, rows + int64_t{types[j]} * mm0col::kColumns,
                         mm0_plain_bond(block, types[i], types[j]), nv);
      if (g != nullptr) add_pair(g, G, i, j, 1.0);
    }
  }
  *E += e;
}

void mm_n1_Q0r2(double* Q, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n) {
  const double* rows = mm0_atom_rows(block);
  auto transfer = [&](int i, int j, const double* p) {
    if (types[i] == types[j]) return;
    const double rc = 0.5 * (rows[int64_t{types[i]} * mm0col::kColumns + mm0col::kR0] +
                             rows[int64_t{types[j]} * mm0col::kColumns + mm0col::kR0]);
    const double sigma = types[j] > types[i] ? 1.0 : -1.0;
    double w, G[3];
    mm0_fbr(&w, g != nullptr ? G : nullptr, nullptr, xyz + 3 * j, xyz + 3 * i, p[mm0bond::kAq0], p[mm0bond::kRq0],
            rc, sigma * p[mm0bond::kQ0r], 0.0);
    if (g == nullptr) {
      Q[j] += w;
      Q[i] -= w;
    } else {
      add_pair(g, G, i, j, Q[j] - Q[i]);
    }
  };
  for (int i = 0; i < n; ++i) {
    if (!mm0_mine(i)) continue;
    for (int s = bond_start[i]; s < bond_start[i + 1]; ++s) {
      const int j = bond_atom[s];
      if (j >= i) continue;
      const unsigned char* rb =
          bond_kind[s] != 0 ? mm0_bond_row(block, types[i], types[j], bond_kind[s]) : nullptr;
      if (rb != nullptr) {
        const double* p = reinterpret_cast<const double*>(rb);
        if (g == nullptr) {
          Q[i] += p[mm0bond::kQb];
          Q[j] += p[mm0bond::kQb];
        }
        transfer(i, j, p);
      } else {
        transfer(i, j, mm0_plain_bond(block, types[i], types[j]));
      }
    }
    for (int s = near_start[i]; s < near_start[i + 1]; ++s) {
      const int j = near_atom[s];
      if (j < i) transfer(i, j, mm0_plain_bond(block, types[i], types[j]));
    }
  }
}

}  // namespace qv
