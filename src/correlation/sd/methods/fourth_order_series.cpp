// Fourth-order series on non-canonical orbitals. With H0 the orbital
// energies and the Fock block Fvo zero, the one-particle part of the
// perturbation is Xoo = Foo - diag(eo), Xvv = Fvv - diag(ev), which only
// couples doubles with doubles: the doubles product gains
// Xvv_ac T_cbij + Xvv_bc T_acij - Xoo_ki T_abkj - Xoo_kj T_abik, and every
// other term, the denominators included, is that of MP4SDTQ. With
// canonical orbitals X vanishes and the series is MP4SDTQ. The Fock blocks
// enter E(3) and E(4)2 only, linearly in G: dE/dX = <T + 2 T22, dG/dX>.
//
// Tests: the deck script tests/decks/correlation/pt4_checks.py.
#include "correlation/sd/methods/fourth_order_series.hpp"

#include <cstdio>
#include <vector>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/fourth_order_quadruples.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "correlation/sd/triples/triples.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr char kXoo[] = "ci.PT4Xoo";  // Foo - diag(eo), master
constexpr char kXvv[] = "ci.PT4Xvv";  // Fvv - diag(ev), master
constexpr double kStep = 1.0e-4;      // of the Fock-block check
constexpr char kT22[] = "ci.PT4T22";  // second-order doubles
constexpr char kT23[] = "ci.PT4T23";  // third-order doubles of the singles and T22
constexpr char kX23[] = "ci.PT4X23";  // third-order doubles of the quadruples
constexpr char kY23[] = "ci.PT4Y23";  // the triples' derivative over T
constexpr char kU23[] = "ci.PT4U23";  // further quadruples terms
constexpr char kQ23[] = "ci.PT4Q23";  // the renormalisation's
constexpr char kQvvvo[] = "ci.Qvvvo";  // the triples' vvvo density, sliced

struct Series {
  const char *W, *K, *J, *V, *ints, *cmo;
  int N, Nc, No, Nv, aoladder;
};

void zero(const char* G, int No, int Nv) { rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0); }

// G += <D|V - E(1)|X> over doubles X: the two-electron fluctuation and the
// occupied Fock departure.
// Tnn, Gnn: the AO pair records of the ladder (kept for the vvvv density).
void doubles_product(const Series& s, const char* G, const char* X, const char* Tnn, const char* Gnn) {
  rsd_XijklYabkl(G, s.W, X, s.No, s.Nv);
  rsd_XacikYcbkj(G, s.K, X, s.No, s.Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G, s.J, X, s.No, s.Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G, s.J, X, s.No, s.Nv, -1, -2.0, 1.0, -1, -1);
  if (s.aoladder == 0)
    rsd_XabcdYcdij(G, s.V, X, s.No, s.Nv);
  else
    r_H22Tnn(s.ints, s.cmo, Tnn, Gnn, X, G, s.N, s.Nc, s.No, s.Nv);
  rsd_XcbijYca(G, X, kXvv, s.No, s.Nv, 1, 2.0, 1.0);
  rsd_XabkjYki(G, X, kXoo, s.No, s.Nv, 1, -2.0, 1.0);
  rsd_Xbaji(G, s.No, s.Nv, 0);
}

// X = F - diag(e), n x n, on the master.
void departure(const char* X, const char* F, const char* e, int n) {
  rsd_alloc(X, n, n, 0, 0, 1);
  if (!master) return;
  std::vector<double> x(static_cast<size_t>(n) * n), d(static_cast<size_t>(n));
  disk_read(F, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
  disk_read(e, 0, d.data(), 8 * static_cast<int64_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i) * n + i] -= d[static_cast<size_t>(i)];
  disk_write(X, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
}

// Writes x at elements a and b of a record (master).
void put2(const char* rec, int64_t a, int64_t b, double x) {
  if (!master) return;
  disk_write(rec, 8 * a, &x, 8);
  disk_write(rec, 8 * b, &x, 8);
}

struct Terms {
  const char *eo, *ev, *Foo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv, *do_, *dv, *Doo, *Dvv, *Poooo,
      *Pvooo, *Pvvoo, *Pvovo, *Pvvvo, *Pvvvv, *Tvo, *Tvvoo, *Zvvoo, *Qoooo, *Qvvoo, *Qoo, *Qvv, *Tnnoo, *Znnoo,
      *Gnnoo, *Ynnoo, *ints, *cmo;
  const double* eref;
  double* E;
  int N, Nc, No, Nv, aoladder;
  bool triples;
};

// Third-order doubles and the vvoo density (before Z = T + 2 T22): T23
// from the singles and the second-order doubles, the quadruples terms U23,
// Q23 and Q(T, T; T) (left in G), the triples' Y23 and X23 of the energy;
// Pvvoo = 2 S(T + T22 + T23 + Q23) + S(X23 + Y23 + U23 + G); the orbital
// energy diagonals of the whole Z, less (T + 2 T22) T, whose departures
// from eo and ev the Fock-block densities carry.
void two_particle_blocks(const Terms& t, const Series& s, double e2, double nrm) {
  const int No = t.No, Nv = t.Nv;
  const char *G = kGvvoo, *T = t.Tvvoo, *eo = t.eo, *ev = t.ev;
  zero(G, No, Nv);
  rsd_XabcjYci(G, t.Rvvvo, t.Tvo, No, Nv, 2.0);
  rsd_XakijYbk(G, t.Rvooo, t.Tvo, No, Nv, -2.0);
  doubles_product(s, G, kT22, t.Znnoo, t.Ynnoo);
  rsd_evvoo(kT23, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  sd_quadruples_doubles(kU23, kQ23, G, T, t.Rvvoo, eo, ev, t.Qoooo, t.Qvvoo, t.Qoo, t.Qvv, e2, nrm, No, Nv);
  const double one[1] = {1.0}, two[1] = {2.0};
  rsd_add_vvoo(t.Pvvoo, T, two, 0, 0, 1, 0.0, No, Nv, 1);
  for (const char* x : {kT22, kT23, kQ23}) rsd_add_vvoo(t.Pvvoo, x, two, 0, 0, 1, 1.0, No, Nv, 1);
  for (const char* x : {kX23, kY23, kU23, G})
    if (t.triples || x != kY23) rsd_add_vvoo(t.Pvvoo, x, one, 0, 0, 1, 1.0, No, Nv, 1);
  if (t.do_ == nullptr) return;
  // Z = T + 2 T22 + 2 T23 + X23 + Y23 + U23 + 2 Q23 + Nrm T.
  const char* Z = t.Zvvoo;
  rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  for (const char* x : {kT22, kT23}) rsd_add_vvoo(Z, x, two, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_add_vvoo(kQ23, T, &nrm, 0, 0, 1, 2.0, No, Nv, 0);
  for (const char* x : {kX23, kY23, kU23, kQ23})
    if (t.triples || x != kY23) rsd_add_vvoo(Z, x, one, 0, 0, 1, 1.0, No, Nv, 0);
  // Without the triples nothing has written do, dv yet.
  rsd_dvvoo(Z, T, t.do_, t.dv, No, Nv, 2.0, t.triples ? 1.0 : 0.0);
  rsd_dvo(t.Tvo, t.Tvo, t.do_, t.dv, No, Nv, 2.0, 1.0);
  rsd_dvvoo(kT22, kT22, t.do_, t.dv, No, Nv, 2.0, 1.0);
  rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(Z, kT22, two, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_dvvoo(Z, T, t.do_, t.dv, No, Nv, -2.0, 1.0);
}

// The other two-particle blocks from Z = T + 2 T22 and T, the singles'
// vvvo and vooo parts with the triples' ones added; with the AO ladder
// Z in the AO basis and Ynn = 2 Ynn + Gnn in place of Pvvvv.
void two_particle_pair_blocks(const Terms& t) {
  const int No = t.No, Nv = t.Nv;
  const char *Z = t.Zvvoo, *T = t.Tvvoo;
  rsd_XabklYabij(t.Poooo, Z, T, No, Nv, -2, 1.0, 0.0);
  rsd_XacikYcbkj(t.Pvovo, Z, T, No, Nv, -1, -2.0, 0.0, 1, 2);
  rsd_XacikYcbkj(t.Pvovo, Z, T, No, Nv, -1, -2.0, 1.0, -1, -2);
  rsd_XacikYcbkj(t.Pvvoo, Z, T, No, Nv, 1, 2.0, 1.0, 2, 2);
  rsd_XabijYci(t.Pvvvo, T, t.Tvo, No, Nv, 4.0, 0.0);
  rsd_XabijYbk(t.Pvooo, T, t.Tvo, No, Nv, -2, -4.0, 0.0);
  const double one[1] = {1.0};
  if (t.aoladder != 0) {
    rsd_CnaCnbXabij(Z, t.Znnoo, t.cmo, t.N, t.Nc, No, Nv);
    rsd_add_vvoo(t.Ynnoo, t.Gnnoo, one, 0, 0, 1, 2.0, No, t.N, 0);
  } else {
    rsd_XabijYcdij(t.Pvvvv, Z, T, No, Nv, 1.0, 0.0);
  }
  if (!t.triples) return;
  usd_add_vvoo(t.Pvvvo, kQvvvo, one, 0, 0, 1, 1.0, Nv, No, Nv, Nv);
  usd_add_vvoo(t.Pvooo, kQvooo, one, 0, 0, 1, 1.0, No, No, Nv, No);
}

double series(const Terms& t) {
  const int N = t.N, Nc = t.Nc, No = t.No, Nv = t.Nv;
  const long long nvvoo = static_cast<long long>(No) * No * Nv * Nv;
  if (master) {
    if (t.triples)
      std::printf("\n\n pt4SDTQ:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9d, Nvvvooo=%17lld\n", No, Nv, No * Nv,
                  static_cast<int>(nvvoo), nvvoo * No * Nv);
    else
      std::printf("\n\n pt4SDQ:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9d\n", No, Nv, No * Nv, static_cast<int>(nvvoo));
    std::fflush(stdout);
  }
  const Series s{t.Roooo, t.Rvvoo, t.Rvovo, t.Rvvvv, t.ints, t.cmo, N, Nc, No, Nv, t.aoladder};
  // The two-particle blocks (all or none) need the third-order doubles.
  const bool pdens = t.Pvvoo != nullptr;
  departure(kXoo, t.Foo, t.eo, No);
  departure(kXvv, t.Fvv, t.ev, Nv);
  const char *Qoo = t.Qoo, *Qvv = t.Qvv, *Qoooo = t.Qoooo, *Qvvoo = t.Qvvoo, *Rvvoo = t.Rvvoo;
  const char *eo = t.eo, *ev = t.ev, *Tvo = t.Tvo;
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  const char* G = kGvvoo;
  std::vector<const char*> made = {Qoo, Qvv, Qoooo};
  if (pdens && t.triples) {
    rsd_alloc(kQvooo, Nv, No, No, No, 1);
    rsd_alloc(kQvvvo, Nv, Nv, Nv, No, 1);
    made.insert(made.end(), {kQvooo, kQvvvo});
  }
  for (const char* x : {Qvvoo, kGvo, G, kT22}) {
    if (x == kGvo)
      rsd_alloc(x, Nv, No, 0, 0, 1);
    else
      rsd_alloc(x, Nv, Nv, No, No, 1);
    made.push_back(x);
  }
  if (pdens)
    for (const char* x : {kT23, kX23, kY23, kU23, kQ23}) {
      rsd_alloc(x, Nv, Nv, No, No, 1);
      made.push_back(x);
    }
  const char* T = t.Tvvoo;
  double e2 = 0.0, e3 = 0.0, e41 = 0.0, e42 = 0.0, I = 0.0, nrm = 0.0, e43 = 0.0;
  rsd_evvoo(T, Rvvoo, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(T, Rvvoo, &e2, 0, 0, 1, No, Nv);
  zero(G, No, Nv);
  doubles_product(s, G, T, t.Tnnoo, t.Gnnoo);
  rsd_dot_vvoo(T, G, &e3, 0, 0, 1, No, Nv);
  // Singles: the Fock block Fvo is zero, only the two-electron part.
  rsd_add_vo(kGvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  rsd_XbijkYbajk(t.Rvooo, T, kGvo, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(t.Rvvvo, T, kGvo, No, Nv);
  rsd_evo(Tvo, kGvo, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vo(Tvo, kGvo, &e41, 0, 0, 1, No, Nv);
  rsd_evvoo(kT22, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(kT22, G, &e42, 0, 0, 1, No, Nv);
  zero(G, No, Nv);
  // The quadruples see no one-particle term: the MP4 product Q(T, K; T).
  sd::cc_quadratic_terms(G, T, Rvvoo, T, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
  rsd_dot_vvoo(T, G, &I, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(T, T, &nrm, 0, 0, 1, No, Nv);
  if (pdens) rsd_evvoo(kX23, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  if (t.triples) {
    if (pdens) {
      rsd_E32(t.Rvvvo, t.Rvooo, T, eo, ev, kQvvvo, kQvooo, kY23, t.do_, t.dv, &e43, No, Nv);
      rsd_Xbaji(kY23, No, Nv, 0);
      rsd_evvoo(kY23, kY23, eo, ev, No, Nv, 0.0, -1.0, -1);
    } else {
      rsd_E32(t.Rvvvo, t.Rvooo, T, eo, ev, nullptr, nullptr, nullptr, t.do_, t.dv, &e43, No, Nv);
    }
  }
  if (pdens) two_particle_blocks(t, s, e2, nrm);
  // Z = T + 2 T22, whose contraction with T gives the Fock-block densities.
  const double w[2] = {1.0, 2.0};
  rsd_add_vvoo(t.Zvvoo, T, w, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(t.Zvvoo, kT22, w + 1, 0, 0, 1, 1.0, No, Nv, 0);
  if (pdens) two_particle_pair_blocks(t);
  if (t.Doo != nullptr) {
    rsd_XabikYabjk(t.Zvvoo, T, t.Doo, No, Nv, -2.0, 0.0);
    rsd_Xji(t.Doo, No);
  }
  if (t.Dvv != nullptr) {
    rsd_XacijYbcij(t.Zvvoo, T, t.Dvv, No, Nv, 2.0, 0.0);
    rsd_Xji(t.Dvv, Nv);
  }
  double e4 = 0.0;
  if (master) {
    const double e44 = I - e2 * nrm;
    e4 = e41 + e42 + e44 + e43;
    *t.E = *t.eref + e2 + e3 + e4;
    std::printf(" E(2)  = %15.10lf\n E(3)  = %15.10lf\n E(4)1 = %15.10lf\n E(4)2 = %15.10lf\n E(4)4 = %15.10lf\n",
                e2, e3, e41, e42, e44);
    if (t.triples) std::printf(" E(4)3 = %15.10lf\n", e43);
    std::printf(" E(4)  = %15.10lf\n E(c)  = %15.10lf\n E     = %15.10lf\n", e4, e2 + e3 + e4, *t.E);
    std::fflush(stdout);
  }
  for (auto x = made.rbegin(); x != made.rend(); ++x) disk_free(*x);
  disk_free(kXvv);
  disk_free(kXoo);
  return e2 + e3 + e4;
}

}  // namespace

double r_E_PT4SDTQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                   const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                   const char* do_, const char* dv, const char* Doo, const char* Dvv, const char* Poooo,
                   const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                   const char* Tvo, const char* Tvvoo, const char* Zvvoo, const char* Qoooo, const char* Qvvoo,
                   const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                   const char* Ynnoo, const char* ints, const char* cmo, const double* eref, double* E, int N, int Nc,
                   int No, int Nv, int aoladder) {
  return series({eo,   ev,    Foo,   Fvv,   Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, do_,   dv,    Doo,
                 Dvv,  Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv, Tvo,   Tvvoo, Zvvoo, Qoooo, Qvvoo, Qoo,
                 Qvv,  Tnnoo, Znnoo, Gnnoo, Ynnoo, ints,  cmo,   eref,  E,     N,     Nc,    No,    Nv,
                 aoladder, true});
}

double r_E_PT4SDQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                  const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                  const char* do_, const char* dv, const char* Doo, const char* Dvv, const char* Poooo,
                  const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                  const char* Tvo, const char* Tvvoo, const char* Zvvoo, const char* Qoooo, const char* Qvvoo,
                  const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                  const char* Ynnoo, const char* ints, const char* cmo, const double* eref, double* E, int N, int Nc,
                  int No, int Nv, int aoladder) {
  return series({eo,   ev,    Foo,   Fvv,   Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, do_,   dv,    Doo,
                 Dvv,  Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv, Tvo,   Tvvoo, Zvvoo, Qoooo, Qvvoo, Qoo,
                 Qvv,  Tnnoo, Znnoo, Gnnoo, Ynnoo, ints,  cmo,   eref,  E,     N,     Nc,    No,    Nv,
                 aoladder, false});
}

void test_D_PT4SDTQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                    const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                    const char* do_, const char* dv, const char* Doo, const char* Dvv, const char* Poooo,
                    const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                    const char* Tvo, const char* Tvvoo, const char* Zvvoo, const char* Qoooo, const char* Qvvoo,
                    const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                    const char* Ynnoo, const char* ints, const char* cmo, const double* eref, double*, int N, int Nc,
                    int No, int Nv, int aoladder) {
  if (No <= 0) return;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i) {
      const int64_t ij = i + static_cast<int64_t>(No) * j, ji = j + static_cast<int64_t>(No) * i;
      double f = 0.0, e[2] = {0.0, 0.0};
      if (master) disk_read(Foo, 8 * ij, &f, 8);
      for (int k = 0; k < 2; ++k) {
        put2(Foo, ij, ji, k == 0 ? f + kStep : f - kStep);
        r_E_PT4SDTQ(eo, ev, Foo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, do_, dv, Doo, Dvv, Poooo, Pvooo,
                    Pvvoo, Pvovo, Pvvvo, Pvvvv, Tvo, Tvvoo, Zvvoo, Qoooo, Qvvoo, Qoo, Qvv, Tnnoo, Znnoo, Gnnoo, Ynnoo,
                    ints, cmo, eref, e + k, N, Nc, No, Nv, aoladder);
      }
      put2(Foo, ij, ji, f);
      if (master) {
        const double x = (e[0] - e[1]) / (2.0 * kStep);
        std::printf("Doo(%2d,%2d)=%14.11lf\n", i, j, i == j ? x : 0.5 * x);
        std::fflush(stdout);
      }
    }
}

}  // namespace qv
