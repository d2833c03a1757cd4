// The distributed optimiser of the hybrid transforms. Applying every atom's
// Jacobi sweep at once, as the single-process passes do atom after atom,
// would not lower f: the atoms' rotations interact through their shared
// blocks. So the rotations only give a direction in the angles (its large
// components randomised in [3/64, 1/16) so that no atom's steep turn
// dominates), and one common step along it follows from exact gradients
// and curvatures of f (Newton steps capped at 1/8). The rows of the larger
// atom count each unordered pair once for f, G and Gd; the Jacobi stacks
// and the bound see each pair from both atoms with weight 1/2.
//
// Tests: tests/models/qm/hybrid/distributed_transforms_test.cpp (f, the
// angle gradient and its change against central differences, the bound,
// the optimiser lowering f; its start; the edges) and
// hybrid_distributed_mpi_test.cpp (the same blocks on 1, 2 and 4
// processes).
#include "models/qm/hybrid/distributed_transforms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Sweep count handed to loc4 both for the starting transforms and for the direction in each later
// iteration.
constexpr int kStartSweeps = 8;
// Keeps the Newton quotient finite where f is nearly flat along the direction: the slope is
// multiplied by at most 65536 before kMaxStep caps the result.
constexpr double kCurvatureFloor = 1.0 / 65536.0;  // 2^-16
constexpr double kMaxStep = 0.125;
constexpr double kRandomLow = 3.0 / 64.0, kRandomHigh = 1.0 / 16.0;
constexpr double kTestStep = 1.0 / 4096.0;  // 2^-12

int size(const int32_t* off, int i) { return off[i + 1] - off[i]; }

bool mine(const int32_t* owner, int i) { return owner[i] == Iproc; }

// Doubles in a store of n_i x n_i blocks; the braces widen to 64 bits before the product. Atoms of
// 4 and 9 hybrids need 16 + 81 = 97.
int64_t store_size(const int32_t* off, int N) {
  int64_t s = 0;
  for (int i = 0; i < N; ++i) s += int64_t{size(off, i)} * size(off, i);
  return s;
}

// One angle per pair of hybrids on the same atom, n (n - 1) / 2: atoms of 4 and 9 hybrids give 6 +
// 36 = 42. This is the length of every angle vector below, and it is 0 when no atom has two
// hybrids.
int64_t angle_count(const int32_t* off, int N) {
  int64_t s = 0;
  for (int i = 0; i < N; ++i) s += int64_t{size(off, i)} * (size(off, i) - 1) / 2;
  return s;
}

// A block-diagonal store over the atoms with its pointer table.
struct Store {
  // The table p points into data, so data must keep its size, and a copied Store would still point
  // at the blocks of its source. The blocks lie one behind another, which lets hybrid::sum_blocks
  // send them in one message.
  std::vector<double> data;
  std::vector<double*> p;
  Store(const int32_t* off, int N) : data(store_size(off, N) + 1, 0.0), p(N) {
    int64_t at = 0;
    for (int i = 0; i < N; ++i) p[i] = data.data() + at, at += int64_t{size(off, i)} * size(off, i);
  }
  double* const* w() { return p.data(); }
  const double* const* r() const { return p.data(); }
};

using hybrid::sum_all;

// Gives every process the whole store. Blocks computed by their owner alone must be zero on the
// other processes, or they would be counted more than once; gradient blocks may hold partial sums
// everywhere.
void sum_blocks(double* const* C, const int32_t* off, int N) { hybrid::sum_square(C, off, N); }

// c (r x q) = op(a) op(b), all by columns.
void gemm(double* c, const double* a, bool ta, const double* b, bool tb, int r, int k, int q, bool plus) {
  // The shared dimension is k: a is r x k, or k x r when ta; b is k x q, or q x k when tb. c is
  // written while a and b are still being read, so it must not overlap them. With plus the product
  // is added to c.
  for (int j = 0; j < q; ++j)
    for (int i = 0; i < r; ++i) {
      double s = 0.0;
      for (int l = 0; l < k; ++l) s += (ta ? a[l + i * k] : a[i + l * r]) * (tb ? b[j + l * q] : b[l + j * k]);
      c[i + j * r] = plus ? c[i + j * r] + s : s;
    }
}

void identity(double* A, int n) {
  std::fill_n(A, n * n, 0.0);
  for (int k = 0; k < n; ++k) A[k + k * n] = 1.0;
}

double absmax(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(v[k]));
  return m;
}

}  // namespace

// Builds starting transforms from H alone; no C is read. Each owned atom gets the rotation loc4
// finds for its stacked neighbour blocks. The other atoms' blocks are left zero, so the caller has
// to sum C before using it.
void qm_c0Haa(double* const* C, const double* const* H, const int32_t* offsets, const int32_t* cols,
              const int32_t* rows, const int32_t* owner, double threshold, int N, int sweeps) {
  for (int i = 0; i < N; ++i) {
    const int ni = size(offsets, i);
    std::fill_n(C[i], ni * ni, 0.0);
    if (!mine(owner, i)) continue;
    identity(C[i], ni);
    // A single hybrid has nothing to rotate with, and neither has an atom without neighbours
    // below; both keep the identity.
    if (ni < 2) continue;
    // Row boundaries of the neighbours within the stack: neighbours of 4 and 9 hybrids give {0, 4,
    // 13}, hence m = 13 rows and g = 2 groups.
    std::vector<int32_t> groups{0};
    for (int e = rows[i]; e < rows[i + 1]; ++e)
      if (cols[e] != i) groups.push_back(groups.back() + size(offsets, cols[e]));
    const int m = groups.back(), g = static_cast<int>(groups.size()) - 1;
    if (m == 0) continue;
    // Column c of the stack: the c-th rows n_k of every neighbour's block.
    std::vector<double> A(int64_t{m} * ni);
    int at = 0;
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], nk = size(offsets, k);
      if (k == i) continue;
      // Row c of the logical block H_ik is contiguous, so it can be copied straight into column c
      // of the stack, at the rows reserved for neighbour k.
      for (int c = 0; c < ni; ++c) std::copy_n(H[e] + c * nk, nk, A.data() + at + int64_t{c} * m);
      at += nk;
    }
    loc4(A.data(), C[i], groups.data(), g, ni, sweeps, threshold);
  }
}

// For each owned atom, forms the transformed blocks B = C_k' H_ki C_i of all its neighbours and
// lets loc4 find the rotation U_i that its sweeps suggest while the neighbours stay fixed. C must
// be complete, since C_k may belong to another process. f and U cover the owned atoms only; the
// return value adds up what loc4 returned.
int qm_c1Haa(double* f, double* const* U, const double* const* C, const double* const* H, const int32_t* offsets,
             const int32_t* cols, double threshold, const int32_t* rows, const int32_t* owner, int N, int sweeps) {
  *f = 0.0;
  int sum = 0;
  for (int i = 0; i < N; ++i) {
    const int ni = size(offsets, i);
    std::fill_n(U[i], ni * ni, 0.0);
    if (!mine(owner, i)) continue;
    identity(U[i], ni);
    int m = 0;
    for (int e = rows[i]; e < rows[i + 1]; ++e)
      if (cols[e] != i) m += size(offsets, cols[e]);
    if (m == 0) continue;
    std::vector<double> A(int64_t{m} * ni), T, B;
    int at = 0;
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], nk = size(offsets, k);
      if (k == i) continue;
      T.resize(int64_t{nk} * ni), B.resize(int64_t{nk} * ni);
      gemm(T.data(), H[e], false, C[i], false, nk, ni, ni, false);  // H_ki C_i
      gemm(B.data(), C[k], true, T.data(), false, nk, nk, ni, false);
      for (int c = 0; c < ni; ++c) std::copy_n(B.data() + c * nk, nk, A.data() + at + int64_t{c} * m);
      at += nk;
    }
    // Summed before the sweeps, so f belongs to C as passed in and not to C U. An atom with one
    // hybrid still contributes here although it is not rotated.
    double s4 = 0.0;
    for (double b : A) s4 += b * b * b * b;
    *f -= 0.5 * s4;
    // Unlike the start, no row boundaries are passed and the row count m takes the place of the
    // group count.
    if (ni > 1) sum += loc4(A.data(), U[i], nullptr, m, ni, sweeps, threshold);
  }
  return sum;
}

// Bound on the sum of b^4 over all pairs. For orthogonal transforms that sum cannot exceed the sum
// of the squared eigenvalues of H_ki' H_ki, so f + fm stays at or above zero apart from rounding.
// A block diag(2, 1) has Gram eigenvalues 4 and 1: each of its two atoms adds (16 + 1) / 2 = 8.5,
// and with identity transforms f = -17 reaches the bound exactly.
void qm_fmHaa(double* f, const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
              const int32_t* owner, int N) {
  *f = 0.0;
  std::vector<double> S, V, e;
  for (int i = 0; i < N; ++i) {
    if (!mine(owner, i)) continue;
    const int ni = size(offsets, i);
    for (int q = rows[i]; q < rows[i + 1]; ++q) {
      // Both Gram matrices of a block share their nonzero eigenvalues, so the smaller one is
      // diagonalised.
      const int k = cols[q], nk = size(offsets, k), m = std::min(nk, ni);
      if (k == i || m == 0) continue;
      // H_ki by columns: the Gram matrix of its columns (n_i side) or rows.
      const double* M = H[q];
      S.assign(packed_size(m), 0.0), V.resize(int64_t{m} * m), e.resize(m);
      for (int r = 0; r < m; ++r)
        for (int c = 0; c <= r; ++c) {
          double s = 0.0;
          if (ni <= nk)
            for (int a = 0; a < nk; ++a) s += M[a + r * nk] * M[a + c * nk];
          else
            for (int a = 0; a < ni; ++a) s += M[r + a * nk] * M[c + a * nk];
          S[packed_size(r) + c] = s;
        }
      // Only the eigenvalues e are used afterwards; V is there because jacdiag takes it.
      jacdiag(S.data(), V.data(), e.data(), m, 0);
      for (double l : e) *f += 0.5 * l * l;
    }
  }
}

// Subtracts the sum of b^4 from the running f, which the caller must have initialised, and
// replaces each b by the derivative -4 b^3. If given, y holds changes of b and becomes the change
// of that derivative. For b = 0.5, f drops by 0.0625, x becomes -0.5 and y is scaled by -3.
double qm_f4n(double* f, double* x, double* y, int n) {
  for (int k = 0; k < n; ++k) {
    const double b = x[k], b2 = b * b;
    *f -= b2 * b2;
    x[k] = -4.0 * b2 * b;
    if (y) y[k] *= -12.0 * b2;
  }
  return *f;
}

// f and its gradient G with respect to the transforms, plus, when both Gd and dC are given, the
// change Gd of G along dC. An owned row i also writes into G[k] of a neighbour that may belong to
// another process, so f, G and Gd are partial until summed. C and dC must be complete on entry.
void qm_fHaa(double* f, double* const* G, double* const* Gd, const double* const* C, const double* const* dC,
             const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* owner, int N) {
  *f = 0.0;
  for (int i = 0; i < N; ++i) {
    std::fill_n(G[i], size(offsets, i) * size(offsets, i), 0.0);
    if (Gd) std::fill_n(Gd[i], size(offsets, i) * size(offsets, i), 0.0);
  }
  const bool dir = Gd && dC;
  std::vector<double> P, Q, B, Pd, Qd, dB;
  for (int i = 0; i < N; ++i) {
    if (!mine(owner, i)) continue;
    const int ni = size(offsets, i);
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], nk = size(offsets, k);
      // Takes each unordered pair from the row of its larger atom and leaves out the diagonal
      // blocks.
      if (k >= i) continue;
      const int64_t q = int64_t{nk} * ni;
      P.resize(q), Q.resize(q), B.resize(q);
      gemm(P.data(), H[e], false, C[i], false, nk, ni, ni, false);  // H_ki C_i
      gemm(Q.data(), H[e], true, C[k], false, ni, nk, nk, false);   // H_ki' C_k
      gemm(B.data(), C[k], true, P.data(), false, nk, nk, ni, false);
      if (dir) {
        Pd.resize(q), Qd.resize(q), dB.resize(q);
        gemm(Pd.data(), H[e], false, dC[i], false, nk, ni, ni, false);
        gemm(Qd.data(), H[e], true, dC[k], false, ni, nk, nk, false);
        // Product rule: dB = dC_k' H_ki C_i + C_k' H_ki dC_i, the second term added by the plus
        // flag.
        gemm(dB.data(), dC[k], true, P.data(), false, nk, nk, ni, false);
        gemm(dB.data(), C[k], true, Pd.data(), false, nk, nk, ni, true);
        // S = -12 b^2 dB, formed before B becomes R.
        for (int64_t a = 0; a < q; ++a) dB[a] *= -12.0 * B[a] * B[a];
      }
      qm_f4n(f, B.data(), nullptr, static_cast<int>(q));               // B <- R = df/dB
      gemm(G[k], P.data(), false, B.data(), true, nk, ni, nk, true);   // P R'
      gemm(G[i], Q.data(), false, B.data(), false, ni, nk, ni, true);  // Q R
      if (dir) {
        // Product rule again, on P R' and Q R: one term changes the half-transformed block, the
        // other changes R, whose change is now in dB.
        gemm(Gd[k], Pd.data(), false, B.data(), true, nk, ni, nk, true);
        gemm(Gd[k], P.data(), false, dB.data(), true, nk, ni, nk, true);
        gemm(Gd[i], Qd.data(), false, B.data(), false, ni, nk, ni, true);
        gemm(Gd[i], Q.data(), false, dB.data(), false, ni, nk, ni, true);
      }
    }
  }
}

// f, its angle gradient g and, with a direction d, the change h of g along d, at angles t measured
// from C0. Only process 0's t and d are used. g and h end up whole on every process, f on process
// 0 alone. If process 0 passes d, every process must supply h.
void qm_ftHaa(double* f, double* g, double* h, const double* t, const double* d, const double* const* C0,
              const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
              const int32_t* owner, int N) {
  const int64_t nt = angle_count(offsets, N);
  // Whether a direction exists is decided on process 0 and broadcast, since all processes must
  // enter the same sequence of messages.
  int withd = master && d ? 1 : 0;
  mpi_message(&withd, 1, kMsgInt32, 0, 'b');
  std::vector<double> tt(nt + 1), dd(nt + 1);
  if (master) {
    std::copy_n(t, nt, tt.data());
    if (withd) std::copy_n(d, nt, dd.data());
  }
  mpi_message(tt.data(), nt, kMsgDouble, 0, 'b');
  if (withd) mpi_message(dd.data(), nt, kMsgDouble, 0, 'b');
  Store Cs(offsets, N), dC(offsets, N), G(offsets, N), Gd(offsets, N);
  qm_Ctaa(Cs.w(), withd ? dC.w() : nullptr, C0, tt.data(), withd ? dd.data() : nullptr, offsets, owner, N);
  sum_blocks(Cs.w(), offsets, N);
  if (withd) sum_blocks(dC.w(), offsets, N);
  qm_fHaa(f, G.w(), withd ? Gd.w() : nullptr, Cs.r(), withd ? dC.r() : nullptr, H, offsets, cols, rows, owner, N);
  mpi_message(f, 1, kMsgDouble, 0, '+');
  sum_blocks(G.w(), offsets, N);
  if (withd) sum_blocks(Gd.w(), offsets, N);
  qm_Gtaa(g, withd ? h : nullptr, G.r(), withd ? Gd.r() : nullptr, C0, tt.data(), withd ? dd.data() : nullptr, offsets,
          owner, N);
  sum_all(g, nt);
  if (withd) sum_all(h, nt);
}

// Prints analytic derivatives beside central differences, one angle at a time. Each angle costs
// three collective evaluations, so every process must call this with the same N and offsets; t
// must hold all the angles on each of them.
void qm_ftHaa_test(const double* t, const double* const* C0, const double* const* H, const int32_t* offsets,
                   const int32_t* cols, const int32_t* rows, const int32_t* owner, int N) {
  const int64_t nt = angle_count(offsets, N);
  if (nt < 1) return;
  std::vector<double> tt(t, t + nt), e(nt, 0.0), g0(nt), hv(nt), gp(nt), gm(nt), hn(nt), dh(nt);
  for (int64_t a = 0; a < nt; ++a) {
    double f0 = 0.0, fp = 0.0, fm = 0.0;
    if (master) e[a] = 1.0;
    qm_ftHaa(&f0, g0.data(), hv.data(), tt.data(), e.data(), C0, H, offsets, cols, rows, owner, N);
    if (master) tt[a] += kTestStep;
    qm_ftHaa(&fp, gp.data(), nullptr, tt.data(), nullptr, C0, H, offsets, cols, rows, owner, N);
    if (master) tt[a] -= 2.0 * kTestStep;
    qm_ftHaa(&fm, gm.data(), nullptr, tt.data(), nullptr, C0, H, offsets, cols, rows, owner, N);
    if (!master) continue;
    // Restores the angle from t instead of adding the step back, so no rounding builds up. This
    // comes after the three collective calls, which the other processes have also made.
    tt[a] = t[a], e[a] = 0.0;
    const double gn = (fp - fm) * 0.5 / kTestStep;
    // The gradient difference along angle a approximates a whole row of second derivatives, to be
    // compared with hv. The rows printed below are hv, the difference hn, and their deviation dh.
    for (int64_t b = 0; b < nt; ++b) hn[b] = (gp[b] - gm[b]) * 0.5 / kTestStep, dh[b] = hv[b] - hn[b];
    std::printf("g(%3d) = %18.15lf (%18.15lf)  hmax=%5.0e\n", static_cast<int>(a + 1), g0[a], g0[a] - gn,
                absmax(dh.data(), nt));
    for (const std::vector<double>* v : {&hv, &hn, &dh}) {
      for (double x : *v) std::printf(" %11.8lf", x);
      std::printf("\n");
    }
  }
}

// Returns 0 on convergence and -1 when the iterations run out; C is complete on every process in
// both cases. Decisions are taken on process 0 and broadcast, so that all processes leave the
// loops together.
int qm_cHaa(double* const* C, const double* const* H, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
            const int32_t* owner, double threshold, int N, int iterations) {
  if (N < 1) return 0;
  const int64_t nt = angle_count(offsets, N);
  double fm = 0.0, f = 0.0;
  qm_fmHaa(&fm, H, offsets, cols, rows, owner, N);
  mpi_message(&fm, 1, kMsgDouble, 0, '+');
  if (master) std::printf(" fm = %16.12lf\n", fm);
  qm_c0Haa(C, H, offsets, cols, rows, owner, threshold, N, kStartSweeps);
  sum_blocks(C, offsets, N);
  Store U(offsets, N), Cs(offsets, N), dC(offsets, N), G(offsets, N), Gd(offsets, N);
  std::vector<double> t(nt + 1), t1(nt + 1), g(nt + 1), h(nt + 1);
  int It = 0;
  while (It < iterations) {
    // The sweeps use a threshold eight times tighter than the test on the largest angle x below.
    qm_c1Haa(&f, U.w(), C, H, offsets, cols, threshold / 8.0, rows, owner, N, kStartSweeps);
    mpi_message(&f, 1, kMsgDouble, 0, '+');
    qm_tCaa(t.data(), U.r(), offsets, owner, N);
    mpi_message(t.data(), nt, kMsgDouble, 0, '+');
    if (master) {
      f += fm;
      const double x = absmax(t.data(), nt);
      std::printf(" It = %3d: f = %15.12lf  x = %10.8lf\n", It, f, x);
      std::fflush(stdout);
      // Encodes convergence in the sign: 0 becomes -2 and 3 becomes -5, so the first iteration can
      // signal it too, which a plain -It could not.
      if (x <= threshold) It = -It - 2;
    }
    mpi_message(&It, 1, kMsgInt32, 0, 'b');
    if (It < 0) return 0;
    double s = 0.0;
    if (master) {
      // Drawn on process 0 only and broadcast afterwards, because every process must follow the
      // same random direction.
      vminabsrand(t.data(), static_cast<int>(nt), kRandomLow, kRandomHigh);
      s = absmax(t.data(), nt);
      // Scales the largest component to 1 in size, so s is the largest angle turned and s * t
      // first reproduces the unscaled direction.
      for (int64_t a = 0; a < nt; ++a) t[a] /= s;
    }
    mpi_message(t.data(), nt, kMsgDouble, 0, 'b');
    // At most four Newton steps in the single variable s. Every trial starts again from the
    // unchanged C, with the total angles s * t.
    for (int l = 0; l <= 3; ++l) {
      mpi_message(&s, 1, kMsgDouble, 0, 'b');
      for (int64_t a = 0; a < nt; ++a) t1[a] = s * t[a];
      qm_Ctaa(Cs.w(), dC.w(), C, t1.data(), t.data(), offsets, owner, N);
      sum_blocks(Cs.w(), offsets, N);
      sum_blocks(dC.w(), offsets, N);
      qm_fHaa(&f, G.w(), Gd.w(), Cs.r(), dC.r(), H, offsets, cols, rows, owner, N);
      mpi_message(&f, 1, kMsgDouble, 0, '+');
      sum_blocks(G.w(), offsets, N);
      sum_blocks(Gd.w(), offsets, N);
      qm_Gtaa(g.data(), h.data(), G.r(), Gd.r(), C, t1.data(), t.data(), offsets, owner, N);
      mpi_message(g.data(), nt, kMsgDouble, 0, '+');
      mpi_message(h.data(), nt, kMsgDouble, 0, '+');
      int flag = l;
      if (master) {
        f += fm;
        // First and second derivative of f with respect to s, from the angle gradient and its
        // change along t.
        const double d1 = dotseq(t.data(), g.data(), nt), d2 = dotseq(t.data(), h.data(), nt);
        // Dividing by |d2| keeps the step downhill where the curvature is negative: d1 = -0.02 and
        // d2 = -0.1 give +0.2, capped to 0.125, whereas plain Newton would step by -0.2 towards
        // higher f.
        const double d = std::clamp(-d1 / std::max(std::fabs(d2), kCurvatureFloor), -kMaxStep, kMaxStep);
        std::printf("           f = %15.12lf  g = %13.10lf h = %12.10lf d = %13.10lf\n", f, d1, d2, d);
        s += d;
        // The square of the step is compared, so a threshold of 1e-6 accepts |d| up to 1e-3. ~l is
        // negative for l = 0 as well (-1).
        if (d * d <= threshold) flag = ~l;
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag < 0) break;
    }
    // The last correction was added to s on process 0 only, so it has to be sent once more before
    // C is updated.
    mpi_message(&s, 1, kMsgDouble, 0, 'b');
    for (int64_t a = 0; a < nt; ++a) t1[a] = s * t[a];
    // Applies the step in place, with C as both starting point and result; the sum that follows
    // makes it whole again on every process.
    qm_Ctaa(C, nullptr, C, t1.data(), nullptr, offsets, owner, N);
    sum_blocks(C, offsets, N);
    ++It;
  }
  if (master) {
    std::printf(" QM hybrid transforms: not converged in %d iterations\n", iterations);
    std::fflush(stdout);
  }
  // C keeps the transforms of the last step, or the starting ones if iterations is not positive.
  return -1;
}

}  // namespace qv
