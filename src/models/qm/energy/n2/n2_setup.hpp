// Set-up of the QM_N2 density-matrix SCF on all processes: function and
// electron counts, the work division into processes and domains, the atom
// pair lists (h: within the sum of the "r0" radii; d: closer than the
// density range; dd: the pattern of a product of two d matrices; f: h and d
// together), their domain-level lists, the owner of every pair (the owner of
// its domain pair), and this process's local lists. Everything is computed
// from the geometry alone and is the same on every process except the local
// lists.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/parameters/records.hpp"

namespace qv {

struct SparseBlockMatrix;

// Compressed rows: rows (rows.size() - 1 of them), cols ascending in a row.
struct QmN2Pattern {
  std::vector<int32_t> cols;
  std::vector<int32_t> rows;
  int32_t count() const { return rows.empty() ? 0 : rows.back(); }
};

struct QmN2Setup {
  int n = 0;                     // atoms
  int N = 0, N1 = 0, N2 = 0;     // functions of shell sets 0, 1, 2
  int Na = 0, Nb = 0;            // alpha and beta electrons
  int per_process = 0, nd = 0;   // domains per process, domains in all
  double rd = 0.0, w = 0.0;      // density range, truncation width (bohr)
  std::vector<int32_t> off0, off1, off2, weights;  // n + 1 offsets each; set-0 block sizes
  std::vector<int32_t> process;  // process of every atom
  std::vector<int32_t> domain;   // domain of every atom
  std::vector<int32_t> order;    // atoms in domain order
  std::vector<int32_t> dstart;   // nd + 1: domain d is order[dstart[d] .. dstart[d+1])
  std::vector<int32_t> dproc;    // process of every domain
  std::vector<int32_t> in0, in1, in2;     // offset of every atom's functions inside its domain
  std::vector<int32_t> doff0, doff1, doff2;  // running function offsets of the domains
  std::vector<double> r0, rdens;  // "r0" per atom; rd / 2 per atom
  QmN2Pattern h, d, dd, f;        // atom lists, diagonal included, both triangles
  QmN2Pattern ch, cd, cf, cdd;    // domain lists
  std::vector<int32_t> och, ocd, ocf, ocdd;  // owner of every domain pair
  std::vector<int32_t> oh, od, of, odd;      // owner of every atom pair
  // This process's lists: lower triangles (j <= i) and full ones.
  QmN2Pattern h_lower, h_full, d_lower, dd_lower, dd_full, f_full, v, u;
  int direct = 0;
  // Doubles of this process's integral blocks (set 0, set 0 with set 1,
  // r^-6) on v and on u, and of the one storage block of the SCF.
  int64_t nr_v[3] = {}, nr_u[3] = {}, storage = 0;
};

// Fills s on every process (collective) for n atoms at xyz (bohr) with
// atomic numbers Z, the parameter block and the "scf" controls; the master
// prints the counts. The caller has refused mc < 1 and the open form.
void qm_n2_setup(QmN2Setup* s, const double* xyz, const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl,
                 int n, int charge, int mult);

// A matrix on a list of n block rows (block (i, k): the functions of row
// offsets of atom i by those of column offsets of atom k; column offsets
// null: the row offsets), laid out on top of the arena with its data zeroed.
SparseBlockMatrix* qm_n2_matrix(const QmN2Pattern& p, const int32_t* offsets, int n,
                                const int32_t* col_offsets = nullptr);

}  // namespace qv
