// The MM0 charge-charge matrix: screened Coulomb interactions of Slater-type
// charge clouds over all atom pairs, less the pairs a bond kind excludes.
//
// Tests: tests/models/mm/mm0/mm0_charge_matrix_test.cpp (closed forms, the
// exclusion, derivatives against central differences, translation).
#include "models/mm/mm0/mm0_charge_matrix.hpp"

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"

namespace qv {

namespace {

// The pair is left out when i lists j with a kind whose bond row has kvb < 0.
bool excluded(const int32_t* bonds, const int32_t* kinds, const int32_t* types, const unsigned char* block, int width,
              int i, int j) {
  if (bonds == nullptr) return false;
  for (int s = 0; s < width; ++s) {
    const int32_t p = bonds[int64_t{i} * width + s];
    if (p < 0) break;
    if (p != j) continue;
    const int k = kinds != nullptr ? kinds[int64_t{i} * width + s] : 0;
    // Kind 0 keeps the pair without looking at its plain row: only a kind-specific row can exclude
    // it.
    if (k == 0) return false;
    const unsigned char* row = mm0_bond_row(block, types[i], types[j], k);
    return row != nullptr && mm0_kvb(row) < 0;
  }
  return false;
}

}  // namespace

void mm0_V00(double* G, double* Hs, double* D, double* V, const double* Q, const double* R, const int32_t* types,
             const int32_t* bonds, const int32_t* kinds, const unsigned char* block, int width, int n, int count) {
  if (n <= 0) return;
  const bool derivative = G != nullptr || Hs != nullptr || D != nullptr;
  const int level = Hs != nullptr ? 2 : derivative ? 1 : 0;
  // The pair loop starts at atom 1, so the diagonal entry of atom 0 is set here.
  if (!derivative) V[0] = 0;
  const double* atom = mm0_atom_rows(block);
  const int nv = mm0_header(block)->nv;
  const int64_t N3 = 3 * int64_t{n};
  for (int i = 1; i < n; ++i) {
    const double* ri = atom + int64_t{types[i]} * mm0col::kColumns;
    for (int j = 0; j < i; ++j) {
      // The same entry is the output in assembly mode and the input weight in derivative mode, so
      // it is written only when no derivative is asked for.
      double& v = V[int64_t{i} * (i + 1) / 2 + j];
      if (excluded(bonds, kinds, types, block, width, i, j)) {
        if (!derivative) v = 0;
        continue;
      }
      const double* rj = atom + int64_t{types[j]} * mm0col::kColumns;
      // The harmonic mean of the two a0 values: 1 and 3 give 2 * 1 * 3 / 4 = 1.5.
      const double a = 2 * ri[mm0col::kA0] * rj[mm0col::kA0] / (ri[mm0col::kA0] + rj[mm0col::kA0]);
      const double rc = 0.5 * (ri[mm0col::kR0] + rj[mm0col::kR0]);
      double E, g[3], H[6];
      mm0_vij(&E, level >= 1 ? g : nullptr, level >= 2 ? H : nullptr, R + 3 * j, R + 3 * i, nv, a, rc, 1);
      if (!derivative) {
        v = E;
        continue;
      }
      const double w = v;
      if (G != nullptr)
        for (int c = 0; c < 3; ++c) {
          // R_j is passed first, so g is the gradient at j. The pair depends only on the
          // difference of the positions, and atom i gets the opposite sign.
          G[3 * j + c] += w * g[c];
          G[3 * i + c] -= w * g[c];
        }
      if (Hs != nullptr) {
        // Translation invariance again: the same block goes to both diagonal places with a plus
        // sign and to the mixed place with a minus sign.
        mm_add6c(Hs, H, j, j, w);
        mm_add6c(Hs, H, i, i, w);
        mm_add6c(Hs, H, i, j, -w);
      }
      if (D != nullptr)
        for (int l = 0; l < count; ++l) {
          // Each vector owns 3n x n values. Pair (i, j) adds V q_i to the product's element j and
          // V q_j to element i, hence the charge of the other atom in each column.
          double* Dl = D + l * N3 * n;
          const double* q = Q + int64_t{l} * n;
          for (int c = 0; c < 3; ++c) {
            Dl[(3 * int64_t{j} + c) * n + j] += q[i] * g[c];
            Dl[(3 * int64_t{i} + c) * n + j] -= q[i] * g[c];
            Dl[(3 * int64_t{j} + c) * n + i] += q[j] * g[c];
            Dl[(3 * int64_t{i} + c) * n + i] -= q[j] * g[c];
          }
        }
    }
    if (!derivative) V[int64_t{i} * (i + 1) / 2 + i] = 0;
  }
}

}  // namespace qv
