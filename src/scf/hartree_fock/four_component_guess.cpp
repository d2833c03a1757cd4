// The four-component start: the atoms' four-component sets as molecular
// spinor matrices (guess_C4nf, basC4nc) and the atomic-orbital guess over
// them (guessC4nn: guess_H4oo, guess_C4no), the complex twin of guessCnn.
// An atom's set holds 2 nf real spinor functions of 2 nf coefficients (its
// spinors follow its shells, 4l + 2 a shell), turned into complex numbers
// with zero imaginary parts at rows 2 fatom of the 2N-row matrices.
// Complex numbers are two doubles, real part first; spinor k of a matrix
// with R rows starts at double 2 R k.
// Tests: tests/scf/hartree_fock/four_component_guess_test.cpp and the
// dirac_* decks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/one_electron/four_component_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/hermitian_eigen.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kCut4 = 1e-12;
constexpr double kGhost4 = 10.0;  // ghost functions sit high above the rest

// Boundaries b0 .. b4 of an atom's four-component set (b2 is not used).
void spinor_ranges(const AtomicBasisBlock* a, int b[5]) {
  b[0] = 0;
  b[1] = 2 * a->ncore;
  b[2] = 2 * a->ncore;
  b[3] = 2 * a->nmin;
  b[4] = 2 * a->nf;
}

}  // namespace

void guess_C4nf(double* C, double* e, const BasisBlock* basis, int from, int to) {
  const int64_t rows = 2 * int64_t{basis->nbf};
  int64_t g = 0;
  for (int A = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    int b[5];
    spinor_ranges(a, b);
    const int r = b[to] - b[from], n = 2 * a->nf;
    for (int k = 0; k < r; ++k) {
      double* spinor = C + 2 * (g + k) * rows;
      clear(spinor, 2 * rows, 0.0);
      const double* f = a->orb + int64_t{b[from] + k} * n;
      for (int j = 0; j < n; ++j) spinor[2 * (2 * int64_t{basis->fatom[A]} + j)] = f[j];
      if (e != nullptr) e[g + k] = a->eorb[b[from] + k];
    }
    g += std::max(r, 0);
  }
}

void basC4nc(const char* output) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  if (master) {
    int64_t K = 0;
    for (int A = 0; A < b->natom; ++A) K += 2 * std::max(b->atoms[A]->ncore, 0);
    const int64_t rows = 2 * int64_t{b->nbf};
    double* C = arena_alloc<double>(2 * K * rows + 1);
    guess_C4nf(C, nullptr, b, 0, 1);
    disk_write(output, 0, C, 16 * K * rows);
    disk_write_int32(hf::kCcoreK, static_cast<int32_t>(K));
    arena_free(C);
  }
  arena_free(m);
}

void guess_H4oo(double* H, const double* S, const BasisBlock* basis, const int32_t* Z, int) {
  const int M = 2 * basis->nmin;
  double* e = arena_alloc<double>(M + 1);
  int32_t* group = arena_alloc<int32_t>(M + 1);
  for (int A = 0, k = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    const int core = std::min(2 * a->ncore, 2 * a->nmin);
    for (int j = 0; j < 2 * a->nmin; ++j, ++k) {
      e[k] = a->eorb[j];
      group[k] = j < core ? 1 : 0;
      if (Z[A] < 0) {
        e[k] = std::fabs(e[k]) + kGhost4;
        group[k] = -1;
      }
    }
  }
  for (int64_t l = 0, kl = 0; l < M; ++l)
    for (int64_t k = 0; k <= l; ++k, ++kl) {
      const double f = group[k] == group[l] ? 2.0 * e[k] * e[l] / (e[k] + e[l]) : 0.0;
      H[2 * kl] = f * S[2 * kl];
      H[2 * kl + 1] = f * S[2 * kl + 1];
    }
  arena_free(e);
}

void guess_C4no(double* C, const double* V, const BasisBlock* basis) {
  const int64_t rows = 2 * int64_t{basis->nbf}, M = 2 * int64_t{basis->nmin};
  clear(C, 2 * M * rows, 0.0);
  for (int A = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    const int n = 2 * a->nf;
    for (int64_t k = 0; k < M; ++k) {
      double* spinor = C + 2 * (k * rows + 2 * int64_t{basis->fatom[A]});
      const double* v = V + 2 * (k * M + 2 * int64_t{basis->fmin[A]});
      for (int j = 0; j < 2 * a->nmin; ++j) {
        const double* f = a->orb + int64_t{j} * n;
        for (int p = 0; p < n; ++p) {
          spinor[2 * p] += v[2 * j] * f[p];
          spinor[2 * p + 1] += v[2 * j + 1] * f[p];
        }
      }
    }
  }
}

void guessC4nn(int print) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  const int M = 2 * b->nmin, N = 2 * b->nbf;
  const int64_t MM = int64_t{M} * M, NN = int64_t{N} * N;
  // The overlaps on every process (their timers are collective), the rest on
  // the master.
  double* Soo = arena_alloc<double>(2 * packed_size(M) + 2 * packed_size(N) + 1);
  double* S = Soo + 2 * packed_size(M);
  S44ooNN(b, Soo, kCut4);
  S44bbNN(b, S, kCut4);
  if (master) {
    double* Hoo = arena_alloc<double>(2 * packed_size(M) + 2 * MM + M + 1);
    double* V = Hoo + 2 * packed_size(M);
    double* e = V + 2 * MM;
    guess_H4oo(Hoo, Soo, b, m->z, 0);
    if (b->natom == 1) {
      clear(V, 2 * MM, 0.0);
      for (int64_t k = 0; k < M; ++k) {
        V[2 * (k * M + k)] = 1.0;
        e[k] = Hoo[2 * (packed_size(k) + k)];
      }
    } else {
      cdiagm(Hoo, V, e, M);
    }
    // A vector with no norm left is dropped; the later ones move up.
    const int kept = M > 0 ? corthv(Soo, V, M, M, 0.0) : 0;
    if (print != 0) {
      std::printf(" guess vectors in minimal basis:\n");
      for (int k = 0; k < kept; ++k) std::printf(" %4d %16.8f\n", k + 1, e[k]);
    }

    // Expanded into the basis, completed by the remaining atomic functions.
    double* C = arena_alloc<double>(2 * NN + N + 1);
    double* eC = C + 2 * NN;
    clear(C, 2 * NN, 0.0);
    clear(eC, N, 0.0);
    guess_C4no(C, V, b);
    for (int k = kept; k < M; ++k) clear(C + 2 * int64_t{k} * N, 2 * int64_t{N}, 0.0);
    std::copy(e, e + kept, eC);
    double* rest = arena_alloc<double>(2 * int64_t{N} * (N - M) + (N - M) + 1);
    guess_C4nf(rest, rest + 2 * int64_t{N} * (N - M), b, 3, 4);
    std::copy(rest, rest + 2 * int64_t{N} * (N - M), C + 2 * int64_t{kept} * N);
    std::copy(rest + 2 * int64_t{N} * (N - M), rest + 2 * int64_t{N} * (N - M) + (N - M), eC + kept);
    arena_free(rest);
    cordev(C + 2 * int64_t{kept} * N, eC + kept, N, N - M, 1);
    if (N > 0) corthv(S, C, N, N, 0.0);

    int32_t* order = arena_alloc<int32_t>(N + 1);
    disk_read(hf::kGuessNa, 0, order, 4 * int64_t{N});
    ordv(C, order, 2 * N, N);
    ordv(eC, order, 1, N);
    disk_write(hf::kCa, 0, C, 16 * NN);
    disk_write(hf::kEa, 0, eC, 8 * int64_t{N});
    arena_free(order);
    arena_free(C);
    arena_free(Hoo);
  }
  arena_free(Soo);
  arena_free(m);
}

}  // namespace qv
