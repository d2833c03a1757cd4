// CIS+SD over the reference functions R_q = c0_q + X_q (the reference
// determinant, then the CIS roots): a vector holds for each q a scalar, a
// singles and a doubles block t_q, the state is sum_q R_q (t0 + t1 + t2)
// |0>, with the product parts P0 = t0 c0, P1 = t0 X + c0 t1,
// P2 = c0 t2 + X^t1, P3 = X^t2. Z = S t and Y = H t project the state
// and H on it onto every R_p times (1, singles, doubles), so that
// u.Z(v) = <u|v> and u.Y(v) = <u|H|v> in the weighted product (doubles
// 1/4). The subspace keeps every trial vector (neither orthogonalised nor
// normalised in S) and solves H c = E S c by canonical orthogonalisation;
// corrections r / D with r = Y - E Z are kept above 1e-5.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the generalised
// roots of the same product space built on the determinants; the three
// forms agree), tests/decks/correlation/s_bench_water_cissd*.in.
#include "correlation/in_core/cissd_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/canonical_eigen.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/records.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kKeep = 1e-5;   // the weighted norm a correction must exceed
constexpr int kSlotsPerState = 32;

enum class Form { kFactorised, kExplicit, kOne };

struct Products {
  const double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv;
  int No, Nv;
  int64_t Ns, Nd, Nt;
  int nb;              // blocks of a vector
  const double* c0;    // their reference coefficients
  const double* X;     // and CIS singles, block q at X + Ns q
  double *P1, *P2, *P3, *H1, *H2, *H3, *zero2, *drop1;

  int64_t length() const { return nb * (1 + Ns + Nd); }
  double* singles(double* t, int q) const { return t + nb + Ns * q; }
  double* doubles(double* t, int q) const { return t + nb + nb * Ns + Nd * q; }
  double product(const double* u, const double* v) const {
    const int64_t d = nb * (1 + Ns);
    return dot(u, v, d) + 0.25 * dot(u + d, v + d, nb * Nd);
  }

  // H on the singles and doubles P1, P2 of a product (scalar P0): HP0 is
  // returned, HP1 and HP2 land in H1, H2 (cleared first).
  double apply_sd(double p0) const {
    copy(H1, Fvo, Ns);
    scale(H1, Ns, p0);
    sci_H1T1(H1, P1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(H1, P2, Fvo, Rvooo, Rvvvo, No, Nv);
    copy(H2, Rvvoo, Nd);
    scale(H2, Nd, p0);
    sci_H2T1(H2, P1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2_lanes(H2, P2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    return dot(Fvo, P1, Ns) + 0.25 * dot(Rvvoo, P2, Nd);
  }

  // The scalar and singles projections of (p0, P1, P2) onto block p of V.
  void project_s(double* V, int p, double p0, const double* Q1, const double* Q2) const {
    const double* Xp = X + Ns * p;
    V[p] += c0[p] * p0 + dot(Xp, Q1, Ns);
    double* v1 = singles(V, p);
    add(v1, Q1, Ns, c0[p]);
    sci_S11T2(v1, Xp, Q2, 1.0, No, Nv);
  }

  // Z = S t and Y = H t.
  void apply(Form form, double* t, double* Z, double* Y) const {
    const int64_t L = length();
    clear(Z, L, 0.0);
    clear(Y, L, 0.0);
    if (form == Form::kExplicit) {
      double p0 = 0.0;
      clear(P1, Ns, 0.0);
      clear(P2, Nd, 0.0);
      clear(P3, Nt, 0.0);
      for (int q = 0; q < nb; ++q) {
        const double* Xq = X + Ns * q;
        p0 += t[q] * c0[q];
        add(P1, Xq, Ns, t[q]);
        add(P1, singles(t, q), Ns, c0[q]);
        add(P2, doubles(t, q), Nd, c0[q]);
        sci_S2T11(P2, Xq, singles(t, q), 1.0, No, Nv);
        sci_T12(P3, Xq, doubles(t, q), 1.0, No, Nv);
      }
      const double h0 = apply_sd(p0);
      sci_H1T3(H1, P3, Rvvoo, No, Nv);
      sci_H2T3(H2, P3, Fvo, Rvooo, Rvvvo, No, Nv);
      clear(H3, Nt, 0.0);
      sci_H3T1(H3, P1, Rvvoo, No, Nv);
      sci_H3T2(H3, P2, Fvo, Rvooo, Rvvvo, No, Nv);
      sci_H3T3(H3, P3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
      constexpr double w3 = 1.0 / 36.0;
      const double tt = p0 * p0 + dot(P1, P1, Ns) + 0.25 * dot(P2, P2, Nd) + w3 * dot(P3, P3, Nt);
      const double tg = p0 * h0 + dot(P1, H1, Ns) + 0.25 * dot(P2, H2, Nd) + w3 * dot(P3, H3, Nt);
      std::printf(" TT=%12.8lf TG=%12.8lf\n", tt, tg);
      std::fflush(stdout);
      for (int p = 0; p < nb; ++p) {
        const double* Xp = X + Ns * p;
        project_s(Z, p, p0, P1, P2);
        project_s(Y, p, h0, H1, H2);
        double* z2 = doubles(Z, p);
        double* y2 = doubles(Y, p);
        add(z2, P2, Nd, c0[p]);
        sci_S21T3(z2, Xp, P3, 1.0, No, Nv);
        add(y2, H2, Nd, c0[p]);
        sci_S21T3(y2, Xp, H3, 1.0, No, Nv);
      }
      return;
    }
    for (int q = 0; q < nb; ++q) {
      const double* Xq = X + Ns * q;
      const double* t2 = doubles(t, q);
      const double p0 = t[q] * c0[q];
      copy(P1, Xq, Ns);
      scale(P1, Ns, t[q]);
      add(P1, singles(t, q), Ns, c0[q]);
      copy(P2, t2, Nd);
      scale(P2, Nd, c0[q]);
      sci_S2T11(P2, Xq, singles(t, q), 1.0, No, Nv);
      const double h0 = apply_sd(p0);
      // H on the triples Xq^t2 without forming them.
      sci_H1T12_lanes(H1, Xq, t2, Rvvoo, 1.0, No, Nv);
      sci_H2T12_lanes(H2, Xq, t2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
      for (int p = 0; p < nb; ++p) {
        const double* Xp = X + Ns * p;
        project_s(Z, p, p0, P1, P2);
        project_s(Y, p, h0, H1, H2);
        double* z2 = doubles(Z, p);
        double* y2 = doubles(Y, p);
        add(z2, P2, Nd, c0[p]);
        sci_S12T12(nullptr, z2, Xp, zero2, Xq, t2, No, Nv);
        add(y2, H2, Nd, c0[p]);
        sci_H12T1(drop1, y2, Xp, zero2, P1, Rvvoo, 1.0, No, Nv);
        sci_H12T2(drop1, y2, Xp, zero2, P2, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
        sci_H12T12(drop1, y2, Xp, zero2, Xq, t2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
      }
    }
  }

  // The correction r / D of every block into d (the scalars 0).
  void precondition(double* r, double* d) const {
    clear(d, length(), 0.0);
    for (int q = 0; q < nb; ++q) {
      sci_T1(singles(d, q), singles(r, q), Foo, Fvv, 0.0, No, Nv);
      sci_T2(doubles(d, q), doubles(r, q), Foo, Fvv, 0.0, No, Nv);
    }
  }
};

void read_slot(const char* rec, int slot, double* x, int64_t L) { disk_read(rec, 8 * L * slot, x, 8 * L); }
void write_slot(const char* rec, int slot, const double* x, int64_t L) { disk_write(rec, 8 * L * slot, x, 8 * L); }

void cissd(Form form, const char* const in[9], int No, int Nv, int NE) {
  const char* driver = form == Form::kExplicit ? "s_ECISSD_n8" : form == Form::kOne ? "s_ECISSD1" : "s_ECISSD";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, Nt = Nd * Ns;
  const int nb = form == Form::kOne ? 1 : NE;
  const int most = form == Form::kOne ? kSlotsPerState : kSlotsPerState * NE;
  const int64_t L = nb * (1 + Ns + Nd);
  if (form == Form::kExplicit && Nt >= (int64_t{1} << 31))
    stop_together(" %s: (No Nv)^3 = %lld triples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(Nt), No, Nv);
  std::printf(" CIS+SD : N1=%lld N2=%lld N3=%lld\n", static_cast<long long>(Ns), static_cast<long long>(Nd),
              static_cast<long long>(Nt));
  std::fflush(stdout);
  const int64_t n3 = form == Form::kExplicit ? Nt : 0, mm = int64_t{most} * most;
  // The nine inputs; the CIS matrix, vectors, roots; c0 and X of the
  // reference functions; t, Z, Y; P1, P2, P3, H1, H2, H3, a zero doubles
  // and a dropped singles vector; S, H, their copies, C, scratch, roots,
  // overlap roots, g.
  const int64_t size[31] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, packed_size(Ns), Ns * Ns,
                            Ns, NE, NE * Ns, L, L, L, Ns, Nd, n3, Ns, Nd, n3, Nd, Ns, packed_size(most),
                            packed_size(most), 2 * packed_size(most), 2 * mm, 2 * int64_t{most}, NE};
  double* p[31];
  double* wb = arena_carve(p, 31, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  Products w{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], No, Nv, Ns, Nd, Nt, nb, nullptr, nullptr,
             p[17], p[18], p[19], p[20], p[21], p[22], p[23], p[24]};
  double *cis = p[9], *V = p[10], *omega = p[11], *c0 = p[12], *X = p[13], *t = p[14], *Z = p[15], *Y = p[16];
  double *S = p[25], *H = p[26], *Sc = p[27], *Hc = p[27] + packed_size(most), *C = p[28], *M = p[28] + mm;
  double *e = p[29], *s = p[29] + most, *g = p[30];
  clear(w.zero2, Nd, 0.0);
  sci_H11(cis, w.Foo, w.Fvv, w.Rvovo, No, Nv);
  jacdiag(cis, V, omega, static_cast<int>(Ns), 0);
  if (form != Form::kExplicit) {
    std::printf("E1:\n");
    prmat(omega, 1, static_cast<int>(Ns), 0);
    std::printf("C11:\n");
    prmat(V, static_cast<int>(Ns), static_cast<int>(Ns), 0);
    std::fflush(stdout);
  }
  // R_0 the reference, R_q the CIS root q - 1.
  clear(X, NE * Ns, 0.0);
  for (int q = 0; q < NE; ++q) {
    c0[q] = q == 0 ? 1.0 : 0.0;
    if (q > 0) copy(X + Ns * q, V + Ns * (q - 1), Ns);
  }
  disk_alloc(ic::kTX, 8 * most * L);
  disk_alloc(ic::kTY, 8 * most * L);
  disk_alloc(ic::kTZ, 8 * most * L);
  // Columns first .. M - 1 of S and H, from the new trial vectors.
  auto grow = [&](int first, int m) {
    for (int b = first; b < m; ++b) {
      read_slot(ic::kTX, b, t, L);
      w.apply(form, t, Z, Y);
      write_slot(ic::kTZ, b, Z, L);
      write_slot(ic::kTY, b, Y, L);
      for (int a = 0; a <= b; ++a) {
        read_slot(ic::kTX, a, t, L);
        S[packed_size(b) + a] = w.product(t, Z);
        H[packed_size(b) + a] = w.product(t, Y);
      }
    }
  };
  auto solve = [&](int m) {
    copy(Sc, S, packed_size(m));
    copy(Hc, H, packed_size(m));
    ic_canonical_eigen(driver, Sc, Hc, C, e, s, M, m);
  };
  // The correction of root k (column k of C, energy e[k]) into slot `slot`
  // of the trial vectors when its weighted norm exceeds kKeep; g = |r|.
  auto correct = [&](int m, int k, int slot, double* gk) {
    clear(Z, L, 0.0);
    clear(Y, L, 0.0);
    for (int b = 0; b < m; ++b) {
      const double x = C[b + int64_t{m} * k];
      read_slot(ic::kTZ, b, t, L);
      add(Z, t, L, x);
      read_slot(ic::kTY, b, t, L);
      add(Y, t, L, x);
    }
    add(Y, Z, L, -ic_finite(driver, e[k]));
    *gk = std::sqrt(dot(Y, Y, L));
    w.precondition(Y, Z);
    const double nu = std::sqrt(w.product(Z, Z));
    if (!(nu > kKeep)) return false;
    scale(Z, L, 1.0 / nu);
    write_slot(ic::kTX, slot, Z, L);
    return true;
  };

  if (form != Form::kOne) {
    w.c0 = c0;
    w.X = X;
    for (int k = 0; k < NE; ++k) {
      clear(t, L, 0.0);
      t[k] = 1.0;
      write_slot(ic::kTX, k, t, L);
    }
    int m = NE, first = 0;
    for (;;) {
      grow(first, m);
      solve(m);
      std::printf(" S:\n");
      prmat(S, m, 0, 0);
      std::printf(" H:\n");
      prmat(H, m, 0, 0);
      std::printf(" E:\n");
      prmat(e, 1, NE, 0);
      std::printf(" C:\n");
      prmat(C, m, NE, 0);
      int kept = 0;
      for (int k = 0; k < NE; ++k)
        if (correct(m, k, m + kept, &g[k])) ++kept;
      std::printf(" g:\n");
      prmat(g, 1, NE, 0);
      std::fflush(stdout);
      if (kept == 0) break;
      first = m;
      m += kept;
      if (m + NE > most) ic_not_converged(driver);
    }
  } else {
    for (int k = 0; k < NE; ++k) {
      w.c0 = c0 + k;
      w.X = X + Ns * k;
      clear(t, L, 0.0);
      t[0] = 1.0;
      write_slot(ic::kTX, 0, t, L);
      int m = 1, first = 0;
      for (;;) {
        grow(first, m);
        solve(m);
        // The root that grew from R_k first.
        ordev(C, e, m, m, 0);
        std::printf(" S:\n");
        prmat(S, m, 0, 0);
        std::printf(" H:\n");
        prmat(H, m, 0, 0);
        std::printf(" E:\n");
        prmat(e, 1, m, 0);
        std::printf(" C:\n");
        prmat(C, m, m, 0);
        const bool kept = correct(m, 0, m, &g[0]);
        std::printf(" g=%12.10lf\n", g[0]);
        std::fflush(stdout);
        if (!kept) break;
        if (++m == most) ic_not_converged(driver);
        first = m - 1;
      }
      std::printf(" state %2d: E=%12.10lf\n", k, e[0]);
      std::fflush(stdout);
    }
  }
  disk_free(ic::kTZ);
  disk_free(ic::kTY);
  disk_free(ic::kTX);
  arena_free(wb);
}

}  // namespace

void s_ECISSD(const char* const in[9], double*, int No, int Nv, int NE, int) {
  cissd(Form::kFactorised, in, No, Nv, NE);
}
void s_ECISSD_n8(const char* const in[9], double*, int No, int Nv, int NE, int) {
  cissd(Form::kExplicit, in, No, Nv, NE);
}
void s_ECISSD1(const char* const in[9], double*, int No, int Nv, int NE, int) { cissd(Form::kOne, in, No, Nv, NE); }

}  // namespace qv
