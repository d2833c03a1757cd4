// CCSDSD(I) over spin orbitals: per pass g = the CISD(I) blocks on x plus
// the amplitude terms HI1T12(T1, x2), HI1T21(tau, x1), HI2T12(T1, x2),
// HI2T21(tau, x1), HI2T22(T2, x2) and -1/3 HI2T22(T1^T1, T1 x1), tau = T2 -
// T1^T1; E = <x|g>/<x|x>, r = g - E x (weights 1, 1/2); DIIS over the last
// five (x, r), then x += r / D. The explicit twin forms y = e^T x through
// its 3h2p and 4h3p blocks and applies H to it (E = <y|g>/<y|y>). The
// unrestricted driver keeps the factorised terms over the spin blocks
// (eight DIIS pairs, 64 passes). The closed-shell driver keeps three
// amplitude terms only (HI1T12, HI1T21, HI2T12 of its reduced form), so its
// states are not those of the other two, and follows its hole by the
// subspace iteration of state_subspace rather than DIIS: the root whose
// vector holds the most of the hole, no state when another holds nearly
// as much. The factorised spin-orbital and the unrestricted drivers take
// a state by DIIS and, where those steps stall at the pass limit or lead
// again to a state found, by state_subspace from the same start with the
// states found held in its space (state_settled): SiO's ninth hole, among
// its 2h1p satellites, wandered at g 1e-2 for 128 passes; F2O's ninth fell
// onto its second pair, and its twelfth crept at 2.5e-6.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (two electrons:
// the exact cation; four electrons: the explicit twin's states are the
// factorised ones; the closed shell with T = 0 and the CISD(I) roots),
// tests/decks/correlation/s_bench_water_ccsdsdi*.in, s_bench_sio_ccsdsdi.in and
// u_bench_nh2_ccsdsdi.in (the states where DIIS stalls against a full
// diagonalisation), bench_lowest_roots.py
// (the closed shell's state k the k-th lowest, and the inner-valence
// holes' states against a full diagonalisation).
#include "correlation/in_core/ccsdsdi_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/in_core/diis_ring.hpp"
#include "correlation/in_core/state_diis.hpp"
#include "correlation/in_core/state_subspace.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "correlation/ionised/hole_dressed_terms.hpp"
#include "correlation/ionised/ionised_blocks.hpp"
#include "correlation/ionised/ionised_products.hpp"
#include "correlation/ionised/ionised_quadruples.hpp"
#include "correlation/ionised/ionised_triples.hpp"
#include "correlation/ionised/ionised_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// A state's energy errs to first order in its residual (a quotient of the
// non-symmetric Jacobian on one side): 1e-6 left the eighth decimal off by
// up to two units, 1e-7 at times one.
constexpr double kConverged = 1e-8;
// A state of the check lower than the one asked by more than this was missed.
constexpr double kMissed = 1e-6;
constexpr int kPasses = 128;
constexpr int kDiis = 5;
// The pairs a state's ring widens to when it restarts (state_diis).
constexpr int kWide = 16;
// The closed-shell state from a hole: a root that holds more than half of
// the hole's weight is its state; below that it must hold kStandsOut times
// as much as any other root. The inner-valence holes (the weight in the
// root followed, in brackets the next largest in the space): LiF's
// fifth 0.96 (0.02), N2H2's sixth 0.33 (0.18), CH3F's seventh
// 0.37 (0.23), formaldehyde's sixth 0.43 (0.23), H2O2's seventh 0.33 (0.11);
// H2O2's sixth 0.22 against 0.20, the full diagonalisation's 0.21, 0.22,
// 0.17 and 0.15 over four roots: no state.
constexpr double kHoleHeld = 0.5, kStandsOut = 1.3;

// The diagonal of a hole state's corrections over one hole and the 2h1p
// block: -eo_i, and ev_a - eo_i - eo_j (Foo, Fvv the square Fock blocks).
std::vector<double> hole_diagonal(const double* Foo, const double* Fvv, int No, int Nv) {
  const int64_t o = No, v = Nv;
  std::vector<double> diagonal(o + v * o * o);
  for (int i = 0; i < No; ++i) diagonal[i] = -Foo[i * (o + 1)];
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a)
        diagonal[o + a + v * (i + o * j)] = Fvv[a * (v + 1)] - Foo[i * (o + 1)] - Foo[j * (o + 1)];
  return diagonal;
}

}  // namespace

namespace {

// The spin-orbital drivers: the factorised terms on the copy of x, or
// (explicit) the dressed vector y through its 3h2p and 4h3p blocks with H
// applied to it.
void spin_ccsdsdi(bool explicit_n7, const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv,
                  int NE) {
  const char* driver = explicit_n7 ? "s_ECCSDSDI_n7" : "s_ECCSDSDI";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, N2 = v * oo, D = o + N2;
  const int64_t N3 = explicit_n7 ? vv * oo * o : 0, N4 = explicit_n7 ? vv * v * oo * oo : 0;
  std::printf("\n CCSDSD(I):\n");
  std::printf(" N1=%2lld, N2=%4lld\n", static_cast<long long>(Ns), static_cast<long long>(Nd));
  if (explicit_n7)
    std::printf(" M1=%2lld, M2=%4lld, M3=%6lld, M4=%8lld\n", static_cast<long long>(o), static_cast<long long>(N2),
                static_cast<long long>(vv * oo * o), static_cast<long long>(vv * v * oo * oo));
  else
    std::printf(" M1=%2lld, M2=%4lld\n", static_cast<long long>(o), static_cast<long long>(N2));
  std::fflush(stdout);
  // The nine inputs, T1, T2; x, g, tau (then P), z2, the copy of x (the
  // dressed y1, y2 for the explicit form), y3, y4.
  const int64_t size[18] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Nd, D, D, Nd, N2, D, N3, N4};
  double* p[18];
  double* wb = arena_carve(p, 18, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  disk_read(Tvo, 0, p[9], 8 * Ns);
  disk_read(Tvvoo, 0, p[10], 8 * Nd);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *T1 = p[9], *T2 = p[10];
  double *x = p[11], *g = p[12], *tau = p[13], *z2 = p[14], *xb = p[15], *y3 = p[16], *y4 = p[17];
  const int64_t gs[3] = {packed_size(o), oo, o};
  double* q[3];
  double* wg = arena_carve(q, 3, [&](int k) { return gs[k]; });
  sci_HI11(q[0], Foo, No);
  state_guess(q[0], q[1], q[2], No, NE - 1, true);
  const int64_t ds[4] = {kWide * D, kWide * D, packed_size(kWide), kWide};
  double* d[4];
  double* wd = arena_carve(d, 4, [&](int k) { return ds[k]; });
  double *Xs = d[0], *Rs = d[1], *B = d[2], *w = d[3];
  auto product = [&](const double* a, const double* b) { return dot(a, b, o) + 0.5 * dot(a + o, b + o, N2); };
  // g from the copy xb of x: the CISD(I) blocks and the amplitude terms.
  auto factorised = [&] {
    copy(tau, T2, Nd);
    sci_S2T11(tau, T1, T1, -1.0, No, Nv);
    double *g1 = g, *g2 = g + o;
    const double *x1 = xb, *x2 = xb + o;
    clear(g, D, 0.0);
    sci_HI1T1(g1, x1, Foo, No);
    sci_HI1T2(g1, x2, Fvo, Rvooo, No, Nv);
    sci_HI2T1(g2, x1, Fvo, Rvooo, No, Nv);
    sci_HI2T2(g2, x2, Foo, Fvv, Roooo, Rvovo, No, Nv);
    sci_HI1T12(g1, T1, x2, Rvvoo, No, Nv, 1.0);
    sci_HI1T21(g1, tau, x1, Rvvoo, No, Nv, 1.0);
    sci_HI2T12(g2, T1, x2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    sci_HI2T21(g2, tau, x1, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    sci_HI2T22(g2, T2, x2, Rvvoo, No, Nv, 1.0);
    double* P = tau;
    clear(P, Nd, 0.0);
    sci_S2T11(P, T1, T1, 1.0, No, Nv);
    clear(z2, N2, 0.0);
    sci_T1TI1(z2, T1, x1, No, Nv, 1.0);
    sci_HI2T22(g2, P, z2, Rvvoo, No, Nv, -1.0 / 3.0);
  };
  // y = e^T x through level 4 in xb (y1, y2), y3, y4; then g = H y.
  bool quiet = false;  // the check's states print nothing
  auto explicit_terms = [&](int s) {
    const double *x1 = x, *x2 = x + o;
    double *y1 = xb, *y2 = xb + o;
    copy(y1, x1, o);
    copy(y2, x2, N2);
    sci_T1TI1(y2, T1, x1, No, Nv, 1.0);
    clear(y3, N3, 0.0);
    sci_T1TI2(y3, T1, x2, No, Nv, 1.0);
    sci_TI1T2(y3, x1, T2, No, Nv, 1.0);
    clear(y4, N4, 0.0);
    sci_T2TI2(y4, T2, y2, No, Nv, 1.0);
    double* P = tau;
    clear(P, Nd, 0.0);
    sci_S2T11(P, T1, T1, 1.0, No, Nv);
    clear(z2, N2, 0.0);
    sci_T1TI1(z2, T1, x1, No, Nv, 1.0);
    sci_T2TI2(y4, P, z2, No, Nv, -1.0 / 3.0);
    const double n1 = dot(y1, y1, o), n2 = 0.5 * dot(y2, y2, N2), n3 = dot(y3, y3, N3) / 12.0,
                 n4 = dot(y4, y4, N4) / 144.0;
    if (!quiet) {
      std::printf("n=%2d: X1=%8.6lf,X2=%8.6lf,X3=%8.6lf,X4=%8.6lf\n", s, std::sqrt(n1), std::sqrt(n2),
                  std::sqrt(n3), std::sqrt(n4));
      std::printf("x=%10.8lf\n", std::sqrt(n1 + n2 + n3 + n4));
    }
    double *g1 = g, *g2 = g + o;
    clear(g, D, 0.0);
    sci_HI1T1(g1, y1, Foo, No);
    sci_HI1T2(g1, y2, Fvo, Rvooo, No, Nv);
    sci_HI1T3(g1, y3, Rvvoo, No, Nv);
    sci_HI2T1(g2, y1, Fvo, Rvooo, No, Nv);
    sci_HI2T2(g2, y2, Foo, Fvv, Roooo, Rvovo, No, Nv);
    sci_HI2T3(g2, y3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_HI2T4(g2, y4, Rvvoo, No, Nv);
  };
  int state = 0;
  auto sigma = [&](const double* from, double*) -> const double* {
    if (explicit_n7) {
      explicit_terms(state);
    } else {
      copy(xb, from, D);
      factorised();
    }
    return xb;
  };
  auto correct = [&](double* y, const double* r) {
    sci_TI1(y, r, Foo, No, 0.0);
    sci_TI2(y + o, r + o, Foo, Fvv, No, Nv, 0.0);
  };
  StateDiis it{driver, D, kPasses, kConverged, "w:\n", explicit_n7, product, sigma, correct};
  const std::vector<double> diagonal = hole_diagonal(Foo, Fvv, No, Nv);
  // The explicit form's sigma works on x alone, not on a vector of the subspace.
  if (!explicit_n7) it.diagonal = diagonal.data();
  auto now = [&](double E) {
    return FoundState{E, std::sqrt(dot(x, x, o)), std::sqrt(0.5 * dot(x + o, x + o, N2)),
                      std::vector<double>(x, x + D)};
  };
  auto print = [&](int s, const FoundState& f) {
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", s, f.E, f.t1, f.t2);
    std::fflush(stdout);
  };
  const DiisRing ring{Xs, Rs, B, w, D, kDiis, 0, 0, kWide};
  std::vector<FoundState> found;
  for (int s = 1; s < NE; ++s) {
    std::printf(" State %2d:\n", s);
    state = s;
    found.push_back(now(state_settled(it, ring, x, g, q[1] + o * (s - 1), o, nullptr, found)));
    print(s, found.back());
  }
  StateDiis check = it;
  check.quiet = true;
  const std::vector<FoundState> none;
  auto follow = [&](int j, const std::vector<FoundState>* off) {
    quiet = true;
    state = j + 1;
    const double E = state_settled(check, ring, x, g, q[1] + o * j, o, off, off != nullptr ? *off : none);
    quiet = false;
    return E;
  };
  if (NE > 1 && lower_states(driver, q[2], No, NE - 1, kMissed, "Holes", product, follow, x, now, found))
    for (int s = 1; s < NE; ++s) print(s, found[s - 1]);
  arena_free(wd);
  arena_free(wg);
  arena_free(wb);
}

}  // namespace

void s_ECCSDSDI(const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv, int NE) {
  spin_ccsdsdi(false, in, Tvo, Tvvoo, No, Nv, NE);
}

void s_ECCSDSDI_n7(const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv, int NE) {
  spin_ccsdsdi(true, in, Tvo, Tvvoo, No, Nv, NE);
}

void u_ECCSDSDI(const char* const in[27], const char* const T[5], double*, int Noa, int Nob, int Nva, int Nvb, int NE,
                int) {
  const char* driver = "u_ECCSDSDI";
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  std::printf("\n CCSDSD(I):\n");
  std::fflush(stdout);
  // x1a, x1b, x2aaa, x2bbb, x2aab, x2bba; weights 1, 1, 1/2, 1/2, 1, 1.
  const int64_t n[6] = {oa, ob, va * oa * oa, vb * ob * ob, va * oa * ob, vb * ob * oa};
  int64_t at[6] = {0};
  for (int k = 1; k < 6; ++k) at[k] = at[k - 1] + n[k - 1];
  const int64_t D = at[5] + n[5];
  const int64_t daa = va * va * oa * oa, dbb = vb * vb * ob * ob, dab = va * vb * oa * ob;
  // The 24 inputs through Rvvvoba, the five amplitudes; x, g, the copy of
  // x, tau (then P) in three blocks, z2 in four.
  const int64_t size[35] = {oa * oa, ob * ob, va * oa, vb * ob, va * va, vb * vb,
                            oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob,
                            va * oa * oa * oa, vb * ob * ob * ob, va * ob * oa * ob, vb * oa * ob * oa,
                            daa, dbb, dab,
                            va * oa * va * oa, vb * ob * vb * ob, va * ob * va * ob, vb * oa * vb * oa,
                            va * va * va * oa, vb * vb * vb * ob, va * vb * va * ob, vb * va * vb * oa,
                            va * oa, vb * ob, daa, dbb, dab, D, D, D, daa + dbb + dab, n[2] + n[3] + n[4] + n[5], 1};
  double* p[35];
  double* wb = arena_carve(p, 35, [&](int k) { return size[k]; });
  for (int k = 0; k < 24; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  for (int k = 0; k < 5; ++k) disk_read(T[k], 0, p[24 + k], 8 * size[24 + k]);
  double *const *b = p, *T1a = p[24], *T1b = p[25], *T2aa = p[26], *T2bb = p[27], *T2ab = p[28];
  double *x = p[29], *g = p[30], *xb = p[31], *tau = p[32], *z2 = p[33];
  double *taa = tau, *tbb = tau + daa, *tab = tbb + dbb;
  double *zaa = z2, *zbb = z2 + n[2], *zab = zbb + n[3], *zba = zab + n[4];
  const int N = Noa + Nob;
  const int64_t gs[3] = {packed_size(N), int64_t{N} * N, N};
  double* q[3];
  double* wg = arena_carve(q, 3, [&](int k) { return gs[k]; });
  uci_HI11(q[0], b[0], b[1], Noa, Nob);
  state_guess(q[0], q[1], q[2], N, NE - 1, true);
  constexpr int K = 8;
  const int64_t ds[4] = {kWide * D, kWide * D, packed_size(kWide), kWide};
  double* d[4];
  double* wd = arena_carve(d, 4, [&](int k) { return ds[k]; });
  double *Xs = d[0], *Rs = d[1], *B = d[2], *w = d[3];
  auto product = [&](const double* u, const double* y) {
    return dot(u, y, n[0] + n[1]) + 0.5 * dot(u + at[2], y + at[2], n[2] + n[3]) + dot(u + at[4], y + at[4], n[4] + n[5]);
  };
  auto sigma = [&](const double* x, double* g) -> const double* {
    copy(xb, x, D);
    const double *x1a = xb, *x1b = xb + at[1], *x2aa = xb + at[2], *x2bb = xb + at[3], *x2ab = xb + at[4],
                 *x2ba = xb + at[5];
    double *g1a = g, *g1b = g + at[1], *g2aa = g + at[2], *g2bb = g + at[3], *g2ab = g + at[4], *g2ba = g + at[5];
    copy(taa, T2aa, daa);
    copy(tbb, T2bb, dbb);
    copy(tab, T2ab, dab);
    uci_S2T11(taa, tbb, tab, T1a, T1b, T1a, -1.0, T1b, Noa, Nob, Nva, Nvb);
    clear(g, D, 0.0);
    uci_HI1T1(g1a, g1b, x1a, x1b, b[0], b[1], Noa, Nob);
    uci_HI1T2(g1a, g1b, x2aa, x2bb, x2ab, x2ba, b[2], b[3], b[9], b[10], b[11], b[12], Noa, Nob, Nva, Nvb);
    uci_HI2T1(g2aa, g2bb, g2ab, g2ba, x1a, x1b, b[2], b[3], b[9], b[10], b[11], b[12], Noa, Nob, Nva, Nvb);
    uci_HI2T2(g2aa, g2bb, g2ab, g2ba, x2aa, x2bb, x2ab, x2ba, b[0], b[1], b[4], b[5], b[6], b[7], b[8], b[16], b[17],
              b[18], b[19], b[15], Noa, Nob, Nva, Nvb);
    uci_HI1T12(g1a, g1b, T1a, T1b, x2aa, x2bb, 1.0, x2ab, x2ba, b[13], b[14], b[15], Noa, Nob, Nva, Nvb);
    uci_HI1T21(g1a, g1b, taa, tbb, tab, x1a, 1.0, x1b, b[13], b[14], b[15], Noa, Nob, Nva, Nvb);
    uci_HI2T12(g2aa, g2bb, g2ab, g2ba, T1a, T1b, 1.0, x2aa, x2bb, x2ab, x2ba, b[2], b[3], b[9], b[10], b[11], b[12],
               b[20], b[21], b[22], b[23], Noa, Nob, Nva, Nvb);
    uci_HI2T21(g2aa, g2bb, g2ab, g2ba, taa, tbb, 1.0, tab, x1a, x1b, b[2], b[3], b[9], b[10], b[11], b[12], b[20],
               b[21], b[22], b[23], Noa, Nob, Nva, Nvb);
    uci_HI2T22(g2aa, g2bb, g2ab, g2ba, T2aa, T2bb, 1.0, T2ab, x2aa, x2bb, x2ab, x2ba, b[13], b[14], b[15], Noa, Nob,
               Nva, Nvb);
    clear(tau, daa + dbb + dab, 0.0);
    uci_S2T11(taa, tbb, tab, T1a, T1b, T1a, 1.0, T1b, Noa, Nob, Nva, Nvb);
    clear(z2, n[2] + n[3] + n[4] + n[5], 0.0);
    uci_T1TI1(zaa, zbb, zab, zba, T1a, T1b, 1.0, x1a, x1b, Noa, Nob, Nva, Nvb);
    uci_HI2T22(g2aa, g2bb, g2ab, g2ba, taa, tbb, -1.0 / 3.0, tab, zaa, zbb, zab, zba, b[13], b[14], b[15], Noa, Nob,
               Nva, Nvb);
    return xb;
  };
  auto correct = [&](double* x, const double* g) {
    uci_TI1(x, x + at[1], g, g + at[1], b[0], b[1], 0.0, Noa, Nob);
    uci_TI2(x + at[2], x + at[3], x + at[4], x + at[5], g + at[2], g + at[3], 0.0, g + at[4], g + at[5], b[0], b[1],
            b[4], b[5], Noa, Nob, Nva, Nvb);
  };
  // Its pass limit and ring (64, eight pairs) and weights label are its own:
  // they set the iterations it prints.
  StateDiis it{driver, D, 64, kConverged, "w:", false, product, sigma, correct};
  // The diagonal of the corrections: -eo_i, and ev_a - eo_i - eo_j, by spin blocks.
  std::vector<double> diagonal(D);
  const double *Fa = b[0], *Fb = b[1], *Fva = b[4], *Fvb = b[5];
  for (int i = 0; i < Noa; ++i) diagonal[i] = -Fa[i * (oa + 1)];
  for (int i = 0; i < Nob; ++i) diagonal[at[1] + i] = -Fb[i * (ob + 1)];
  auto block = [&](int64_t from, const double* Fi, const double* Fj, const double* Fv, int64_t ni, int64_t nj,
                   int64_t nv) {
    for (int64_t j = 0; j < nj; ++j)
      for (int64_t i = 0; i < ni; ++i)
        for (int64_t a = 0; a < nv; ++a)
          diagonal[from + a + nv * (i + ni * j)] = Fv[a * (nv + 1)] - Fi[i * (ni + 1)] - Fj[j * (nj + 1)];
  };
  block(at[2], Fa, Fa, Fva, oa, oa, va);
  block(at[3], Fb, Fb, Fvb, ob, ob, vb);
  block(at[4], Fa, Fb, Fva, oa, ob, va);
  block(at[5], Fb, Fa, Fvb, ob, oa, vb);
  it.diagonal = diagonal.data();
  auto now = [&](double E) {
    const double t2 = 0.5 * dot(x + at[2], x + at[2], n[2] + n[3]) + dot(x + at[4], x + at[4], n[4] + n[5]);
    return FoundState{E, std::sqrt(dot(x, x, n[0] + n[1])), std::sqrt(t2), std::vector<double>(x, x + D)};
  };
  auto print = [&](int s, const FoundState& f) {
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", s, f.E, f.t1, f.t2);
    std::fflush(stdout);
  };
  const DiisRing ring{Xs, Rs, B, w, D, K, 0, 0, kWide};
  std::vector<FoundState> found;
  for (int s = 1; s < NE; ++s) {
    std::printf(" State %2d:\n", s);
    found.push_back(now(state_settled(it, ring, x, g, q[1] + int64_t{N} * (s - 1), N, nullptr, found)));
    print(s, found.back());
  }
  StateDiis check = it;
  check.quiet = true;
  const std::vector<FoundState> none;
  auto follow = [&](int j, const std::vector<FoundState>* off) {
    return state_settled(check, ring, x, g, q[1] + int64_t{N} * j, N, off, off != nullptr ? *off : none);
  };
  if (NE > 1 && lower_states(driver, q[2], N, NE - 1, kMissed, "Holes", product, follow, x, now, found))
    for (int s = 1; s < NE; ++s) print(s, found[s - 1]);
  arena_free(wd);
  arena_free(wg);
  arena_free(wb);
}

void r_ECCSDSDI(const char* const in[9], double thr, const char* Tvo, const char* Tvvoo, double* E, int No, int Nv,
                int NE, int IE) {
  const char* driver = "r_ECCSDSDI";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, N2 = v * oo, D = o + N2;
  std::printf("\n CCSDSDI:\n");
  std::fflush(stdout);
  // The nine inputs, T1, T2; x, g, tau.
  const int64_t size[14] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Nd, D, D, Nd};
  double* p[14];
  double* wb = arena_carve(p, 14, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  disk_read(Tvo, 0, p[9], 8 * Ns);
  disk_read(Tvvoo, 0, p[10], 8 * Nd);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *T1 = p[9], *T2 = p[10];
  double *x = p[11], *g = p[12], *tau = p[13];
  // The CCSD energy of the amplitudes (the doubles in coefficient form),
  // for the state line.
  double E0 = 0.0, e2 = 0.0;
  rci_S1(Fvo, T1, &E0, No, Nv);
  rci_S2(Rvvoo, T2, &e2, No, Nv);
  E0 += e2;
  copy(tau, T2, Nd);
  rci_S2T11(tau, T1, T1, -1.0, No, Nv);
  // The hole vectors stay for the check of the state's place.
  std::vector<double> holes, ehole;
  {
    const int64_t gs[3] = {packed_size(o), oo, o};
    double* q[3];
    double* wg = arena_carve(q, 3, [&](int k) { return gs[k]; });
    rci_HI11(q[0], Foo, No);
    state_guess(q[0], q[1], q[2], No, NE - 1, true);
    std::printf(" State %2d:\n", IE);
    std::fflush(stdout);
    holes.assign(q[1], q[1] + oo);
    ehole.assign(q[2], q[2] + o);
    arena_free(wg);
  }
  auto start = [&](int j, const std::vector<FoundState>* off = nullptr) {
    copy(x, holes.data() + o * j, o);
    clear(x + o, N2, 0.0);
    return off == nullptr || start_off(x, o, *off);
  };
  start(IE - 1);
  const std::vector<double> diagonal = hole_diagonal(Foo, Fvv, No, Nv);
  auto product = [&](const double* a, const double* b) {
    double s1 = 0.0, s2 = 0.0;
    rci_SI1(a, b, &s1, No);
    rci_SI2(a + o, b + o, &s2, No, Nv);
    return s1 + s2;
  };
  bool quiet = false;  // the check's states print none of the building blocks
  auto sigma = [&](const double* x, double* g) -> const double* {
    double *g1 = g, *g2 = g + o;
    const double *x1 = x, *x2 = x + o;
    clear(g, D, 0.0);
    rci_HI1T1(g1, x1, Foo, No);
    rci_HI1T2(g1, x2, Fvo, Rvooo, No, Nv);
    rci_HI2T1(g2, x1, Fvo, Rvooo, No, Nv);
    rci_HI2T2(g2, x2, Foo, Fvv, Roooo, Rvovo, Rvvoo, No, Nv);
    rci_HI1T12(g1, T1, x2, Rvvoo, No, Nv, 1.0);
    rci_HI1T21(g1, tau, x1, Rvvoo, No, Nv, 1.0);
    rci_HI2T12(g2, T1, x2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv, !quiet);
    return x;
  };
  // Its own threshold and pass limit (128): the result block's energy is
  // converged to thr.
  const StateDiis it{driver, D, 128, thr, nullptr, false, product, sigma, {}};
  double weight[2] = {0.0, 0.0};
  // The energy goes on to the result block: at the limit there is none.
  double e = state_subspace(it, x, g, diagonal.data(), weight);
  auto report = [&] {
    *E = e;
    double t1 = 0.0, t2 = 0.0;
    rci_SI1(x, x, &t1, No);
    rci_SI2(x + o, x + o, &t2, No, Nv);
    std::printf(" St. %2d: E=%11.8lf,E-E0=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", IE, e, e - E0, std::sqrt(t1),
                std::sqrt(t2));
    std::fflush(stdout);
  };
  // The root followed holds the largest part of its start; when another
  // holds nearly as much, the hole's weight is shared and no one root is
  // its state.
  auto shared = [&](int hole) {
    if (weight[0] > kHoleHeld || weight[0] >= kStandsOut * weight[1]) return;
    std::printf(" %s: the weight of hole %d is shared among several roots (%.2f in the one at E=%11.8lf, %.2f in "
                "another)\n",
                driver, hole, weight[0], e, weight[1]);
    ic_not_converged(driver);
  };
  shared(IE);
  report();
  // The state of hole IE need not be the IE-th ionised state: when the
  // IE-th lowest of the states the next holes lead to starts from another
  // hole (not a degenerate partner), the state is solved again from that one.
  // Mixed holes may lead to one state (H2O2's second and third) and hide the
  // next: a hole that leads to a state found is followed again from its part
  // orthogonal to those found.
  {
    StateDiis check = it;
    check.quiet = true;
    const auto quietly = [&] {
      quiet = true;
      double w[2];
      const double Ej = state_subspace(check, x, g, diagonal.data(), w);
      quiet = false;
      return Ej;
    };
    const auto follow = [&](int j) {
      start(j);
      return quietly();
    };
    const auto follow_off = [&](int j, const std::vector<FoundState>& off) {
      if (!start(j, &off)) return std::nan("");
      return quietly();
    };
    const KthState kth = kth_state(ehole.data(), No, IE, e, x, D, kMissed, product, follow, follow_off);
    if (kth.root != IE - 1) {
      if (kth.off.empty())
        std::printf(" Holes 1 to %d: the ionised state %d in energy order starts from hole %d\n", kth.wide, IE,
                    kth.root + 1);
      else
        std::printf(
            " Holes 1 to %d: the ionised state %d in energy order starts from hole %d, orthogonal to %d "
            "states found\n",
            kth.wide, IE, kth.root + 1, static_cast<int>(kth.off.size()));
      std::printf(" State %2d:\n", IE);
      std::fflush(stdout);
      start(kth.root, kth.off.empty() ? nullptr : &kth.off);
      e = state_subspace(it, x, g, diagonal.data(), weight);
      shared(kth.root + 1);
      report();
    }
  }
  arena_free(wb);
}

}  // namespace qv
