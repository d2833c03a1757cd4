// Opening and closing of the state the second-derivative steps share; the
// small dense products they all use. Products are master-side loops: the
// collective work of the steps is in the integral and grid kernels.
#include "dft/ks_hessian/hessian_state.hpp"

#include <cstring>

#include "dft/grids/grid_record.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv::ksh {

namespace {

// Rotates the k orbitals from first to the eigenvectors of their block of
// the packed F, their energies into e: the response equations take
// orbital-energy differences as the diagonal of the orbital Hessian, which
// holds for canonical orbitals only (the SCF leaves them so unless "diagm"
// asks otherwise).
void canonical_block(const double* F, double* C, double* e, int n, int first, int k) {
  // An empty block is legal: no beta electrons, or no virtual orbitals. C is shifted to the block
  // here, while e stays whole and is indexed from first at the end.
  if (k <= 0) return;
  double* Cb = C + int64_t{first} * n;
  std::vector<double> FC(int64_t{n} * k), B(packed_size(k)), V(int64_t{k} * k), w(k), out(int64_t{n} * k, 0.0);
  packed_times(F, Cb, FC.data(), n, k);
  // B = Cb^T F Cb, lower triangle only. No overlap matrix enters, so the orbitals must already be
  // orthonormal.
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) {
      double t = 0.0;
      for (int p = 0; p < n; ++p) t += Cb[int64_t{i} * n + p] * FC[int64_t{j} * n + p];
      B[packed_size(i) + j] = t;
    }
  diagm(B.data(), V.data(), w.data(), k);
  // Each new orbital mixes all k old ones, so the sums go to out and Cb is overwritten only
  // afterwards.
  for (int s = 0; s < k; ++s)
    for (int i = 0; i < k; ++i) {
      const double v = V[int64_t{s} * k + i];
      for (int p = 0; p < n; ++p) out[int64_t{s} * n + p] += v * Cb[int64_t{i} * n + p];
    }
  for (int64_t p = 0; p < int64_t{n} * k; ++p) Cb[p] = out[p];
  for (int s = 0; s < k; ++s) e[first + s] = w[s];
}

}  // namespace

// Keeps the address of r, which must outlive st. Sizes, settings and the grid are set in every
// process; past the master check only the master's arrays are filled.
void hessian_state_open(HessianState& st, const FittedScfRecords& r, const rec::ScfSettings& scf,
                        const FunctionalDescriptor& functional, int hamiltonian) {
  st.r = &r;
  st.functional = functional;
  st.hamiltonian = hamiltonian;
  st.mol = rdmol(1, r.molecule);
  st.basis = rdbas(1, r.basis, st.mol);
  st.fit = rdbas(1, r.fit, st.mol);
  st.grid = rdgrid(1, r.grid);
  st.n = st.basis->nbf;
  st.m = st.fit->nbf;
  st.natom = st.mol->natom;
  st.q = packed_size(st.n);
  st.L = 3 * st.natom;
  st.P = st.L + 3;
  const int na = scf.na, nb = scf.nb;
  // A restricted run with na != nb is treated as two spin blocks. A closed shell sets no[1] to 0,
  // so cslot counts its orbitals once.
  st.closed = scf.restricted != 0 && na == nb;
  st.sets = st.closed ? 1 : 2;
  st.no[0] = na;
  st.no[1] = st.closed ? 0 : nb;
  // Blocks are laid end to end: n = 10, na = 3, nb = 2 gives nv = 7 and 8, voff = 0 and 21, len =
  // 37, cslot = 50.
  st.len = 0;
  for (int s = 0; s < st.sets; ++s) {
    st.nv[s] = st.n - st.no[s];
    st.voff[s] = st.len;
    st.len += int64_t{st.no[s]} * st.nv[s];
  }
  st.cslot = int64_t{st.n} * (st.no[0] + st.no[1]);
  st.invert = scf.invert;
  st.n1 = scf.n1;
  // With two spin blocks batch() halves n1, so this floor keeps a batch at 3 responses or more.
  if (st.n1 < 6) st.n1 = 6;
  st.subspace = scf.iterations[1];
  st.vcut[0] = scf.fit_cutoffs[0];
  st.vcut[1] = scf.fit_cutoffs[1];
  st.cut[0] = scf.cutoffs[0];
  st.cut[1] = scf.cutoffs[1];
  st.conv = scf.convergence[1];
  if (!master) return;
  const int64_t nn = int64_t{st.n} * st.n;
  std::vector<double> F(st.q);
  for (int s = 0; s < st.sets; ++s) {
    st.C[s].assign(nn, 0.0);
    st.e[s].assign(st.n, 0.0);
    disk_read(s == 0 ? r.Ca : r.Cb, 0, st.C[s].data(), 8 * nn);
    disk_read(s == 0 ? r.Fa : r.Fb, 0, F.data(), 8 * st.q);
    // Occupied and virtual orbitals are rotated separately: mixing them would change the density.
    canonical_block(F.data(), st.C[s].data(), st.e[s].data(), st.n, 0, st.no[s]);
    canonical_block(F.data(), st.C[s].data(), st.e[s].data(), st.n, st.no[s], st.nv[s]);
  }
  // The stored length depends on invert as well as m, so st.invert must be set first.
  const int64_t na_ = dfeqn_size(st.m, st.invert);
  st.invA.assign(na_, 0.0);
  disk_read(r.invA, 0, st.invA.data(), 8 * na_);
}

void hessian_state_close(HessianState& st) {
  arena_free(st.grid);
  arena_free(st.fit);
  arena_free(st.basis);
  arena_free(st.mol);
  st.grid = nullptr;
  st.fit = st.basis = nullptr;
  st.mol = nullptr;
}

// out is zeroed before B is read, so the two must not overlap.
void packed_times(const double* P, const double* B, double* out, int n, int k) {
  for (int64_t c = 0; c < k; ++c) {
    const double* b = B + c * n;
    double* o = out + c * n;
    for (int i = 0; i < n; ++i) o[i] = 0.0;
    for (int i = 0; i < n; ++i) {
      const double* row = P + packed_size(i);
      double s = 0.0;
      // Each stored off-diagonal element serves twice, for row i and for its mirror in row j; the
      // diagonal counts once. P = {1, 2, 3} with b = {1, 1} gives {3, 5}.
      for (int j = 0; j < i; ++j) {
        s += row[j] * b[j];
        o[j] += row[j] * b[i];
      }
      o[i] += s + row[i] * b[i];
    }
  }
}

// With virtual orbitals as A and occupied images as B, element (a, i) lands at i nv + a, the
// response vector layout.
void transposed_times(const double* A, const double* B, double* out, int n, int k1, int k2) {
  for (int64_t j = 0; j < k2; ++j)
    for (int64_t i = 0; i < k1; ++i) {
      const double* a = A + i * n;
      const double* b = B + j * n;
      double s = 0.0;
      for (int p = 0; p < n; ++p) s += a[p] * b[p];
      out[i + j * k1] = s;
    }
}

void packed_apply(const double* S, const double* x, double* y, int m) { packed_times(S, x, y, m, 1); }

}  // namespace qv::ksh
