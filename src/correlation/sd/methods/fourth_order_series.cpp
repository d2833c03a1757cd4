// Fourth-order series on non-canonical occupied orbitals. With H0 the
// orbital energies and the SCF Fock blocks Fvv diagonal and Fvo zero, the
// one-particle part of the perturbation is X = Foo - diag(eo), which only
// couples doubles with doubles: the doubles product gains
// -(X_ki T_abkj + X_kj T_abik) and every other term, the denominators included, is
// that of MP4SDTQ. With canonical orbitals X vanishes and the series is
// MP4SDTQ.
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
  rsd_XabkjYki(G, X, kXoo, s.No, s.Nv, 1, -2.0, 1.0);
  rsd_Xbaji(G, s.No, s.Nv, 0);
}

// kXoo = Foo - diag(eo) on the master.
void occupied_departure(const char* Foo, const char* eo, int No) {
  rsd_alloc(kXoo, No, No, 0, 0, 1);
  if (!master) return;
  std::vector<double> x(static_cast<size_t>(No) * No), e(static_cast<size_t>(No));
  disk_read(Foo, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
  disk_read(eo, 0, e.data(), 8 * static_cast<int64_t>(No));
  for (int i = 0; i < No; ++i) x[static_cast<size_t>(i) * No + i] -= e[static_cast<size_t>(i)];
  disk_write(kXoo, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
}

}  // namespace

double r_E_PT4SDTQ(const char* eo, const char* ev, const char* Foo, const char*, const char* Roooo,
                   const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                   const char* do_, const char* dv, const char*, const char*, const char*, const char*, const char*,
                   const char*, const char*, const char*, const char* Tvo, const char* Tvvoo, const char* Zvvoo,
                   const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Tnnoo,
                   const char*, const char* Gnnoo, const char*, const char* ints, const char* cmo,
                   const double* eref, double* E, int N, int Nc, int No, int Nv, int aoladder) {
  const long long nvvoo = static_cast<long long>(No) * No * Nv * Nv;
  if (master) {
    std::printf("\n\n pt4SDTQ:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9d, Nvvvooo=%17lld\n", No, Nv, No * Nv,
                static_cast<int>(nvvoo), nvvoo * No * Nv);
    std::fflush(stdout);
  }
  const Series s{Roooo, Rvvoo, Rvovo, Rvvvv, Tnnoo, Gnnoo, ints, cmo, N, Nc, No, Nv, aoladder};
  occupied_departure(Foo, eo, No);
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
  const char* T = Tvvoo;
  double e2 = 0.0, e3 = 0.0, e41 = 0.0, e42 = 0.0, I = 0.0, nrm = 0.0, e43 = 0.0;
  rsd_evvoo(T, Rvvoo, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(T, Rvvoo, &e2, 0, 0, 1, No, Nv);
  zero(G, No, Nv);
  doubles_product(s, G, T);
  rsd_dot_vvoo(T, G, &e3, 0, 0, 1, No, Nv);
  // Singles: the Fock block Fvo is zero, only the two-electron part.
  rsd_add_vo(kGvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
  rsd_XbijkYbajk(Rvooo, T, kGvo, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rvvvo, T, kGvo, No, Nv);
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
  rsd_E32(Rvvvo, Rvooo, T, eo, ev, nullptr, nullptr, nullptr, do_, dv, &e43, No, Nv);
  // The second-order doubles stay in Zvvoo for a caller's use.
  const double one[1] = {1.0};
  rsd_add_vvoo(Zvvoo, kT22, one, 0, 0, 1, 0.0, No, Nv, 0);
  double e4 = 0.0;
  if (master) {
    const double e44 = I - e2 * nrm;
    e4 = e41 + e42 + e44 + e43;
    *E = *eref + e2 + e3 + e4;
    std::printf(" E(2)  = %15.10lf\n E(3)  = %15.10lf\n E(4)1 = %15.10lf\n E(4)2 = %15.10lf\n", e2, e3, e41, e42);
    std::printf(" E(4)4 = %15.10lf\n E(4)3 = %15.10lf\n E(4)  = %15.10lf\n E(c)  = %15.10lf\n E     = %15.10lf\n",
                e44, e43, e4, e2 + e3 + e4, *E);
    std::fflush(stdout);
  }
  for (const char* x : {kT22, G, kGvo, Qvvoo, Qoooo, Qvv, Qoo, static_cast<const char*>(kXoo)}) disk_free(x);
  return e2 + e3 + e4;
}

}  // namespace qv
