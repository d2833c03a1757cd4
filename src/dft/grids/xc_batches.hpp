// Grid points taken in batches: the basis values of up to kXcBatchPoints
// points over the union of the functions listed at them, so that the density
// at the points and the potential matrix of their weights are matrix
// products (numlib mulmm) instead of one scattered rank-two update per point.
// A function not listed at a point has the value 0 there, as the per-point
// kernels treat it; the sums differ from theirs only in rounding.
// Tests: tests/dft/grids/xc_batches_test.cpp.
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

constexpr int kXcBatchPoints = 128;

struct XcBatch {
  int nc = 1;                   // value components: 1 (values) or 4 (and gradients)
  int P = 0;                    // points taken
  int m = 0;                    // functions in the union
  std::vector<int32_t> funcs;   // m function numbers, in order of first listing
  std::vector<int32_t> where;   // nbf: position in funcs, -1 for none
  std::vector<double> values;   // the points' listed values, point after point
  std::vector<int32_t> index;   // their function numbers
  std::vector<int64_t> first;   // P + 1: each point's first entry in index
  std::vector<double> weight;   // P quadrature weights
  std::vector<double> phi;      // nc blocks P x m, point after point (m values each)
  const double* kept = nullptr;  // the blocks in a store instead of phi
  std::vector<double> X, Q, V, D;
};

// Empties the batch for functions 0..nbf-1 with nc components per value.
void xc_batch_start(XcBatch& b, int nbf, int nc);
// Takes one point: nv listed functions (index), their values (ncomp doubles
// each, the first nc used) and the weight.
void xc_batch_take(XcBatch& b, const double* values, const int32_t* index, int nv, int ncomp, double w);
// Lays the taken points out over the union of their functions.
void xc_batch_lay_out(XcBatch& b);
// u[kDensityBlock p + c]: the density (c = 0) and with 4 components its
// gradient (c = 1..3) of the packed density matrix D at point p.
void xc_batch_density(XcBatch& b, const double* D, double* u);
// F (packed) += the potential matrix of the points: sum_p w_p (v_p,0
// phi_mu phi_nu + v_p,c d_c(phi_mu phi_nu)) with v[4 p + c] (only c = 0
// read for one component).
void xc_batch_potential(XcBatch& b, const double* v, double* F);

// Laid-out batches kept between calls over one grid, its weights and one
// basis (the iterations of an SCF), so that later calls skip the basis
// values: whole atoms' batches in walk order, in one arena block of the
// caller's. A call with store null only counts the doubles its batches
// would take (need); a call with a store and atoms < 0 fills it, atom after
// atom while they fit; later calls take the kept atoms' batches from it and
// compute the others' as before.
struct XcKept {
  double* store = nullptr;
  int64_t capacity = 0;  // doubles of store
  int64_t used = 0;      // doubles filled
  int64_t need = 0;      // doubles the whole grid's batches take
  int atoms = -1;        // atoms kept (-1: not filled yet)
};
// Doubles one laid-out batch takes in the store.
int64_t xc_kept_size(const XcBatch& b);
// Appends the laid-out batch at k.used; false, and nothing written, when it
// does not fit.
bool xc_kept_put(XcKept& k, const XcBatch& b);
// Lays out the batch kept at position at (the same functions, weights and
// values it was kept with; the values read in place) and returns the
// position after it.
int64_t xc_kept_get(XcBatch& b, const XcKept& k, int64_t at);

}  // namespace qv
