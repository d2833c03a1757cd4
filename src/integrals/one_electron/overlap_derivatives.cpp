// Nuclear derivatives of overlap, kinetic and dipole integrals. The kernels
// differentiate with respect to the first centre j of a pair (j, i); since
// overlap and kinetic integrals depend on R_i - R_j only, d/dR_i = -d/dR_j,
// second derivatives follow by translational invariance (ijhxy), and pairs
// of an atom with itself contribute nothing. The dipole operator about the
// origin is not invariant: there the diagonal pairs count, and the kernel's
// moments about the moving centre R_j are moved to the origin:
// d<r_c>/dR_j,d = m_dc + R_j,c s_d + delta_cd S.
//
// Every derivative keeps the pairs its matrix keeps (down to kKineticScreen
// of the threshold): screened at the threshold itself the kinetic ones
// differentiated another matrix than the energy's, and Au2/LANL2DZ's
// gradient was 4.8e-8 off its energy's differences.
//
// Tests: tests/integrals/one_electron/finite_difference_test.cpp (finite
// differences of the matrices and of the contracted sums).
#include "integrals/one_electron/overlap_derivatives.hpp"

#include <algorithm>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

enum Kernel { kS, kT };

void first_derivatives(Kernel k, double* blk, const BasisBlock* b, int j, int i, double thr) {
  if (k == kS)
    Sbbxij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
  else
    Tbbxij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), blk, kKineticScreen * thr);
}

void second_derivatives(Kernel k, double* blk, const BasisBlock* b, int j, int i, double thr) {
  if (k == kS)
    Sbbxyij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), blk, kKineticScreen * thr);
  else
    Tbbxyij(xyz(b, j), xyz(b, i), atb(b, j), atb(b, i), blk, kKineticScreen * thr);
}

// Master-only frame with a timer; body(scratch) on the master.
template <class Body>
void frame(const char* who, const char* timer_name, const BasisBlock* b, int extra, int64_t nblocks, Body body) {
  timer(timer_name, '-');
  if (master) {
    packed::check_limits(who, b, extra);
    double* scratch = arena_alloc<double>(std::max<int64_t>(nblocks * b->nfmax * b->nfmax, 1));
    body(scratch);
    arena_free(scratch);
  }
  timer(timer_name, '+');
}

void matrices(const char* who, Kernel k, double* out, const BasisBlock* b, int first, int count, double thr) {
  frame(who, "One-Electron 1st Derivatives", b, 1, 4, [&](double* blk) {
    const int64_t N = b->nbf, npk = packed_size(N);
    clear(out, 3 * int64_t{count} * npk, 0.0);
    if (count <= 0) return;
    auto inside = [&](int a) { return a >= first && a < first + count; };
    double* neg = blk + 3 * int64_t{b->nfmax} * b->nfmax;
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        if (!inside(i) && !inside(j)) continue;
        first_derivatives(k, blk, b, j, i, thr);
        const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
        const int64_t nb = int64_t{nfi} * nfj;
        for (int d = 0; d < 3; ++d) {
          if (inside(j))
            packed::put(out + (3 * int64_t{j - first} + d) * npk, blk + d * nb, b->fatom[i], nfi, b->fatom[j], nfj,
                        false, false);
          if (inside(i)) {
            for (int64_t x = 0; x < nb; ++x) neg[x] = -blk[d * nb + x];
            packed::put(out + (3 * int64_t{i - first} + d) * npk, neg, b->fatom[i], nfi, b->fatom[j], nfj, false,
                        false);
          }
        }
      }
  });
}

void gradient(const char* who, Kernel k, double* g, const double* P, const BasisBlock* b, double thr) {
  frame(who, "One-Electron Gradient", b, 1, 4, [&](double* blk) {
    double* D = blk + 3 * int64_t{b->nfmax} * b->nfmax;
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        first_derivatives(k, blk, b, j, i, thr);
        const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
        const int64_t nb = int64_t{nfi} * nfj;
        packed::take(P, D, b->fatom[i], nfi, b->fatom[j], nfj, false);
        for (int d = 0; d < 3; ++d) {
          const double v = 2.0 * dot(D, blk + d * nb, nb);
          g[3 * j + d] += v;
          g[3 * i + d] -= v;
        }
      }
  });
}

void hessian(const char* who, Kernel k, double* H, const double* P, const BasisBlock* b, double thr) {
  frame(who, "One-Electron 2nd Derivatives", b, 2, 7, [&](double* blk) {
    double* D = blk + 6 * int64_t{b->nfmax} * b->nfmax;
    for (int i = 1; i < b->natom; ++i)
      for (int j = 0; j < i; ++j) {
        second_derivatives(k, blk, b, j, i, thr);
        const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
        const int64_t nb = int64_t{nfi} * nfj;
        packed::take(P, D, b->fatom[i], nfi, b->fatom[j], nfj, false);
        double h[6];
        for (int c = 0; c < 6; ++c) h[c] = 2.0 * dot(D, blk + c * nb, nb);
        ijhxy(H, h, 3 * j, 3 * i);
      }
  });
}

// Dipole derivatives: for each pair j <= i the 16 contractions t of the
// Sbbxrij blocks with density c (the one of dipole component c), then the
// updates of atoms j and i for component c.
template <class Add>
void dipole(const char* who, const double* dens, int ndens, const BasisBlock* b, double thr, Add add_to) {
  frame(who, "One-Electron 2nd Derivatives", b, 1, 16 + ndens, [&](double* blk) {
    double* D = blk + 16 * int64_t{b->nfmax} * b->nfmax;
    const int64_t N = b->nbf, npk = packed_size(N);
    for (int i = 0; i < b->natom; ++i)
      for (int j = 0; j <= i; ++j) {
        Sbbxrij(blk, atb(b, j), atb(b, i), xyz(b, j), xyz(b, i), kKineticScreen * thr);
        const int nfi = atb(b, i)->nf, nfj = atb(b, j)->nf;
        const int64_t nb = int64_t{nfi} * nfj;
        const double f = i != j ? 2.0 : 1.0;
        for (int n = 0; n < ndens; ++n) {
          packed::take(dens + n * npk, D + n * nb, b->fatom[i], nfi, b->fatom[j], nfj, false);
          scale(D + n * nb, nb, f);
        }
        const double* Rj = xyz(b, j);
        for (int c = 0; c < 3; ++c) {
          const double* Dc = D + (ndens == 3 ? c : 0) * nb;
          const double t0 = dot(Dc, blk, nb);
          for (int d = 0; d < 3; ++d) {
            const double s = dot(Dc, blk + (4 + 4 * d) * nb, nb);
            const double m = dot(Dc, blk + (4 + 4 * d + 1 + c) * nb, nb);
            const double v = m + Rj[c] * s;
            add_to(c, j, d, v + (c == d ? t0 : 0.0));
            add_to(c, i, d, -v);
          }
        }
      }
  });
}

}  // namespace

void SbbxNN(double* out, const BasisBlock* b, int first, int count, double thr) {
  matrices("SbbxNN", kS, out, b, first, count, thr);
}
void TbbxNN(double* out, const BasisBlock* b, int first, int count, double thr) {
  matrices("TbbxNN", kT, out, b, first, count, thr);
}
void SbbxDNN(double* g, const double* P, const BasisBlock* b, double thr) { gradient("SbbxDNN", kS, g, P, b, thr); }
void TbbxDNN(double* g, const double* P, const BasisBlock* b, double thr) { gradient("TbbxDNN", kT, g, P, b, thr); }
void SbbxyDNN(double* H, const double* P, const BasisBlock* b, double thr) { hessian("SbbxyDNN", kS, H, P, b, thr); }
void TbbxyDNN(double* H, const double* P, const BasisBlock* b, double thr) { hessian("TbbxyDNN", kT, H, P, b, thr); }

void SbbxrDNN(double* out, const double* P, const BasisBlock* b, double thr) {
  const int64_t n3 = 3 * int64_t{b->natom};
  if (master) clear(out, 3 * n3, 0.0);
  dipole("SbbxrDNN", P, 1, b, thr, [&](int c, int A, int d, double v) { out[c * n3 + 3 * A + d] += v; });
}

void SbbxrDNN3(double* out, const double* P, const BasisBlock* b, double thr) {
  dipole("SbbxrDNN3", P, 3, b, thr, [&](int, int A, int d, double v) { out[3 * A + d] += v; });
}

}  // namespace qv
