// Density plot: rho and four shape functions on a lattice of step 0.005 along
// the principal axes of the molecule (molbox, half-extents widened by 2), one
// slab of constant k at a time. Columns: rho, |g| rho^(-4/3),
// tr H rho^(-5/3), g^T H g rho^(-13/3), |g|^2/(rho t + 1e-30) (t = 0 for a
// fitted density). The powers are taken as they come: where a fitted density
// is zero or negative they print as infinities or not-a-number.
// Tests: tests/dft/grids/density_plot_test.cpp.
#include <cmath>
#include <cstdio>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_analysis.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kStep = 0.005;
// The slab stride, the printed nf and the output loop all follow this count, but the assignments
// to out[0] to out[4] in Plot are written by hand and must be kept in step.
constexpr int kColumns = 5;
// DerivComponentOrder positions of the packed second derivatives xx, xy, yy, xz, yz, zz.
constexpr int kPacked[6] = {kDxx, kDxy, kDyy, kDxz, kDyz, kDzz};

// Atoms whose squared extent reaches r, ascending, ended by -1.
void near_atoms(int32_t* list, const BasisBlock* basis, const double* r) {
  int n = 0;
  for (int a = 0; a < basis->natom; ++a) {
    const double* R = basis->xyz + 3 * int64_t{a};
    const double dx = r[0] - R[0], dy = r[1] - R[1], dz = r[2] - R[2];
    // The atoms are taken in ascending order, and rho2_xy needs ascending function numbers to stay
    // inside the packed rows.
    if (dx * dx + dy * dy + dz * dz <= basis->r2max[a]) list[n++] = a;
  }
  // bfval2 is given no length, so the list must carry its own end; this takes one slot beyond
  // natom, which take_values reserves.
  list[n] = -1;
}

struct Values {
  double* v;
  int32_t* list;
  int32_t* offs;
  int32_t* index;
};

// v has room for ten values of every basis function, the worst case in which all atoms are near.
// list, offs and index share one integer block. Callers free only v, the block taken first, and
// rely on the arena releasing the later one with it.
Values take_values(const BasisBlock* basis) {
  Values s;
  s.v = arena_alloc<double>(10 * int64_t{basis->nbf} + 1);
  s.list = arena_alloc<int32_t>(2 * (int64_t{basis->natom} + 1) + basis->nbf);
  s.offs = s.list + basis->natom + 1;
  s.index = s.offs + basis->natom + 1;
  return s;
}

}  // namespace

void rho2_xy(double* rho, double* grad, double* H, double* t, const double* D, const double* values,
             const int32_t* list, int n) {
  const int64_t nn = n > 0 ? n : 1;
  // Fifteen vectors of n: ten components of the functions, four products with D, and one gathered
  // row. Only the value and the first derivatives need products, because second derivatives of rho
  // pair phi_ab with D phi and phi_a with D phi_b.
  double* phi = arena_alloc<double>(15 * nn);
  double* Q = phi + 10 * nn;
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < 10; ++c) phi[c * nn + k] = values[10 * int64_t{k} + c];
  clear(Q, 4 * nn, 0.0);
  double* row = Q + 4 * nn;
  for (int k = 0; k < n; ++k) {
    // Row f of the packed triangle starts at f (f + 1)/2, so row 3 starts at 6. The cast comes
    // first so that the product is formed in 64 bits.
    const double* Dm = D + int64_t{list[k]} * (list[k] + 1) / 2;
    for (int j = 0; j <= k; ++j) row[j] = Dm[list[j]];
    for (int p = 0; p < 4; ++p) {
      const double* P = phi + p * nn;
      double* q = Q + p * nn;
      // The dot includes the diagonal, while the add stops before it, so it counts once. For D =
      // (2; 1, 3) and P = (1, 4), k = 0 gives q = (2, 0); k = 1 adds 1 + 12 to q[1] and 1 * 4 to
      // q[0], giving (6, 13).
      q[k] += dot(row, P, k + 1);
      add(q, row, k, P[k]);
    }
  }
  const double* Qf = Q;
  auto c = [&](int comp) { return phi + comp * nn; };
  *rho = dot(c(0), Qf, n);
  // The factor 2 stands for both orders of the product rule, which are equal because D is
  // symmetric.
  for (int a = 0; a < 3; ++a) grad[a] = 2.0 * dot(c(1 + a), Qf, n);
  const double* Qx = Q + nn;
  const double* Qy = Q + 2 * nn;
  const double* Qz = Q + 3 * nn;
  H[0] = 2.0 * dot(c(kDxx), Qf, n) + 2.0 * dot(c(kDx), Qx, n);
  H[1] = 2.0 * dot(c(kDxy), Qf, n) + 2.0 * dot(c(kDx), Qy, n);
  H[2] = 2.0 * dot(c(kDyy), Qf, n) + 2.0 * dot(c(kDy), Qy, n);
  H[3] = 2.0 * dot(c(kDxz), Qf, n) + 2.0 * dot(c(kDx), Qz, n);
  H[4] = 2.0 * dot(c(kDyz), Qf, n) + 2.0 * dot(c(kDy), Qz, n);
  H[5] = 2.0 * dot(c(kDzz), Qf, n) + 2.0 * dot(c(kDz), Qz, n);
  // Unlike the gradient and H, t carries no factor 2.
  if (t != nullptr) *t = dot(c(kDx), Qx, n) + dot(c(kDy), Qy, n) + dot(c(kDz), Qz, n);
  arena_free(phi);
}

void plotval1(const BasisBlock* basis, const double* c, const double* r, double* out) {
  Values s = take_values(basis);
  near_atoms(s.list, basis, r);
  const int n = bfval2(basis, r, s.list, s.v, s.index, s.offs);
  // Just ten entries are written. out[10] is left as the caller had it, and with no atom near the
  // point the result is all zeros.
  clear(out, 10, 0.0);
  for (int k = 0; k < n; ++k) {
    const double ck = c[s.index[k]];
    const double* x = s.v + 10 * int64_t{k};
    for (int q = 0; q < 4; ++q) out[q] += ck * x[q];
    for (int q = 0; q < 6; ++q) out[4 + q] += ck * x[kPacked[q]];
  }
  arena_free(s.v);
}

void plotval2(const BasisBlock* basis, const double* D, const double* r, double* out) {
  Values s = take_values(basis);
  near_atoms(s.list, basis, r);
  const int n = bfval2(basis, r, s.list, s.v, s.index, s.offs);
  rho2_xy(out, out + 1, out + 4, out + 10, D, s.v, s.index, n);
  arena_free(s.v);
}

void Plot(const char* molecule_name, const char* basis_name, const char* first, const char* second, int mode) {
  timer("plot", '0');
  timer("plot", '-');
  MoleculeBlock* mol = rdmol(1, molecule_name);
  BasisBlock* basis = rdbas(1, basis_name, mol);
  bfsiz(basis, 1e-20);
  const int64_t nbf = basis->nbf;
  const int64_t ndens = mode == 1 ? 2 * nbf : packed_size(nbf);
  double* dens = arena_alloc<double>(ndens > 0 ? ndens : 1);
  if (master) {
    if (mode == 1) {
      disk_read(first, 0, dens, 8 * nbf);
      disk_read(second, 0, dens + nbf, 8 * nbf);
    } else {
      disk_read(first, 0, dens, 8 * ndens);
    }
  }
  mpi_message(dens, ndens, kMsgDouble, 0, 'b');
  // From here on the first nbf entries hold the sum of both records, and plotval1 reads only
  // those.
  if (mode == 1) add(dens, dens + nbf, nbf, 1.0);
  // These defaults serve a single atom: half-extents 8, 0, 0 give nx = 1600 and ny = nz = 0, a
  // line through the origin along x.
  double box[15] = {0.0, 0.0, 0.0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 8.0, 0.0, 0.0};  // centre, axes, half-extents
  if (master && mol->natom > 1) {
    molbox(mol->xyz, box, box + 3, box + 12, mol->natom);
    // An axis of zero extent is not widened, so a planar molecule is plotted in its plane only. A
    // half-extent of 1.5 becomes 3.5, or 700 steps to each side.
    for (int k = 12; k < 15; ++k)
      if (box[k] > 0.0) box[k] += 2.0;
  }
  // All processes need the same box, since it fixes the number of slabs and so the number of
  // collective sums each one joins.
  mpi_message(box, 15, kMsgDouble, 0, 'b');
  const double* o = box;
  const double* ax = box + 3;
  const int nx = static_cast<int>(box[12] / kStep), ny = static_cast<int>(box[13] / kStep),
            nz = static_cast<int>(box[14] / kStep);
  const int64_t width = 2 * int64_t{nx} + 1, rows = 2 * int64_t{ny} + 1;
  double* slab = arena_alloc<double>(kColumns * width * rows > 0 ? kColumns * width * rows : 1);
  if (master) {
    std::puts("\n DeNSiTy PLoT:");
    std::printf("f># nx=%d ny=%d nz=%d nf=%d\n", nx, ny, nz, kColumns);
    std::fflush(stdout);
  }
  const bool single = mol->natom == 1;
  for (int k = -nz; k <= nz; ++k) {
    const int64_t count = kColumns * width * rows;
    // The slab must be zero before each k: it still holds the previous sums, and points of other
    // processes have to contribute nothing.
    clear(slab, count, 0.0);
    if (nx >= 0 && ny >= 0)
      for (int j = -ny; j <= ny; ++j)
        for (int i = -nx; i <= nx; ++i) {
          // Lattice columns are dealt out by i; adding nx keeps the remainder from going negative.
          if ((nx + i) % Nproc != Iproc) continue;
          double r[3], v[11] = {};
          for (int c = 0; c < 3; ++c) r[c] = o[c] + kStep * (i * ax[c] + j * ax[3 + c] + k * ax[6 + c]);
          if (mode == 1)
            plotval1(basis, dens, r, v);
          else
            plotval2(basis, dens, r, v);
          const double rho = v[0];
          const double* g = v + 1;
          const double* H = v + 4;  // xx, xy, yy, xz, yz, zz
          const double g2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
          const double Hg[3] = {H[0] * g[0] + H[1] * g[1] + H[3] * g[2], H[1] * g[0] + H[2] * g[1] + H[4] * g[2],
                                H[3] * g[0] + H[4] * g[1] + H[5] * g[2]};
          const double t = mode == 1 ? 0.0 : v[10];
          double* out = slab + kColumns * ((j + ny) * width + (i + nx));
          out[0] = rho;
          // The powers make the columns independent of scale: shrinking lengths by s multiplies
          // rho by s^3, |g| by s^4, tr H by s^5 and g^T H g by s^13, which -4/3, -5/3 and -13/3
          // cancel.
          out[1] = std::sqrt(g2) * std::pow(rho, -4.0 / 3.0);
          out[2] = (H[0] + H[2] + H[5]) * std::pow(rho, -5.0 / 3.0);
          out[3] = (g[0] * Hg[0] + g[1] * Hg[1] + g[2] * Hg[2]) * std::pow(rho, -13.0 / 3.0);
          // With t = 0 the small constant is the whole denominator, so g2 = 0.01 prints as 1e28.
          out[4] = g2 / (rho * t + 1e-30);
        }
    mpi_message(slab, count, kMsgDouble, 0, '+');
    if (master && nx >= 0 && ny >= 0) {
      for (int j = -ny; j <= ny; ++j)
        for (int i = -nx; i <= nx; ++i) {
          // For one atom only the half line from the centre outwards is printed, 1601 of 3201
          // points.
          if (single && i < 0) continue;
          const double* out = slab + kColumns * ((j + ny) * width + (i + nx));
          std::printf("f>");
          for (int c = 0; c < kColumns; ++c) std::printf(" %14.7e", out[c]);
          std::printf("\n");
        }
      std::fflush(stdout);
    }
  }
  // mol was allocated before the basis, the density and the slab, and this single call stands for
  // releasing them all.
  arena_free(mol);
  timer("plot", '+');
  timer("plot", 'r');
}

}  // namespace qv
