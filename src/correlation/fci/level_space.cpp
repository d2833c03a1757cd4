// The level layout's explicit Hamiltonian and densities, block pair by block
// pair: for total level f = 0 .. K and beta level ib = 0 .. f (alpha level
// f - ib) the current block couples with itself and with the six earlier
// blocks a one- or two-electron operator reaches, (ia+1, ib-1), (ia-1, ib),
// (ia, ib-1), (ia-2, ib), (ia-1, ib-1), (ia, ib-2), so every coupled pair is
// visited once, from its later member. One MT x MT buffer on the master
// carries each piece between the packed NK x NK matrix and the kernels
// (level_blocks.hpp, the density kernels of determinant_ci); the off-diagonal
// pieces of a density stand for both triangles and are doubled.
// Checked against determinants over bit patterns and the complete layout's
// couplings (fci tests).
#include "correlation/fci/level_space.hpp"

#include "correlation/determinant_ci/density_kernels.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/level_blocks.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The seven pairs of a current block (ia, ib), in the order they are built.
constexpr int kPairs = 7;
constexpr int kOther[kPairs][2] = {{0, 0}, {1, -1}, {-1, 0}, {0, -1}, {-2, 0}, {-1, -1}, {0, -2}};

// f(pair, other alpha level, other beta level, g, g') for every block pair
// of the space with both blocks non-empty.
template <class F>
void block_pairs(const CiBlockTable& T, F&& f) {
  for (int lv = 0; lv <= T.K; ++lv)
    for (int ib = 0; ib <= lv; ++ib) {
      const int ia = lv - ib;
      const int64_t g = T.size(ia, ib);
      if (g == 0) continue;
      for (int k = 0; k < kPairs; ++k) {
        const int oa = ia + kOther[k][0], ob = ib + kOther[k][1];
        if (ob < 0 || oa < 0) continue;
        const int64_t g1 = T.size(oa, ob);
        if (g1 > 0) f(k, ia, ib, oa, ob, g, g1);
      }
    }
}

}  // namespace

void cin_HNN(double* H, double* E0, const double* h, const double* V, int Na, int Nb, int n, int K) {
  const CiBlockTable T = ciNT(Na, Nb, n, K);
  const int64_t np = packed_size(n), MT = T.MT;
  double* work = master ? arena_alloc<double>(MT * MT + 2 * np) : nullptr;
  double *buf = work, *Fa = master ? buf + MT * MT : nullptr, *Fb = master ? Fa + np : nullptr;
  if (master)
    for (int64_t k = 0; k < packed_size(T.NK); ++k) H[k] = 0.0;
  ciF0(Fa, Fb, E0, h, V, Na, Nb, n);
  block_pairs(T, [&](int k, int ia, int ib, int oa, int ob, int64_t g, int64_t g1) {
    switch (k) {
      case 0: cin_H00nn(buf, Fa, Fb, V, Na, Nb, n, ia, ib); break;
      case 1: cin_Ha0nn(buf, V, Na, Nb, n, ia, ib); break;
      case 2: cin_H1ann(buf, Fa, V, Na, Nb, n, ia, ib); break;
      case 3: cin_H1bnn(buf, Fb, V, Na, Nb, n, ia, ib); break;
      case 4: cin_H2aann(buf, V, Na, Nb, n, ia, ib); break;
      case 5: cin_H2abnn(buf, V, Na, Nb, n, ia, ib); break;
      default: cin_H2bbnn(buf, V, Na, Nb, n, ia, ib); break;
    }
    if (master)
      submat(H, buf, static_cast<int>(T.NK), static_cast<int>(T.NK), kStorePacked, static_cast<int>(T.at(oa, ob)),
             static_cast<int>(T.at(ia, ib)), static_cast<int>(g1), static_cast<int>(g), 0);
  });
  if (work) arena_free(work);
  arena_free(T.base);
}

void cin_DNN(const double* P, double* D1, double* D2, int Na, int Nb, int n, int K, int withRef) {
  const CiBlockTable T = ciNT(Na, Nb, n, K);
  const int64_t np = packed_size(n), MT = T.MT;
  double* work = master ? arena_alloc<double>(MT * MT + 2 * np) : nullptr;
  double *buf = work, *Da = master ? buf + MT * MT : nullptr, *Db = master ? Da + np : nullptr;
  if (master) {
    for (int64_t k = 0; k < 2 * np; ++k) Da[k] = 0.0;
    for (int64_t k = 0; k < packed_size(np); ++k) D2[k] = 0.0;
  }
  block_pairs(T, [&](int k, int ia, int ib, int oa, int ob, int64_t g, int64_t g1) {
    if (master) {
      submat(const_cast<double*>(P), buf, static_cast<int>(T.NK), static_cast<int>(T.NK), kStorePacked,
             static_cast<int>(T.at(oa, ob)), static_cast<int>(T.at(ia, ib)), static_cast<int>(g1),
             static_cast<int>(g), 1);
      if (k > 0)
        for (int64_t i = 0; i < g * g1; ++i) buf[i] *= 2.0;
    }
    switch (k) {
      case 0: cin_D00nn(buf, Da, Db, D2, Na, Nb, n, ia, ib); break;
      case 1: cin_Da0nn(buf, D2, Na, Nb, n, ia, ib); break;
      case 2: cin_D1ann(buf, Da, D2, Na, Nb, n, ia, ib); break;
      case 3: cin_D1bnn(buf, Db, D2, Na, Nb, n, ia, ib); break;
      case 4: cin_D2aann(buf, D2, Na, Nb, n, ia, ib); break;
      case 5: cin_D2abnn(buf, D2, Na, Nb, n, ia, ib); break;
      default: cin_D2bbnn(buf, D2, Na, Nb, n, ia, ib); break;
    }
  });
  ciD0(Da, Db, D2, Na, Nb, n, withRef);
  if (master)
    for (int64_t k = 0; k < np; ++k) D1[k] = Da[k] + Db[k];
  if (work) arena_free(work);
  arena_free(T.base);
}

}  // namespace qv
