// The direct gradient pass over the quartet walk (direct_quartets.hpp): one
// two-particle density block and twelve derivative planes per quartet.
// Restricted and unrestricted kernels share one loop: a restricted density
// is a spin density counted for both spins (16 = 4 (2 D)(2 D)).
//
// Tests: tests/integrals/two_electron/direct_gradient_test.cpp (against the
// stored two-particle density contraction; kernel identities).
#include "integrals/two_electron/direct_gradient.hpp"

#include "control/runtime/arena.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/two_electron/direct_quartets.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/block_kernels.hpp"

namespace qv {

namespace {

// spins = 1 (restricted, c = 3) or 2 (unrestricted, c = 6); component k of
// spin s at k spins + s.
void density11(double* G, const double* const* D, int nl, int nk, int nj, int ni, int spins) {
  if (nj <= 0 || ni <= 0 || nk <= 0 || nl <= 0) return;
  // The twelve blocks in the argument order of mDJK11r.
  enum { kKL, kLK, kIJ, kJI, kJL, kLJ, kJK, kKJ, kIL, kLI, kIK, kKI };
  const double *Dkl = D[kKL], *Dlk = D[kLK], *Dij = D[kIJ], *Dji = D[kJI], *Djl = D[kJL], *Dlj = D[kLJ];
  const double *Djk = D[kJK], *Dkj = D[kKJ], *Dil = D[kIL], *Dli = D[kLI], *Dik = D[kIK], *Dki = D[kKI];
  const int c = 3 * spins;
  const double coulomb = spins == 1 ? 16.0 : 4.0, transition = spins == 1 ? 8.0 : 2.0,
               exchange = spins == 1 ? 4.0 : 2.0;
  // Element (p of x, q of y) of block (x, y) with nx functions in x.
  auto e = [c](int p, int q, int nx) { return int64_t{c} * (p + int64_t{nx} * q); };
  for (int pi = 0; pi < ni; ++pi)
    for (int pj = 0; pj < nj; ++pj) {
      const int64_t ij = e(pi, pj, ni), ji = e(pj, pi, nj);
      for (int pk = 0; pk < nk; ++pk) {
        const int64_t ik = e(pi, pk, ni), ki = e(pk, pi, nk), jk = e(pj, pk, nj), kj = e(pk, pj, nk);
        for (int pl = 0; pl < nl; ++pl) {
          const int64_t kl = e(pk, pl, nk), lk = e(pl, pk, nl), il = e(pi, pl, ni), li = e(pl, pi, nl),
                        jl = e(pj, pl, nj), lj = e(pl, pj, nl);
          double t[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // spin sums of ij and kl, components 0, 1, 2
          double x = 0.0;
          for (int s = 0; s < spins; ++s) {
            const int c0 = s, c1 = spins + s, c2 = 2 * spins + s;
            t[0] += Dij[ij + c0];
            t[1] += Dkl[kl + c0];
            t[2] += Dij[ij + c1];
            t[3] += Dkl[kl + c1];
            t[4] += Dij[ij + c2] + Dji[ji + c2];
            t[5] += Dkl[kl + c2] + Dlk[lk + c2];
            x += Dik[ik + c0] * Djl[jl + c0] + Dil[il + c0] * Djk[jk + c0];
            x += Djl[jl + c0] * Dik[ik + c1] + Dik[ik + c0] * Djl[jl + c1] + Djk[jk + c0] * Dil[il + c1] +
                 Dil[il + c0] * Djk[jk + c1];
            x += Dik[ik + c2] * Djl[jl + c2] + Dki[ki + c2] * Dlj[lj + c2] + Dil[il + c2] * Djk[jk + c2] +
                 Dli[li + c2] * Dkj[kj + c2];
          }
          G[((int64_t{pi} * nj + pj) * nk + pk) * nl + pl] +=
              coulomb * (t[0] * t[1] + t[0] * t[3] + t[2] * t[1]) + transition * t[4] * t[5] - exchange * x;
        }
      }
    }
}

}  // namespace

void mDJK11r(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni) {
  const double* D[12] = {Dkl, Dlk, Dij, Dji, Djl, Dlj, Djk, Dkj, Dil, Dli, Dik, Dki};
  density11(G, D, nl, nk, nj, ni, 1);
}

void mDJK11u(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni) {
  const double* D[12] = {Dkl, Dlk, Dij, Dji, Djl, Dlj, Djk, Dkj, Dil, Dli, Dik, Dki};
  density11(G, D, nl, nk, nj, ni, 2);
}

void EJKbbx(const BasisBlock* B, double* gradient, const double* D, const double* Q, const double* Dm, double tau,
            const int32_t* offsets, const int32_t* table, int64_t* blocks, int64_t* values, int restricted, int mode) {
  two_electron::check_shell_count("EJKbbx", B->nshell);
  const int nsh = B->nshell, natom = B->natom;
  int g = 0;
  for (int s = 0; s < nsh; ++s) g = B->fshell[s + 1] - B->fshell[s] > g ? B->fshell[s + 1] - B->fshell[s] : g;
  const int64_t g4 = int64_t{g} * g * g * g;
  double* gamma = arena_alloc<double>(13 * g4 + 1);
  double* planes = gamma + g4;
  int32_t* atom_of = arena_alloc<int32_t>(nsh + 1);
  for (int a = 0; a < natom; ++a)
    for (int s = B->satom[a]; s < B->satom[a + 1]; ++s) atom_of[s] = a;
  const int c = mode == 1 ? (restricted != 0 ? 3 : 6) : (restricted != 0 ? 1 : 2);
  auto at = [&](int x, int y) { return D + c * int64_t{offsets[x + int64_t{nsh} * y]}; };
  direct::walk(B, Q, Dm, tau, table, blocks, values, direct::Screen::kGradient, 1, [&](const direct::Quartet& q) {
    const int nij = q.ni * q.nj, nkl = q.nk * q.nl;
    const int64_t size = int64_t{nij} * nkl;
    clear(gamma, size, 0.0);
    if (mode == 0) {
      // The block runs l fastest: the kernels see the quartet as (l, k, j, i).
      (restricted != 0 ? mDJKr : mDJKu)(gamma, at(q.l, q.k), at(q.j, q.i), at(q.l, q.j), at(q.k, q.j), at(q.l, q.i),
                                        at(q.k, q.i), q.nl, q.nk, q.nj, q.ni);
    } else if (mode == 1) {
      (restricted != 0 ? mDJK11r : mDJK11u)(gamma, at(q.k, q.l), at(q.l, q.k), at(q.i, q.j), at(q.j, q.i), at(q.j, q.l),
                                            at(q.l, q.j), at(q.j, q.k), at(q.k, q.j), at(q.i, q.l), at(q.l, q.i),
                                            at(q.i, q.k), at(q.k, q.i), q.nl, q.nk, q.nj, q.ni);
    }
    if (q.factor != 1.0) scale(gamma, size, q.factor);
    Vaijaxkl(planes, q.ket, q.bra, q.ket_records, q.bra_records, nkl, Threshold(tau), nij);
    const int atoms[4] = {atom_of[q.l], atom_of[q.k], atom_of[q.j], atom_of[q.i]};
    for (int a = 0; a < 4; ++a)
      for (int x = 0; x < 3; ++x) gradient[3 * atoms[a] + x] += dot(gamma, planes + (3 * a + x) * size, size);
  });
  arena_free(gamma);
}

}  // namespace qv
