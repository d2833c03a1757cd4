// <f1 | f2 f3> with f2 f3 on one centre: the product of two primitives there
// is one primitive of the summed exponent and summed powers, so the
// one-dimensional overlap tables of (a1, a2 + a3) carry the whole triple;
// the third function is turned into harmonics first, then each (f1, f2)
// Cartesian block.
//
// The fit check inverts the overlap metric of the fit functions through its
// eigenpairs; a (near-)singular metric would print inf or NaN, so
// eigenvalues below a relative tolerance are dropped and counted.
//
// Tests: tests/integrals/shell_pairs/three_function_overlaps_test.cpp.
#include "integrals/shell_pairs/three_function_overlaps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/shell_pairs/one_centre_moments.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Evaluates three-function overlaps primitive by primitive and uses them to fit orbital products
// in the overlap metric. Sbbbij builds the one-dimensional tables of each primitive triple, has
// Saaaij turn them into a harmonic block, and spreads that block over the contracted shells.
// Cabbii and Cabbij gather the overlaps, the metric and the fit charges in one arena allocation
// and hand them to fit_and_residual, which overwrites the orbital overlaps with the charge that
// the fit misses. Pair indices must therefore run alike in the overlaps and the three-function
// array.
constexpr int kMaxHarm = 2 * kSpharmMaxDegree + 1;  // 19
constexpr double kRelativeMetricFloor = 1e-12;

// S of v v^T / lambda; returns the number dropped (lambda below
// kRelativeMetricFloor of the largest).
int inverse_metric(double* out, const double* S, int n) {
  double* a = arena_alloc<double>(packed_size(n) + int64_t{n} * n + n + 1);
  double* v = a + packed_size(n);
  double* w = v + int64_t{n} * n;
  // The diagonalisation gets a copy, so the caller's packed triangle stays as it was.
  copy(a, S, packed_size(n));
  jacdiag(a, v, w, n, 0);
  double top = 0.0;
  for (int k = 0; k < n; ++k) top = std::max(top, w[k]);
  clear(out, int64_t{n} * n, 0.0);
  int dropped = 0;
  for (int k = 0; k < n; ++k) {
    // The negated comparison also drops a NaN eigenvalue, and negative ones fail it too. With a
    // largest eigenvalue of 4 the cut is 4e-12; if none is positive, top stays 0, all are dropped
    // and the inverse is zero.
    if (!(w[k] > kRelativeMetricFloor * top)) {
      ++dropped;
      continue;
    }
    const double* x = v + int64_t{k} * n;
    // Eigenvector k is the contiguous run x, and column c of the result gains x x[c] / w[k]. The
    // sum is symmetric, so rows and columns of the inverse may be exchanged freely.
    for (int c = 0; c < n; ++c) add(out + int64_t{c} * n, x, n, x[c] / w[k]);
  }
  arena_free(a);
  return dropped;
}

// C = M^-1 P (nF x pairs); charges[pair] -= sum C n.
void fit_and_residual(double* C, const double* M, const double* P, const double* n, double* charges, int nF,
                      int64_t pairs, const char* who) {
  // At least one double is requested so that an empty fit set still has a block to free; the
  // charges then stay unchanged.
  double* inv = arena_alloc<double>(std::max<int64_t>(1, int64_t{nF} * nF));
  const int dropped = nF > 0 ? inverse_metric(inv, M, nF) : 0;
  if (dropped > 0 && master)
    std::printf(" %s: %d of %d fit metric eigenvalues below %.0e of the largest dropped\n", who, dropped, nF,
                kRelativeMetricFloor);
  if (nF > 0) mulmm_ld(inv, nF, 1, P, nF, 1, C, nF, nF, nF, static_cast<int>(pairs), 1.0, 0.0);
  // On entry charges[q] is the overlap of pair q, on return that overlap minus the integral of its
  // fitted expansion. Column q of C must belong to the same pair.
  for (int64_t q = 0; q < pairs; ++q) charges[q] -= dot(C + q * nF, n, nF);
  arena_free(inv);
}

}  // namespace

// Works from the third function inwards: for each Cartesian pair (c1, c2) the L3 components become
// harmonics, then each m3 slice is transformed in f1 and f2. The tables must reach row L2 + L3 and
// column L1.
void Saaaij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees, int L1, int L2, int L3) {
  const int K1 = ncart(L1), K2 = ncart(L2), K3 = ncart(L3), n1 = nharm(L1), n3 = nharm(L3);
  double* part = arena_alloc<double>(int64_t{K1} * K2 * n3 + n1 * nharm(L2) + n3 + K3);
  double* w = part + int64_t{K1} * K2 * n3;
  double* sph = w + n1 * nharm(L2);
  double* v = sph + n3;
  const int8_t* t2 = cartlist(L2);
  for (int c2 = 0; c2 < K2; ++c2, t2 += 3) {
    const int8_t* t1 = cartlist(L1);
    for (int c1 = 0; c1 < K1; ++c1, t1 += 3) {
      const int8_t* t3 = cartlist(L3);
      // The powers of f2 and f3 add because both sit on one centre. For t2 = (1,0,0) and t3 =
      // (1,1,0) the x table is read at row 2, y at row 1 and z at row 0.
      for (int c3 = 0; c3 < K3; ++c3, t3 += 3)
        v[c3] = X[(t2[0] + t3[0]) * kPairSide + t1[0]] * Y[(t2[1] + t3[1]) * kPairSide + t1[1]] *
                Z[(t2[2] + t3[2]) * kPairSide + t1[2]];
      spharm(v, sph, L3, 0);
      // Slices are stored by m3 so that spharm2 finds each K1 x K2 block contiguous.
      for (int m3 = 0; m3 < n3; ++m3) part[int64_t{m3} * K1 * K2 + c2 * K1 + c1] = sph[m3];
    }
  }
  for (int m3 = 0; m3 < n3; ++m3) {
    spharm2(part + int64_t{m3} * K1 * K2, w, L1, L2, 0);
    // The order is reversed here: m3 becomes the fastest index, which lets Sbbbij add whole runs
    // of n3 values.
    for (int e = 0; e < n1 * nharm(L2); ++e) out[int64_t{e} * n3 + m3] = w[e];
  }
  arena_free(part);
}

void Sbbbij(const double* R1, const double* R2, const AtomicBasisBlock* B1, const AtomicBasisBlock* B2,
            const AtomicBasisBlock* B3, double* out, double thr, int flag) {
  const int64_t N1 = B1->nf, N2 = B2->nf, N3 = B3->nf;
  clear(out, N1 * N2 * N3, 0.0);
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double R2sum = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // A threshold of 1e-10 gives a cut of about 23.03 on the Gaussian exponent E.
  const double cut = thr > 0.0 ? -std::log(thr) : 50.0;
  double* tables = arena_alloc<double>(3 * kPairBlock + kMaxHarm * kMaxHarm * kMaxHarm);
  double* block = tables + 3 * kPairBlock;
  const double pi32 = std::numbers::pi * std::sqrt(std::numbers::pi);
  for (int p2 = 0; p2 < B2->np; ++p2)
    for (int p1 = 0; p1 < B1->np; ++p1)
      for (int p3 = 0; p3 < B3->np; ++p3) {
        // With a1 = 1, b = 1 + 2 = 3 and a squared distance of 4, P is 4 and E is 1 * 3 * 4 / 4 =
        // 3. On coinciding centres E is 0.
        const double a1 = B1->exps[p1], b = B2->exps[p2] + B3->exps[p3], P = a1 + b, E = a1 * b * R2sum / P;
        if (E > cut) continue;
        double* T[3] = {tables, tables + kPairBlock, tables + 2 * kPairBlock};
        // The whole s-type prefactor sits in the z table alone, so a product of one entry from
        // each table carries it exactly once.
        T[0][0] = T[1][0] = 1.0;
        T[2][0] = pi32 * std::exp(-E) / (P * std::sqrt(P));
        // The tables go up to the highest degrees of these primitives, so one fill serves all the
        // (L1, L2, L3) below.
        for (int c = 0; c < 3; ++c) sxint(T[c], B1->lhigh[p1], B2->lhigh[p2] + B3->lhigh[p3], 0, a1, b, d[c]);
        for (int L2 = B2->llow[p2]; L2 <= B2->lhigh[p2]; ++L2)
          for (int L1 = B1->llow[p1]; L1 <= B1->lhigh[p1]; ++L1)
            for (int L3 = B3->llow[p3]; L3 <= B3->lhigh[p3]; ++L3) {
              // The harmonic block depends on the primitives and degrees, not on the shells. It is
              // computed at the first shell triple with nonzero coefficients and reused by the
              // rest; if there is none, it is never computed.
              bool computed = false;
              const int n1 = nharm(L1), n2 = nharm(L2), n3 = nharm(L3);
              for (int k2 = 0; k2 < B2->ns; ++k2) {
                const double u2 = B2->c1[int64_t{p2} * B2->ns + k2];
                if (B2->lshell[k2] != L2 || u2 == 0.0) continue;
                for (int k1 = 0; k1 < B1->ns; ++k1) {
                  const double u1 = B1->c1[int64_t{p1} * B1->ns + k1];
                  if (B1->lshell[k1] != L1 || u1 == 0.0) continue;
                  for (int k3 = 0; k3 < B3->ns; ++k3) {
                    const double u3 = B3->c1[int64_t{p3} * B3->ns + k3];
                    if (B3->lshell[k3] != L3 || u3 == 0.0) continue;
                    if (!computed) Saaaij(block, T[0], T[1], T[2], nullptr, L1, L2, L3);
                    computed = true;
                    const double u = u1 * u2 * u3;
                    const int64_t f1 = B1->fshell[k1], f2 = B2->fshell[k2], f3 = B3->fshell[k3];
                    for (int m2 = 0; m2 < n2; ++m2)
                      for (int m1 = 0; m1 < n1; ++m1) {
                        // With N1 = 5, N2 = 4, f1 + m1 = 3 and f2 + m2 = 2, flag 1 gives row 2 * 5
                        // + 3 = 13, another flag 3 * 4 + 2 = 14.
                        const int64_t row = flag == 1 ? (f2 + m2) * N1 + f1 + m1 : (f1 + m1) * N2 + f2 + m2;
                        add(out + row * N3 + f3, block + (int64_t{m2} * n1 + m1) * n3, n3, u);
                      }
                  }
                }
              }
            }
      }
  arena_free(tables);
}

// Both centres passed down are the same point, so no primitive separation enters. Flag 1 makes
// each run of nF values in P the right-hand side of one pair, in the order (f2 nA + f1) that Q
// uses.
void Cabbii(const double* xyz, const AtomicBasisBlock* basis, const AtomicBasisBlock* fit, double* result,
            double threshold) {
  const int nA = basis->nf, nF = fit->nf;
  const int64_t pairs = int64_t{nA} * nA;
  double* Q = arena_alloc<double>(pairs + nF * pairs + packed_size(nF) + int64_t{nF} * nF + 4 * int64_t{nF} + 1);
  double* P = Q + pairs;
  double* M = P + nF * pairs;
  double* full = M + packed_size(nF);
  double* n = full + int64_t{nF} * nF;
  Sbbij(Q, basis, basis, xyz, xyz, threshold);
  Sbbbij(xyz, xyz, basis, basis, fit, P, threshold, 1);
  Sbbij(full, fit, fit, xyz, xyz, threshold);
  // The square overlap is reduced to its lower triangle, row k starting at packed_size(k), as
  // inverse_metric expects.
  for (int k = 0; k < nF; ++k)
    for (int l = 0; l <= k; ++l) M[packed_size(k) + l] = full[int64_t{l} * nF + k];
  Sbri(n, fit);
  // These prints must come before the fit, which replaces the overlaps in Q by residual charges.
  if (master) {
    std::printf("Q:\n");
    prmat(Q, nA, nA, 0);
    std::printf("P:\n");
    prmat(P, nF, static_cast<int>(pairs), 0);
  }
  fit_and_residual(result, M, P, n, Q, nF, pairs, "Cabbii");
  if (master) {
    std::printf("Q:\n");
    prmat(Q, nA, nA, 0);
    std::fflush(stdout);
  }
  arena_free(Q);
}

// Assembles the two-centre problem from blocks, the fit functions of i always ahead of those of j
// in P, M and n. Only the order is shared: the scratch arrays part and blk are refilled by each
// call, so their contents must be copied out before the next one.
void Cabbij(const double* xyz_i, const double* xyz_j, const AtomicBasisBlock* basis_i,
            const AtomicBasisBlock* basis_j, const AtomicBasisBlock* fit_i, const AtomicBasisBlock* fit_j,
            double* result, double threshold) {
  const int ni = basis_i->nf, nj = basis_j->nf, nFi = fit_i->nf, nFj = fit_j->nf, nF = nFi + nFj;
  const int64_t pairs = int64_t{ni} * nj, big = std::max(std::max(nFi, nFj), 1);
  double* S = arena_alloc<double>(pairs + nF * pairs + packed_size(nF) + big * pairs + big * big + 4 * int64_t{nF} + 1);
  double* P = S + pairs;
  double* M = P + nF * pairs;
  double* part = M + packed_size(nF);
  double* blk = part + big * pairs;
  double* n = blk + big * big;
  Sbbij(S, basis_i, basis_j, xyz_i, xyz_j, threshold);
  // Pairs fj ni + fi: with f_j first (its own centre) flag -1 gives
  // f1 N2 + f2 = fj ni + fi, with f_i first flag 1 gives f2 N1 + f1.
  Sbbbij(xyz_j, xyz_i, basis_j, basis_i, fit_i, part, threshold, -1);
  // Column q of P takes nFi values from centre i here and nFj from centre j below; the second
  // Sbbbij call clears part.
  for (int64_t q = 0; q < pairs; ++q) copy(P + q * nF, part + q * nFi, nFi);
  Sbbbij(xyz_i, xyz_j, basis_i, basis_j, fit_j, part, threshold, 1);
  for (int64_t q = 0; q < pairs; ++q) copy(P + q * nF + nFi, part + q * nFj, nFj);
  Sbbij(blk, fit_i, fit_i, xyz_i, xyz_i, threshold);
  for (int k = 0; k < nFi; ++k)
    for (int l = 0; l <= k; ++l) M[packed_size(k) + l] = blk[int64_t{l} * nFi + k];
  Sbbij(blk, fit_j, fit_j, xyz_j, xyz_j, threshold);
  for (int k = 0; k < nFj; ++k)
    for (int l = 0; l <= k; ++l) M[packed_size(nFi + k) + nFi + l] = blk[int64_t{l} * nFj + k];
  Sbbij(blk, fit_i, fit_j, xyz_i, xyz_j, threshold);
  // Rows of j functions hold the cross block first, then their own triangle. With nFi = 3, k = 1
  // and l = 2 the row is 4, starting at 10, and the element lands at 12.
  for (int k = 0; k < nFj; ++k)
    for (int l = 0; l < nFi; ++l) M[packed_size(nFi + k) + l] = blk[int64_t{k} * nFi + l];
  Sbri(n, fit_i);  // the moments after the charges are overwritten next
  // This call has to come second: in the other order the moments of fit_i would overwrite the
  // charges of fit_j.
  Sbri(n + nFi, fit_j);
  fit_and_residual(result, M, P, n, S, nF, pairs, "Cabbij");
  if (master) {
    std::printf("Q:\n");
    prmat(S, ni, nj, 0);
    std::fflush(stdout);
  }
  arena_free(S);
}

}  // namespace qv
