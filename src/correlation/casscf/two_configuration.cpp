// The two-configuration SCF over closed-shell SCF orbitals. With the
// inactive Fock matrix F^I = h + G(Dc) and the active pair phi0, phi1:
//   A00 = 2 h00 + (00|00), A11 = 2 h11 + (11|11),
//   A22 = h00 + h11 + (11|00) + (10|10) (the open-shell singlet),
//   A10 = (10|10), A20 = sqrt2 (h10 + (10|00)), A21 = sqrt2 (h10 + (11|10)),
// the triplet h00 + h11 + (11|00) - (10|10), all relative to
// E0 = Enuc + 2 tr(h Dc) + tr(G Dc). The lowest state's density
// D00 = 2 c0^2 + c2^2, D10 = sqrt2 c2 (c0 + c1), D11 = 2 c1^2 + c2^2 gives the
// natural orbitals; the CI repeated in them gives the same energies and a
// diagonal density (the test checks both).
#include "correlation/casscf/two_configuration.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "correlation/casscf/active_fock.hpp"
#include "correlation/casscf/record_access.hpp"
#include "correlation/casscf/records.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

using casscf::read_doubles;
using casscf::write_doubles;

namespace {

// Solves a small CI over two active orbitals, rotates the pair to its natural orbitals and solves
// the same CI again in them. ETCSCFI drives the order: density, Fock and pair matrices first, then
// on the master tcFnn, tcHoo, the CI, tcXoo, and tcHoo with the CI once more. The functions pass
// matrices through named records rather than memory, so each step relies on what the one before it
// left there. The three pair matrices are kept in the order 00, 10, 11 throughout.
constexpr double kSqrt2 = 1.4142135623730951;

// a^T M b over packed M of order N.
double sandwich(const std::vector<double>& M, const double* a, const double* b, int64_t N) {
  double s = 0;
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n < N; ++n) s += a[m] * M[packed_index(m, n)] * b[n];
  return s;
}

// E stays relative to E0, which is added only in the printed line; the caller adds it again for
// the energy it keeps.
void print_pass(const double* h, const double* R, double E0, double* E, double* T, double* X) {
  std::printf("H=\n");
  prmat(h, 2, 0, 0);
  std::printf("R=\n");
  prmat(R, 3, 0, 0);
  CI2x2(h, R, E, T, X);
  std::printf("E=%12.8lf,%12.8lf,%12.8lf,%12.8lf\n", E0 + E[0], E0 + E[1], E0 + E[2], E0 + E[3]);
  std::fflush(stdout);
}

}  // namespace

void tcFnn(const char* FI, const char* H, const char* Dc, double* E1, double* E2, int N) {
  if (!master) return;
  const int64_t M = packed_size(N);
  const std::vector<double> h = read_doubles(H, 0, M), d = read_doubles(Dc, 0, M);
  std::vector<double> f = read_doubles(FI, 0, M);
  double e1 = 0, e2 = 0;
  for (int64_t p = 0; p < N; ++p)
    for (int64_t q = 0; q <= p; ++q) {
      // Packed row p starts at p(p+1)/2, so p = 2, q = 1 gives k = 3 + 1 = 4.
      const int64_t k = packed_size(p) + q;
      // An off-diagonal element is stored once but stands for both (p,q) and (q,p) in the trace.
      const double w = p == q ? 1.0 : 2.0;
      e1 += 2 * w * h[k] * d[k];
      e2 += w * f[k] * d[k];
    }
  // h may be added only after the loop, because e2 needs G(Dc) alone.
  for (int64_t k = 0; k < M; ++k) f[k] += h[k];
  write_doubles(FI, 0, f);
  *E1 = e1;
  *E2 = e2;
}

void tcHoo(const char* FI, const char* Jt, const char* C, double* h, double* R, int N, int nd) {
  if (!master) return;
  const int64_t M = packed_size(N);
  // Skips the nd doubly occupied orbitals: with nd = 5 and N = 10 the pair is doubles 50 to 69.
  const std::vector<double> c = read_doubles(C, int64_t{nd} * N, 2 * int64_t{N});
  const double* phi[2] = {c.data(), c.data() + N};
  const std::vector<double> f = read_doubles(FI, 0, M);
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q <= p; ++q) h[packed_index(p, q)] = sandwich(f, phi[p], phi[q], N);
  // Nine values go into six places: (00|10) from P = 0 and (10|00) from P = 1 both land in R[1],
  // equal by the symmetry of the integrals.
  for (int64_t P = 0; P < 3; ++P) {
    const std::vector<double> J = read_doubles(Jt, P * M, M);
    for (int p = 0; p < 2; ++p)
      for (int q = 0; q <= p; ++q) R[packed_index(P, packed_index(p, q))] = sandwich(J, phi[p], phi[q], N);
  }
}

void CI2x2(const double* h, const double* R, double* E, double* T, double* X) {
  const double h00 = h[0], h10 = h[1], h11 = h[2];
  const double v0000 = R[0], v1000 = R[1], v1010 = R[2], v1100 = R[3], v1110 = R[4], v1111 = R[5];
  // Packed by rows: A00, A10, A11, A20, A21, A22, with the open-shell singlet as the third
  // configuration.
  double A[6] = {2 * h00 + v0000,
                 v1010,
                 2 * h11 + v1111,
                 kSqrt2 * (h10 + v1000),
                 kSqrt2 * (h10 + v1110),
                 h00 + h11 + v1100 + v1010};
  jacdiag(A, T, E, 3, 0);
  // The triplet does not mix with the singlets, so it needs no diagonalisation. It stays in the
  // last place even if it lies below E[0].
  E[3] = h00 + h11 + v1100 - v1010;
  std::printf("E:\n");
  prmat(E, 1, -4, 0);
  std::printf("T:\n");
  prmat(T, 3, 3, 0);
  const double c0 = T[0], c1 = T[1], c2 = T[2];
  // For a normalised vector the trace is 2, the two active electrons: c0 = 1, c1 = c2 = 0 gives D
  // = (2, 0, 0).
  double D[3] = {2 * c0 * c0 + c2 * c2, kSqrt2 * c2 * (c0 + c1), 2 * c1 * c1 + c2 * c2};
  std::printf("D:\n");
  prmat(D, 2, 0, 0);
  double Dw[3] = {D[0], D[1], D[2]}, d[2];
  jacdiag(Dw, X, d, 2, 0);
  // The eigenvalues come in ascending order, so occupations and vectors are exchanged together to
  // put the larger occupation first.
  std::swap(d[0], d[1]);
  std::swap(X[0], X[2]);
  std::swap(X[1], X[3]);
  std::printf("d:\n");
  prmat(d, 1, -2, 0);
  std::printf("X:\n");
  prmat(X, 2, 2, 0);
}

void tcXoo(const char* Jt, const char* Kt, const char* C, const double* X, int nd, int N) {
  if (!master) return;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  // The rotated pair needs its own buffer, since both new orbitals are built from both old ones.
  std::vector<double> c = read_doubles(C, int64_t{nd} * N, 2 * int64_t{N}), r(2 * int64_t{N});
  for (int k = 0; k < 2; ++k)
    for (int64_t m = 0; m < N; ++m) r[k * N + m] = X[2 * k] * c[m] + X[2 * k + 1] * c[N + m];
  write_doubles(C, int64_t{nd} * N, r);
  // W[P][Q] is the weight of old pair Q in new pair P. The mixed product phi0 phi1 occurs twice in
  // a square, hence the factors 2 in the outer rows. With e = g = 1 and f = cc = 0, W is the unit
  // matrix.
  const double e = X[0], f = X[1], cc = X[2], g = X[3];
  // Columns: the new pairs 00, 10, 11 over the old ones.
  const double W[3][3] = {{e * e, 2 * e * f, f * f}, {e * cc, e * g + f * cc, f * g}, {cc * cc, 2 * cc * g, g * g}};
  for (const auto& [name, size] : {std::pair<const char*, int64_t>{Jt, M}, std::pair<const char*, int64_t>{Kt, NN}}) {
    // All three old matrices are read before any is written, as each new one may draw on all of
    // them. This recombination spares a second pass over the integrals.
    const std::vector<double> old = read_doubles(name, 0, 3 * size);
    std::vector<double> out(3 * size, 0.0);
    for (int P = 0; P < 3; ++P)
      for (int Q = 0; Q < 3; ++Q)
        for (int64_t k = 0; k < size; ++k) out[P * size + k] += W[P][Q] * old[Q * size + k];
    write_doubles(name, 0, out);
  }
}

void ETCSCFI(const char* S, const char* H, const char* V, const char* Ca, const char* ea, double* energies,
             double conv, double* E1, double* E2, const double* Enuc, int nd, int N, int iterations) {
  (void)ea;
  (void)conv;
  (void)iterations;
  using namespace rec::mc;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  if (master) {
    std::printf("\n Two-Configuration SCF:\n");
    std::fflush(stdout);
  }
  timer("Integral Transformation", '0');
  // Sizes are in bytes: a Coulomb-type matrix is packed (M doubles), one in kRnono is a full
  // square (NN doubles), three of each.
  if (master) {
    disk_alloc(kDnnc, 8 * M);
    disk_alloc(kFnnc, 8 * M);
    disk_alloc(kRnnoo, 8 * 3 * M);
    disk_alloc(kRnono, 8 * 3 * NN);
  }
  orthCnn(S, Ca, N);
  scfDnn(kDnnc, nullptr, Ca, N, nd);
  timer("Integral Transformation", '-');
  // Runs on every process, outside the master's blocks, and must follow scfDnn, whose density
  // record it takes.
  FJKmcI(kFnnc, kRnnoo, kRnono, kDnnc, Ca, V, N, nd, 2);
  timer("Integral Transformation", '+');
  if (master) {
    double e1 = 0, e2 = 0, h[3], R[6], E[4], T[9], X[4];
    tcFnn(kFnnc, H, kDnnc, &e1, &e2, N);
    tcHoo(kFnnc, kRnnoo, Ca, h, R, N, nd);
    *E1 = e1;
    *E2 = e2;
    // E0 depends only on the inactive density, so rotating the active pair leaves it valid for
    // both passes.
    const double E0 = *Enuc + e1 + e2;
    std::printf(" E0=%12.8lf\n", E0);
    print_pass(h, R, E0, E, T, X);
    tcXoo(kRnnoo, kRnono, Ca, X, nd, N);
    // tcFnn is not repeated: kFnnc already holds h + G, and another call would add h twice. Only
    // the orbitals and pair matrices have changed.
    tcHoo(kFnnc, kRnnoo, Ca, h, R, N, nd);
    print_pass(h, R, E0, E, T, X);
    energies[0] = E0 + E[0];
    disk_free(kRnono);
    disk_free(kRnnoo);
    disk_free(kFnnc);
    disk_free(kDnnc);
  }
  timer("Integral Transformation", 'r');
}

}  // namespace qv
