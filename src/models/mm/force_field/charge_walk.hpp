// The pairs and triples that move charge: "qb" pairs and "qc" triples with
// their orientation, weights and functions, shared by the distributed and
// the serial charge kernels.
#pragma once
#include <cstdint>

#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/parameter_index.hpp"

namespace qv {

namespace mmc {
inline constexpr int qb_qb = 0, qb_q = 1, qb_w = 13, qb_a = 14, qb_o = 15, qb_k = 19;
inline constexpr int qcb_a = 0, qcb_o = 1;
inline constexpr int qc_c0 = 0, qc_db = 4, qc_c0r = 5, qc_ar = 9, qc_m = 10;
}  // namespace mmc

// One "qb" pair (j < i): the row, s = +1 when j plays the key's first type.
struct MmChargePair {
  int i, j, v, row, k;
  double sign;
};
// The "qb" pairs of atom i with lower-numbered partners, bonded then near.
template <class F>
void mm_charge_pairs(const MmSystem& s, int i, F&& f) {
  const MmData* b = s.block;
  const int ti = s.atom_type[i];
  mm_pairs(s, i, [&](int j, int v) {
    const int tj = s.atom_type[j];
    const int row = b->index[mmb::qb][mm_pair_slot(b, ti, tj, v)];
    if (row < 0) return;
    const int32_t* key = mm_key(b, mmb::qb, row);
    const int k1 = b->types[key[0]].t, k2 = b->types[key[2]].t;
    const double sign = (k2 >= k1) == (ti >= tj) ? 1.0 : -1.0;
    f(MmChargePair{i, j, v, row, mm_icol(b, mmb::qb, row, mmc::qb_k), sign});
  });
}

// One "qc" triple at vertex u: arm ends first and second, the rows, the
// weights of the vertex and both ends, the f2 amplitude h, the f2
// coefficients and the arm parameters (a: second end, b: first end).
struct MmChargeTriple {
  int u, first, second, row, m;
  double wv, ws, wf, h;
  const double* coef2;  // f2 coefficients (m >= 1)
  double ar, aA, aB, r0A, r0B, rcA, rcB;
};
// Every "qc" triple of vertex u: arm pairs bond-bond, bond-near, near-near
// (as far as open_arms of its type allows), each with both "qcb" rows and a
// "qc" row.
void mm_charge_triples(const MmSystem& s, int u, void (*f)(const MmChargeTriple&, void*), void* data);
template <class F>
void mm_charge_triples(const MmSystem& s, int u, F&& f) {
  mm_charge_triples(s, u, [](const MmChargeTriple& t, void* d) { (*static_cast<F*>(d))(t); }, &f);
}
// f1 and f2 of a triple (28 doubles each, xa the second end, xb the first,
// xc the vertex) at the order; f2 is 0 when m < 1.
void mm_charge_functions(double* f1, double* f2, const MmChargeTriple& t, const MmSystem& s, int order);

}  // namespace qv
