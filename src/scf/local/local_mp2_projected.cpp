// The local MP2 driver over projected atom domains, ri_ELMP2r_no
// (local_mp2_projected.hpp).
//
// The energy: the active occupied orbitals localised, the projector P = 1 -
// C C^T S of the whole occupied set, the atom domains by population, the
// three-index chain carried through P onto the atoms' functions, the pair
// integrals and the amplitudes in the pair-canonical bases. Its gradient
// with respect to the occupied orbitals, at converged amplitudes (the
// Hylleraas functional is stationary in them): dE/dK = 2 (2T - T^T) per
// pair back through the pair integrals (ri_Pnnoo, a quarter of the
// derivative), through P (le_RmnoYnn: dE/dP; le_Pmvo and the reverse sorts:
// the half-transformed integrals) to the orbitals of the half transform
// (le_RmnnYno); the derivatives with respect to F~, S~ (local_TacijTbcij,
// local_TabikTabjk) enter through P (projYno) and the one with respect to
// the occupied Fock block through the active orbitals. The check rotates
// each occupied-virtual pair by +-1e-5 in everything the energy reads (the
// chain's orbitals, P, S~, F~, Foo), the domains held, which is what that
// gradient differentiates. Each energy of the check frees its records
// before the next, and the driver returns to its caller afterwards.
// Tests: tests/decks/correlation/rilmp2_no_water.in.
#include "scf/local/local_mp2_projected.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/local/local_atom_kernels.hpp"
#include "scf/local/local_domains.hpp"
#include "scf/local/local_mp2.hpp"
#include "scf/local/local_pair_integrals.hpp"
#include "scf/local/records.hpp"
#include "scf/local/sparse_orbital_transforms.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/local/sparse_sorts.hpp"
#include "scf/local/sparse_transforms.hpp"

namespace qv {

namespace {

using namespace local_rec;

constexpr double kCanonicalThreshold = 1e-8;  // smallest kept eigenvalue of a pair's S~
constexpr double kDomainFactor = 0.1;         // atoms down to this share of the largest population
// The check's rotation: theta = 2.5e-6, cos and sin to double precision.
// Rotations of the core orbital move the nearly redundant projected
// functions of its atom, which the fixed pair bases weight strongly, so
// the third derivative is large: on water the differences' error there is
// 8.6e-4 at 1e-5 and 5.7e-5 at 2.5e-6 (the h^2 law), the others' 8e-8 at
// both; the rounding of the energies stays near 1e-8 at this step.
constexpr double kTheta = 2.5e-6;
constexpr double kCos = 0.999999999996875;
constexpr double kSin = 2.4999999999973957e-06;

const Chain& chain() { return kMp2Chain; }

// One energy over the current projector; the records stay when keep.
double energy(const LocalMp2Projected& m, bool keep) {
  const Chain& c = chain();
  le_RmnnCno(c.half, c.half_index, m.values, m.index, kLocCa0, m.nc, m.thr, m.no);
  le_Rmon_sort(c.local, c.local_index, c.half, c.half_index);
  le_Rmno_sort(c.owned, c.owned_index, c.local, c.local_index);
  le_RmnoCnn(c.pair, c.pair_index, c.owned, c.owned_index, kLocCnv, m.atom_offsets, m.thr, m.natoms);
  ri_Rnnoo(kPairK, kPairIndex, c.pair, c.pair_index, m.metric, kLocKro);
  local_Fvv(kPairCanon, kPairIndex, kLocSnn, kLocFnn, kCanonicalThreshold);
  double e = 0.0;
  local_amplitudes([] { local_Tvv(kPairX, kPairG, kPairCanon, kPairIndex, kLocFoo); },
                   [&] {
                     local_TabkjFki(kPairY, kPairX, kPairIndex, kLocSnn, kLocFoo, m.thr);
                     local_FcaTcbij(kPairY, kPairX, kPairIndex, kLocSnn, kLocFnn);
                     local_Xbaji(kPairY, kPairIndex);
                   },
                   m.conv, m.iterations, &e);
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  if (!keep) {
    for (const char* r : {kPairY, kPairX, kPairG, kPairT, kPairCanon, kPairK, kPairIndex, c.pair, c.pair_index,
                          c.owned, c.owned_index, c.local, c.local_index, c.half, c.half_index})
      if (disk_inquire(r) != 0) disk_free(r);
  }
  return e;
}

// P, S~, F~ and Foo of the occupied set in "loc_Ca".
void set_orbitals(const LocalMp2Projected& m, int N, int na) {
  projCno(m.S, m.Fa, kLocCa0, kLocSnn, kLocFnn, kLocCnv, N, na);
  localFoo(kLocFoo, m.Fa, kLocCa0, N, m.nc, m.no);
}

// The occupied Fock block Foo = C^T F C of the active orbitals: a quarter
// of its part of dE/dC is F C Doo/2 (Doo = dE/dFoo, symmetric). Master.
void add_Foo_term(const LocalMp2Projected& m, int N) {
  if (m.no == 0) return;
  const int64_t Nno = int64_t{N} * m.no;
  std::vector<double> Fp(packed_size(N) + 1, 0.0), Dp(packed_size(m.no) + 1, 0.0), C(Nno + 1, 0.0),
      Y(Nno + 1, 0.0);
  disk_read(m.Fa, 0, Fp.data(), 8 * packed_size(N));
  disk_read(kLocDoo, 0, Dp.data(), 8 * packed_size(m.no));
  disk_read(kLocCa0, 8 * int64_t{m.nc} * N, C.data(), 8 * Nno);
  disk_read(kLocYno, 8 * int64_t{m.nc} * N, Y.data(), 8 * Nno);
  std::vector<double> FC(Nno + 1, 0.0);  // FC[j][mu] = (F c_j)(mu)
  for (int j = 0; j < m.no; ++j)
    for (int mu = 0; mu < N; ++mu) {
      double s = 0.0;
      for (int nu = 0; nu < N; ++nu) s += Fp[packed_index(mu, nu)] * C[int64_t{j} * N + nu];
      FC[int64_t{j} * N + mu] = s;
    }
  for (int l = 0; l < m.no; ++l)
    for (int j = 0; j < m.no; ++j) {
      const double x = 0.5 * Dp[packed_index(j, l)];
      for (int mu = 0; mu < N; ++mu) Y[int64_t{l} * N + mu] += x * FC[int64_t{j} * N + mu];
    }
  disk_write(kLocYno, 8 * int64_t{m.nc} * N, Y.data(), 8 * Nno);
}

}  // namespace

double ri_ELMP2r_no(const LocalMp2Projected& m) {
  const int N = m.n, na = m.nc + m.no;
  const int64_t NN = int64_t{N} * N;
  if (master) {
    std::printf("\n AAAAAAAAAAAAAAA\n");
    std::fflush(stdout);
    for (const char* r : {kLocCa0, kLocCaa, kLocCnv, kLocYno, kLocYvv}) disk_alloc(r, 8 * NN);
    for (const char* r : {kLocSnn, kLocWnn, kLocFnn, kLocDnn}) disk_alloc(r, 8 * packed_size(N));
    for (const char* r : {kLocFoo, kLocDoo}) disk_alloc(r, 8 * (packed_size(m.no) + 1));
    disk_alloc(kLocKro, 4 * (int64_t{m.no} * (m.natoms + 1) + 1));
    // The whole "Ca": the core stays, the active orbitals are localised over it.
    std::vector<double> C(NN);
    disk_read(m.Ca, 0, C.data(), 8 * NN);
    disk_write(kLocCa0, 0, C.data(), 8 * NN);
  }
  if (m.no > 0) localCno(kLocCa0, kLocCaa, m.Ca, m.Sxyz, m.nc, m.no, N);
  set_orbitals(m, N, na);
  Sno_select(m.S12, kLocCa0, m.atom_offsets, kLocKro, N, m.nc, kDomainFactor, m.no, m.natoms);
  const double e0 = energy(m, true);
  // The gradient, a quarter of dE/dC over the occupied set.
  const Chain& c = chain();
  local_TacijTbcij(kPairT, kPairIndex, kLocSnn, kLocFnn, kLocWnn, kLocDnn);
  local_TabikTabjk(kPairT, kPairIndex, kLocSnn, kLocFoo, kLocWnn, kLocDoo, m.thr);
  ri_Pnnoo(kPairT, kPairBack, c.pair, c.pair_index, m.PMM, m.metric, kLocKro);
  le_RmnoYnn(kPairBack, c.pair_index, c.owned, c.owned_index, kLocYvv);
  le_Pmvo(kPairBack, c.pair_index, c.owned, c.owned_index, kLocCnv, m.thr);
  le_Pmno_sort(c.owned, c.owned_index, c.local, c.local_index);
  le_Pmon_sort(c.local, c.local_index, c.half, c.half_index);
  if (master && m.nc > 0) {
    const std::vector<double> zero(int64_t{N} * m.nc, 0.0);
    disk_write(kLocYno, 0, zero.data(), 8 * int64_t{N} * m.nc);
  }
  if (m.no > 0) le_RmnnYno(c.half, c.half_index, m.values, m.index, kLocYno, m.nc, m.no);
  projYno(kLocYno, kLocCa0, m.S, m.Fa, kLocYvv, kLocDnn, kLocWnn, N, na);
  if (master) add_Foo_term(m, N);
  for (const char* r : {kPairBack, kPairY, kPairX, kPairG, kPairT, kPairCanon, kPairK, kPairIndex, c.pair,
                        c.pair_index, c.owned, c.owned_index, c.local, c.local_index, c.half, c.half_index})
    if (disk_inquire(r) != 0) disk_free(r);
  // G_mo = C_mix^T Y (N x na), C_mix "Ca" with the localised occupied set.
  std::vector<double> Cmix, G;
  if (master) {
    Cmix.assign(NN, 0.0);
    disk_read(kLocCa0, 0, Cmix.data(), 8 * NN);
    std::vector<double> Y(int64_t{N} * na + 1, 0.0);
    disk_read(kLocYno, 0, Y.data(), 8 * int64_t{N} * na);
    G.assign(int64_t{N} * na + 1, 0.0);
    for (int i = 0; i < na; ++i)
      for (int p = 0; p < N; ++p) {
        double s = 0.0;
        for (int mu = 0; mu < N; ++mu) s += Cmix[int64_t{p} * N + mu] * Y[int64_t{i} * N + mu];
        G[p + int64_t{i} * N] = s;
      }
  }
  // The check by central differences over every occupied-virtual pair.
  double worst = 0.0;
  if (na > 0 && na < N) {
    std::vector<double> R;
    for (int i = 0; i < na; ++i)
      for (int a = na; a < N; ++a) {
        double e[2] = {0.0, 0.0};
        for (int pass = 0; pass < 2; ++pass) {
          const double s = pass == 0 ? 1.0 : -1.0;
          if (master) {
            R = Cmix;
            for (int mu = 0; mu < N; ++mu) {
              const double ci = Cmix[int64_t{i} * N + mu], ca = Cmix[int64_t{a} * N + mu];
              R[int64_t{i} * N + mu] = kCos * ci + s * kSin * ca;
              R[int64_t{a} * N + mu] = kCos * ca - s * kSin * ci;
            }
            disk_write(kLocCa0, 0, R.data(), 8 * NN);
          }
          set_orbitals(m, N, na);
          e[pass] = energy(m, false);
        }
        if (master) {
          const double d = (e[0] - e[1]) / (2.0 * kTheta);
          const double diff = 4.0 * G[a + int64_t{i} * N] - d;
          std::printf("Y(%2d,%2d)=%15.12lf (%15.12lf)\n", a, i, d, diff);
          worst = std::max(worst, std::fabs(diff));
        }
      }
    if (master) disk_write(kLocCa0, 0, Cmix.data(), 8 * NN);
    set_orbitals(m, N, na);
  }
  if (master) {
    for (const char* r : {kLocKro, kLocDoo, kLocFoo, kLocDnn, kLocFnn, kLocWnn, kLocSnn, kLocYvv, kLocYno, kLocCnv,
                          kLocCaa, kLocCa0})
      disk_free(r);
    *m.ec = e0;
  }
  mpi_message(&worst, 1, kMsgDouble, 0, 'b');
  return worst;
}

}  // namespace qv
