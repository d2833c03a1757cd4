// Fourth-order series on non-canonical orbitals. With H0 the orbital
// energies and the Fock block Fvo zero, the one-particle part of the
// perturbation is Xoo = Foo - diag(eo), Xvv = Fvv - diag(ev), which only
// couples doubles with doubles: the doubles product gains
// Xvv_ac T_cbij + Xvv_bc T_acij - Xoo_ki T_abkj - Xoo_kj T_abik, and every
// other term, the denominators included, is that of MP4SDTQ. With
// canonical orbitals X vanishes and the series is MP4SDTQ. The Fock blocks
// enter E(3) and E(4)2 only, linearly in G: dE/dX = <T + 2 T22, dG/dX>.
//
// Tests: the deck script tests/decks/pt4_checks.py.
#include "correlation/sd/methods/fourth_order_series.hpp"

#include <cstdio>
#include <vector>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "correlation/sd/triples/triples.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr char kXoo[] = "ci.PT4Xoo";  // Foo - diag(eo), master
constexpr char kXvv[] = "ci.PT4Xvv";  // Fvv - diag(ev), master
constexpr double kStep = 1.0e-4;      // of the Fock-block check
constexpr char kT22[] = "ci.PT4T22";  // second-order doubles

struct Series {
  const char *W, *K, *J, *V, *Tnn, *Gnn, *ints, *cmo;
  int N, Nc, No, Nv, aoladder;
};

void zero(const char* G, int No, int Nv) { rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0); }

// G += <D|V - E(1)|X> over doubles X: the two-electron fluctuation and the
// occupied Fock departure.
void doubles_product(const Series& s, const char* G, const char* X) {
  rsd_XijklYabkl(G, s.W, X, s.No, s.Nv);
  rsd_XacikYcbkj(G, s.K, X, s.No, s.Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G, s.J, X, s.No, s.Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G, s.J, X, s.No, s.Nv, -1, -2.0, 1.0, -1, -1);
  if (s.aoladder == 0)
    rsd_XabcdYcdij(G, s.V, X, s.No, s.Nv);
  else
    r_H22Tnn(s.ints, s.cmo, s.Tnn, s.Gnn, X, G, s.N, s.Nc, s.No, s.Nv);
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
  const char *eo, *ev, *Foo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv, *do_, *dv, *Doo, *Dvv, *Tvo,
      *Tvvoo, *Zvvoo, *Qoooo, *Qvvoo, *Qoo, *Qvv, *Tnnoo, *Gnnoo, *ints, *cmo;
  const double* eref;
  double* E;
  int N, Nc, No, Nv, aoladder;
  bool triples;
};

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
  const Series s{t.Roooo, t.Rvvoo, t.Rvovo, t.Rvvvv, t.Tnnoo, t.Gnnoo, t.ints, t.cmo, N, Nc, No, Nv, t.aoladder};
  departure(kXoo, t.Foo, t.eo, No);
  departure(kXvv, t.Fvv, t.ev, Nv);
  const char *Qoo = t.Qoo, *Qvv = t.Qvv, *Qoooo = t.Qoooo, *Qvvoo = t.Qvvoo, *Rvvoo = t.Rvvoo;
  const char *eo = t.eo, *ev = t.ev, *Tvo = t.Tvo;
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  const char* G = kGvvoo;
  for (const char* x : {Qvvoo, kGvo, G, kT22}) {
    if (x == kGvo)
      rsd_alloc(x, Nv, No, 0, 0, 1);
    else
      rsd_alloc(x, Nv, Nv, No, No, 1);
  }
  const char* T = t.Tvvoo;
  double e2 = 0.0, e3 = 0.0, e41 = 0.0, e42 = 0.0, I = 0.0, nrm = 0.0, e43 = 0.0;
  rsd_evvoo(T, Rvvoo, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(T, Rvvoo, &e2, 0, 0, 1, No, Nv);
  zero(G, No, Nv);
  doubles_product(s, G, T);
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
  if (t.triples) rsd_E32(t.Rvvvo, t.Rvooo, T, eo, ev, nullptr, nullptr, nullptr, t.do_, t.dv, &e43, No, Nv);
  // Z = T + 2 T22, whose contraction with T gives the Fock-block densities.
  const double w[2] = {1.0, 2.0};
  rsd_add_vvoo(t.Zvvoo, T, w, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(t.Zvvoo, kT22, w + 1, 0, 0, 1, 1.0, No, Nv, 0);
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
  for (const char* x :
       {kT22, G, kGvo, Qvvoo, Qoooo, Qvv, Qoo, static_cast<const char*>(kXvv), static_cast<const char*>(kXoo)})
    disk_free(x);
  return e2 + e3 + e4;
}

}  // namespace

double r_E_PT4SDTQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                   const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                   const char* do_, const char* dv, const char* Doo, const char* Dvv, const char*, const char*,
                   const char*, const char*, const char*, const char*, const char* Tvo, const char* Tvvoo,
                   const char* Zvvoo, const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv,
                   const char* Tnnoo, const char*, const char* Gnnoo, const char*, const char* ints, const char* cmo,
                   const double* eref, double* E, int N, int Nc, int No, int Nv, int aoladder) {
  return series({eo,    ev,    Foo,   Fvv,   Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, do_,  dv,   Doo,
                 Dvv,   Tvo,   Tvvoo, Zvvoo, Qoooo, Qvvoo, Qoo,   Qvv,   Tnnoo, Gnnoo, ints, cmo,  eref,
                 E,     N,     Nc,    No,    Nv,    aoladder, true});
}

double r_E_PT4SDQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                  const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                  const char* Doo, const char* Dvv, const char* Tvo, const char* Tvvoo, const char* Zvvoo,
                  const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Tnnoo,
                  const char* Gnnoo, const char* ints, const char* cmo, const double* eref, double* E, int N, int Nc,
                  int No, int Nv, int aoladder) {
  return series({eo,      ev,    Foo,   Fvv,   Roooo, Rvooo,   Rvvoo, Rvovo, Rvvvo, Rvvvv,   nullptr, nullptr, Doo,
                 Dvv,     Tvo,   Tvvoo, Zvvoo, Qoooo, Qvvoo,   Qoo,   Qvv,   Tnnoo, Gnnoo,   ints,    cmo,     eref,
                 E,       N,     Nc,    No,    Nv,    aoladder, false});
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
