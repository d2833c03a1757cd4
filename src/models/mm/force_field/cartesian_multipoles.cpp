// Cartesian multipole sums of the distributed energy. The pair tensor is the
// cube of multipole_tensors.hpp (degrees up to 8); the degree-1 raise of
// mm_udnx goes through a fixed table instead of computing positions.
// Tests: tests/models/mm/force_field/cartesian_multipoles_test.cpp.
#include "models/mm/force_field/cartesian_multipoles.hpp"

#include <algorithm>

#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Positions of the x-, y- and z-raised components of the 20 components of
// degrees 0 .. 3.
constexpr int kRaise[20][3] = {{1, 2, 3},    {4, 7, 8},    {7, 5, 9},    {8, 9, 6},    {10, 13, 14},
                               {15, 11, 16}, {17, 18, 12}, {13, 15, 19}, {14, 19, 17}, {19, 16, 18},
                               {20, 23, 24}, {25, 21, 26}, {27, 28, 22}, {23, 29, 32}, {24, 32, 30},
                               {29, 25, 33}, {33, 26, 31}, {30, 34, 27}, {34, 31, 28}, {32, 33, 34}};

constexpr int ncart(int l) { return (l + 1) * (l + 2) / 2; }

}  // namespace

// x and y run through the two layouts separately: x moves by a whole block per atom, y only by the
// values that the atom really has.
void mm_qnl(double* X, double* Y, const int32_t* Lx, const int32_t* Ly, int N, int dir, double s) {
  int64_t x = 0, y = 0;
  for (int i = 0; i < N; ++i) {
    if (!Ly) {
      if (dir >= 0)
        X[x] += s * Y[i];
      else
        Y[i] += s * X[x];
    } else {
      if (Ly[i] > Lx[i]) stopf(" mm: atom %d: moments of degree %d in a block of degree %d\n", i + 1, Ly[i], Lx[i]);
      // Degree 0 has no slot in Y here, so an atom with Ly = 0 uses no values and one with Ly = 2
      // uses 3 + 5 = 8.
      for (int l = 1; l <= Ly[i]; ++l) {
        // The scratch arrays hold degree 3 at most (10 Cartesian, 7 spherical values), which
        // bounds Ly.
        double cart[ncart(3)] = {}, sph[7] = {};
        // Skips the components of all lower degrees: for l = 2 the part begins at component 4,
        // after 1 + 3.
        double* part = X + x + mm_ncomp(l - 1);
        if (dir >= 0) {
          std::copy(Y + y, Y + y + 2 * l + 1, sph);
          spharm(cart, sph, l, 1);
          for (int c = 0; c < ncart(l); ++c) part[c] += s * cart[c];
        } else {
          std::copy(part, part + ncart(l), cart);
          spharm(cart, sph, l, 0);
          for (int m = 0; m < 2 * l + 1; ++m) Y[y + m] += s * sph[m];
        }
        y += 2 * l + 1;
      }
    }
    x += mm_ncomp(Lx[i]);
  }
}

void mm_vnn(double* Vj, double* Vi, const double* Qj, const double* Qi, const double* rj, const double* ri, int Lvj,
            int Lvi, int Lqj, int Lqi) {
  const double R[3] = {rj[0] - ri[0], rj[1] - ri[1], rj[2] - ri[2]};
  // One tensor serves both directions, so it must reach the higher of the two degree sums: Lvi =
  // 1, Lqj = 3, Lvj = 2, Lqi = 0 give K = 4.
  const int K = std::max(Lvi + Lqj, Lvj + Lqi);
  double F[kCubeEdge], T[kCubeEdge * kCubeEdge * kCubeEdge];
  mm_f0(F, K, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  mm_wxyz(T, F, R, K);
  // T is built for R = rj - ri only. Seen from i the vector is -R, which gives (-1)^(|a|+|b|);
  // with the (-1)^|b| of the moments only (-1)^|a| remains, hence the other mode for Vi.
  mm_wnnd(Vj, T, Qi, Lvj, Lqi, 1);
  mm_wnnd(Vi, T, Qj, Lvi, Lqj, -1);
}

void mm_Vnn2(double* V, const double* Q, const double* coordinates, const int32_t* Lv, const int32_t* Lq,
             const int32_t* owner, int N) {
  if (N <= 1) return;
  int32_t* ov = arena_alloc<int32_t>(2 * int64_t{N});
  int32_t* oq = ov + N;
  mm_nl(ov, Lv, N);
  mm_nl(oq, Lq, N);
  for (int i = 1; i < N; ++i) {
    // Both atoms of a pair receive their potential here, whoever owns j, so V holds only this
    // process's share until the shares are summed over the processes.
    if (owner[i] != Iproc) continue;
    for (int j = 0; j < i; ++j)
      mm_vnn(V + ov[j], V + ov[i], Q + oq[j], Q + oq[i], coordinates + 3 * j, coordinates + 3 * i, Lv[j], Lv[i], Lq[j],
             Lq[i]);
  }
  arena_free(ov);
}

namespace {

constexpr int kLanes = 8;
constexpr int kCube = kCubeEdge * kCubeEdge * kCubeEdge;

// Components 0, 1-3, 4-9 and 10-19 are degrees 0, 1, 2 and 3.
constexpr int degree(int component) { return component < 1 ? 0 : component < 4 ? 1 : component < 10 ? 2 : 3; }

}  // namespace

void mm_wnnd_8(double* V, const double* T, const double* Q, int lv, int lq, int mode) {
  const bool sign_a = mode < 0, sign_b = mode >= 0;
  for (int a = 0; a < mm_ncomp(lv); ++a) {
    double sum[kLanes] = {};
    for (int b = 0; b < mm_ncomp(lq); ++b) {
      const double* t = T + kLanes * (mm_K[a] + mm_K[b]);
      const double* q = Q + kLanes * b;
      // The sign belongs to the moment component in one mode and to the potential component in the
      // other (applied after the sum), never to both.
      const double f = sign_b && mm_s[b] ? -1.0 : 1.0;
      for (int k = 0; k < kLanes; ++k) sum[k] += f * t[k] * q[k];
    }
    const double f = sign_a && mm_s[a] ? -1.0 : 1.0;
    for (int k = 0; k < kLanes; ++k) V[kLanes * a + k] += f * sum[k];
  }
}

void mm_vnn_8(double* V, const double* Q, const double* coordinates, const int32_t* ov, const int32_t* oq,
              const int32_t* I, const int32_t* G, int lvI, int lvG, int lqI, int lqG) {
  const int K = std::max(lvI + lqG, lvG + lqI);
  const int nvI = mm_ncomp(lvI), nvG = mm_ncomp(lvG), nqI = mm_ncomp(lqI), nqG = mm_ncomp(lqG);
  const int na = std::max(nvI, nvG), nb = std::max(nqI, nqG);
  // One allocation holds the tensor lanes and then QI, QG, VI and VG, each at most 20 components
  // wide, so freeing T releases them all.
  double* T = arena_alloc<double>(int64_t{kLanes} * (kCube + 4 * mm_ncomp(3)));
  double* QI = T + kLanes * kCube;
  double* QG = QI + kLanes * mm_ncomp(3);
  double* VI = QG + kLanes * mm_ncomp(3);
  double* VG = VI + kLanes * nvI;
  std::fill(VI, VI + kLanes * (nvI + nvG), 0.0);
  // The tensor elements the two contractions read, each once.
  int32_t need[kCube];
  bool marked[kCube] = {};
  int n_need = 0;
  for (int a = 0; a < na; ++a)
    for (int b = 0; b < nb; ++b) {
      const int e = mm_K[a] + mm_K[b];
      // Several (a, b) share an element, and the maxima na and nb also produce pairs that neither
      // contraction reads. With lvI = lqI = 1 and lvG = lqG = 0, K is 1 and a = b = 1 would need
      // degree 2, so it is dropped.
      if (degree(a) + degree(b) > K || marked[e]) continue;
      marked[e] = true;
      need[n_need++] = e;
    }
  double F[kCubeEdge], W[kCube];
  for (int k = 0; k < kLanes; ++k) {
    const double* rI = coordinates + 3 * I[k];
    const double* rG = coordinates + 3 * G[k];
    const double R[3] = {rI[0] - rG[0], rI[1] - rG[1], rI[2] - rG[2]};
    mm_f0(F, K, R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
    mm_wxyz(W, F, R, K);
    // Only the listed elements are set in T; the rest stays uninitialised, so the list must cover
    // whatever the contractions read.
    for (int e = 0; e < n_need; ++e) T[kLanes * need[e] + k] = W[need[e]];
    for (int b = 0; b < nqI; ++b) QI[kLanes * b + k] = Q[oq[I[k]] + b];
    for (int b = 0; b < nqG; ++b) QG[kLanes * b + k] = Q[oq[G[k]] + b];
  }
  mm_wnnd_8(VI, T, QG, lvI, lqG, 1);
  mm_wnnd_8(VG, T, QI, lvG, lqI, -1);
  // Lanes are added back one after another because an atom can stand in several of them, as when
  // one G meets eight I; a simultaneous add would lose contributions.
  for (int k = 0; k < kLanes; ++k) {
    for (int a = 0; a < nvI; ++a) V[ov[I[k]] + a] += VI[kLanes * a + k];
    for (int a = 0; a < nvG; ++a) V[ov[G[k]] + a] += VG[kLanes * a + k];
  }
  arena_free(T);
}

void mm_Vnn2_8(double* V, const double* Q, const double* coordinates, const int32_t* Lv, const int32_t* Lq,
               const int32_t* owner, int N) {
  if (N <= 1) return;
  // Three lists of N entries, then the 17 bounds of the 16 classes.
  int32_t* ov = arena_alloc<int32_t>(3 * int64_t{N} + 17);
  int32_t* oq = ov + N;
  int32_t* order = oq + N;
  int32_t* start = order + N;
  mm_nl(ov, Lv, N);
  mm_nl(oq, Lq, N);
  mm_kll(order, start, Lv, Lq, N);
  int32_t bi[kLanes], bg[kLanes];
  // A class number is Lv + 4 Lq: class 6 has potentials of degree 2 and moments of degree 1.
  for (int cI = 0; cI < 16; ++cI)
    for (int cG = 0; cG < 16; ++cG) {
      int n = 0;
      for (int g = start[cG]; g < start[cG + 1]; ++g) {
        const int ig = order[g];
        if (owner[ig] != Iproc) continue;
        for (int i = start[cI]; i < start[cI + 1]; ++i) {
          const int ii = order[i];
          // Both orders of two classes are visited, so this test admits each pair once: atoms 2
          // and 5 of classes 3 and 0 pass only at cI = 3, cG = 0.
          if (ii >= ig) continue;
          bi[n] = ii;
          bg[n] = ig;
          if (++n == kLanes) {
            mm_vnn_8(V, Q, coordinates, ov, oq, bi, bg, cI % 4, cG % 4, cI / 4, cG / 4);
            n = 0;
          }
        }
      }
      // The remainder must be finished before the classes change, as the degrees hold for this
      // class pair only. Eleven pairs make one batch of eight and three single calls.
      for (int k = 0; k < n; ++k)
        mm_vnn(V + ov[bi[k]], V + ov[bg[k]], Q + oq[bi[k]], Q + oq[bg[k]], coordinates + 3 * bi[k],
               coordinates + 3 * bg[k], cI % 4, cG % 4, cI / 4, cG / 4);
    }
  arena_free(ov);
}

// Component 0 pairs with V components 1, 2, 3. For L = 3 the table reaches component 34, the last
// of degree 4.
void mm_udnx(double* t, const double* V, const double* Q, int L) {
  const int n = mm_ncomp(L);
  for (int d = 0; d < 3; ++d) {
    double sum = 0;
    for (int b = 0; b < n; ++b) sum += Q[b] * V[kRaise[b][d]];
    t[d] = sum;
  }
}

// V and Q advance by their own degree lists. Lv[i] must be at least Lq[i] + 1, otherwise the
// raised components are read from the next atom's block.
void mm_uqxn(double* g, const double* V, const double* Q, const int32_t* Lv, const int32_t* Lq, int N, double s) {
  int64_t v = 0, q = 0;
  for (int i = 0; i < N; ++i) {
    double t[3];
    mm_udnx(t, V + v, Q + q, Lq[i]);
    for (int c = 0; c < 3; ++c) g[3 * i + c] += s * t[c];
    v += mm_ncomp(Lv[i]);
    q += mm_ncomp(Lq[i]);
  }
}

void mm_q6(double* w, double* q, const int32_t* atom_type, const MmData* block, int N, int dir) {
  for (int i = 0; i < N; ++i) {
    const int row = mm_row1(block, mmb::qa, atom_type[i]);
    if (row < 0) stopf(" mm: atom %d: its type has no \"qa\" row\n", i + 1);
    const double c6 = mm_dcol(block, mmb::qa, row, mmc::qa_c6);
    // The backward direction is the chain rule of the forward one: dw/dq = c6, so a derivative by
    // w becomes one by q and the constant cq drops out. Forward overwrites w, backward adds into
    // q.
    if (dir >= 1)
      w[i] = c6 * (q[i] - mm_dcol(block, mmb::qa, row, mmc::qa_cq));
    else
      q[i] += c6 * w[i];
  }
}

}  // namespace qv
