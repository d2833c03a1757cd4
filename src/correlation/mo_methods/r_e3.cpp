// Restricted MP3, MP4(DQ) and MP4(SDQ). With A the Fock operator of the
// full blocks and Solve(Y) the Z of A(Z) + Y = 0:
//   T = Solve(R), E(2) = <R|T>; W = V(T), E(3) = <W|T>;
//   t1 = Solve1(U(T)), E(4)1 = <U(T)|t1>; T2 = Solve(W), E(4)2 = <W|T2>;
//   E(4)4 = <Q(T, T; R)|T>, E(4)r = -E(2) <T|T>  (Q the doubles product
// term, its unlinked part cancelled by E(4)r). The densities collect the
// derivatives of each term by the blocks through the responses
// T3 = Solve(L(t1) + V(T2)), S = Solve(Q(T, T; R)), Sv = Solve(Q(R, T; T)
// + Q(T, R; T)) and the normalisation Y.
// Tests: tests/correlation/mo_methods/perturbation_test.cpp (densities
// against finite differences of the energy; canonical closed forms),
// tests/decks/correlation/r_bench_*_mp*.in (peer energies).
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// The blocks (each followed by its density) and the work arrays.
enum Slot {
  kFoo, kDoo, kFvo, kDvo, kFvv, kDvv, kRoooo, kPoooo, kRvooo, kPvooo, kRvvoo, kPvvoo, kRvovo, kPvovo, kRvvvo,
  kPvvvo, kRvvvv, kPvvvv, kT, kW, kT2, kWq, kS, kT3, kSv, kY, kWt, kX, ku, kt1, kHoo, kXoo, kHvv, kXvv, kSlots
};

struct Mp {
  int No, Nv;
  bool singles;
  int64_t n1, L, size[kSlots];
  double* p[kSlots];
  double* w;

  // The zeroth order: the Fock blocks, or Hoo and Hvv of their own (h0).
  bool h0 = false;

  Mp(const char* const in[9], int no, int nv, bool s, bool zeroth = false)
      : No(no), Nv(nv), singles(s), h0(zeroth) {
    const int64_t o = No, v = Nv;
    n1 = o * v;
    L = n1 * n1;
    const int64_t b[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v};
    for (int k = 0; k < 9; ++k) {
      const bool used = in[k] != nullptr;
      size[2 * k] = size[2 * k + 1] = used ? b[k] : 0;
    }
    for (int k = kT; k <= kX; ++k) size[k] = L;
    size[ku] = size[kt1] = n1;
    size[kHoo] = size[kXoo] = h0 ? o * o : 0;
    size[kHvv] = size[kXvv] = h0 ? v * v : 0;
    w = arena_carve(p, kSlots, [&](int k) { return size[k]; });
    for (int k = 0; k < 9; ++k)
      if (in[k] != nullptr) disk_read(in[k], 0, p[2 * k], 8 * b[k]);
    for (int k = 0; k < 9; ++k) clear(p[2 * k + 1], size[2 * k + 1], 0.0);
    clear(p[kXoo], size[kXoo], 0.0);
    clear(p[kXvv], size[kXvv], 0.0);
    Zoo = p[kDoo];
    Zvv = p[kDvv];
  }
  const double* Hoo() const { return h0 ? p[kHoo] : p[kFoo]; }
  const double* Hvv() const { return h0 ? p[kHvv] : p[kFvv]; }
  double* operator[](Slot s) const { return p[s]; }
  double s2(const double* x, const double* y) const {
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  }
  double s1(const double* x, const double* y) const {
    double s = 0.0;
    rci_S1(x, y, &s, No, Nv);
    return s;
  }
  void solve(double* z, const double* y) const {
    clear(z, L, 0.0);
    rci_T2it(z, y, Hoo(), Hvv(), No, Nv);
  }
  // x = K(y): the two-electron part and, with a zeroth order of its own,
  // the difference of the Fock operator from it.
  void K(double* x, const double* y) const {
    V(x, y);
    if (!h0) return;
    rci_F2T2(x, y, p[kFoo], p[kFvv], 1.0, No, Nv);
    rci_F2T2(x, y, Hoo(), Hvv(), -1.0, No, Nv);
  }
  // x = V(y), the two-electron part alone.
  void V(double* x, const double* y) const {
    clear(x, L, 0.0);
    rci_H2T2(x, y, nullptr, nullptr, p[kRoooo], p[kRvovo], p[kRvvoo], p[kRvvvv], No, Nv);
  }
  // x += Q(a, b; c)
  void Q(double* x, const double* a, const double* b, const double* c) const { rci_H2T22(x, a, b, c, 1.0, No, Nv); }
  void D20(const double* x, double f) const { rci_D20(x, p[kPvvoo], f, No, Nv); }
  // Where the one-particle terms go: those of the zeroth order (its
  // resolvent and its part in K) to Zoo, Zvv; those of the Fock part of K
  // to Foo_d, Fvv_d (null: a block whose Fock part K does not hold).
  double *Zoo = nullptr, *Zvv = nullptr, *Foo_d = nullptr, *Fvv_d = nullptr, *Zoo_k = nullptr;
  void D22oo(const double* x, const double* y) const {
    rci_D22(x, y, Zoo, Zvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  }
  // The Fock part of K in the densities, and minus the zeroth order's.
  void D22K(const double* x, const double* y) const {
    rci_D22(x, y, Foo_d, Fvv_d, p[kPoooo], p[kPvovo], p[kPvvoo], p[kPvvvv], No, Nv);
    rci_d22(x, y, Zoo_k, Zvv, -1.0, No, Nv);
  }
  void D22P_only(const double* x, const double* y) const {
    rci_D22(x, y, nullptr, nullptr, p[kPoooo], p[kPvovo], p[kPvvoo], p[kPvvvv], No, Nv);
  }
  void D22Kor(const double* x, const double* y) const {
    if (h0)
      D22K(x, y);
    else
      D22P_only(x, y);
  }
  void write(const char* const out[9]) const {
    for (int k = 0; k < 9; ++k)
      if (out[k] != nullptr) disk_write(out[k], 0, p[2 * k + 1], 8 * size[2 * k + 1]);
  }
};

void line(const char* label, double e) {
  std::printf(" %s=%14.10lf\n", label, e);
}

// The fourth-order energies and densities; singles with the vo blocks.
double fourth_order(const Mp& m, const char* title) {
  const int No = m.No, Nv = m.Nv;
  const int64_t L = m.L;
  double *T = m[kT], *W = m[kW], *T2 = m[kT2], *Wq = m[kWq], *S = m[kS], *T3 = m[kT3], *Sv = m[kSv], *Y = m[kY],
         *Wt = m[kWt], *X = m[kX], *u = m[ku], *t1 = m[kt1], *R = m[kRvvoo];
  if (title != nullptr) std::printf("\n %s:\n", title);
  m.solve(T, R);
  const double e2 = m.s2(R, T);
  line("E(2) ", e2);
  m.K(W, T);
  const double e3 = m.s2(W, T);
  line("E(3) ", e3);
  double e41 = 0.0;
  if (m.singles) {
    clear(u, m.n1, 0.0);
    rci_H1T2(u, T, m[kFvo], m[kRvooo], m[kRvvvo], No, Nv);
    clear(t1, m.n1, 0.0);
    rci_T1it(t1, u, m.Hoo(), m.Hvv(), No, Nv);
    e41 = m.s1(u, t1);
    line("E(4)1", e41);
  }
  m.solve(T2, W);
  const double e42 = m.s2(W, T2);
  line("E(4)2", e42);
  clear(Wq, L, 0.0);
  m.Q(Wq, T, T, R);
  const double e44 = m.s2(Wq, T);
  line("E(4)4", e44);
  m.solve(S, Wq);
  const double n = m.s2(T, T), e4r = -e2 * n;
  line("E(4)r", e4r);
  const double e4 = e44 + e41 + e42 + e4r;
  line("E(4) ", e4);
  const double ec = e3 + e2 + e4;
  line("E(c) ", ec);
  std::fflush(stdout);
  // The responses.
  m.K(X, T2);
  if (m.singles) rci_H2T1(X, t1, m[kFvo], m[kRvooo], m[kRvvvo], No, Nv);
  m.solve(T3, X);
  clear(X, L, 0.0);
  m.Q(X, R, T, T);
  m.Q(X, T, R, T);
  m.solve(Sv, X);
  m.solve(Y, T);
  scale(Y, L, -e2);
  add(Y, T, L, -n);
  // The densities in their terms.
  m.D20(T, 2.0);
  m.D22oo(T, T);
  m.D20(T2, 2.0);
  m.D22oo(T, T2);
  m.D22oo(T2, T);
  m.D22Kor(T, T);
  m.D20(T3, 2.0);
  m.D22oo(T, T3);
  m.D22oo(T3, T);
  m.D22oo(T2, T2);
  if (m.singles) rci_D11(t1, t1, m.Zoo, m.Zvv, nullptr, nullptr, No, Nv);
  m.D22Kor(T, T2);
  m.D22Kor(T2, T);
  if (m.singles)
    for (int twice = 0; twice < 2; ++twice) rci_D12(t1, T, m[kDvo], m[kPvooo], m[kPvvvo], No, Nv);
  clear(Wt, L, 0.0);
  m.Q(Wt, T, T, T);
  m.D20(S, 1.0);
  m.D20(Sv, 1.0);
  m.D20(Wt, 1.0);
  m.D22oo(T, S);
  m.D22oo(T, Sv);
  m.D20(Y, 2.0);
  scale(Y, L, 2.0);
  add(Y, T, L, n);
  m.D22oo(T, Y);
  return ec;
}

}  // namespace

void r_E3(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
          const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo, const char* Pvovo,
          const char* Pvvvv, double* E, int No, int Nv) {
  const char* in[9] = {Foo, nullptr, Fvv, Roooo, nullptr, Rvvoo, Rvovo, nullptr, Rvvvv};
  const Mp m(in, No, Nv, false);
  double *T = m[kT], *W = m[kW], *T2 = m[kT2], *R = m[kRvvoo];
  std::printf("\n MP3:\n");
  m.solve(T, R);
  const double e2 = m.s2(R, T);
  line("E(2) ", e2);
  m.V(W, T);
  const double e3 = m.s2(W, T);
  line("E(3) ", e3);
  std::fflush(stdout);
  *E = e2 + e3;
  m.solve(T2, W);
  m.D20(T, 2.0);
  m.D20(T2, 2.0);
  rci_D22(T, T, m[kDoo], m[kDvv], m[kPoooo], m[kPvovo], m[kPvvoo], m[kPvvvv], No, Nv);
  m.D22oo(T, T2);
  m.D22oo(T2, T);
  const char* out[9] = {Doo, nullptr, Dvv, Poooo, nullptr, Pvvoo, Pvovo, nullptr, Pvvvv};
  m.write(out);
  arena_free(m.w);
}

void r_E4DQ(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
            const char* Rvvvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
            const char* Pvovo, const char* Pvvvv, double* E, int No, int Nv) {
  const char* in[9] = {Foo, nullptr, Fvv, Roooo, nullptr, Rvvoo, Rvovo, nullptr, Rvvvv};
  const Mp m(in, No, Nv, false);
  *E = fourth_order(m, "MP4DQ");
  const char* out[9] = {Doo, nullptr, Dvv, Poooo, nullptr, Pvvoo, Pvovo, nullptr, Pvvvv};
  m.write(out);
  arena_free(m.w);
}

void r_E4SDQ(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Doo,
             const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvo, const char* Pvvvv, double* E, int No, int Nv) {
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  const Mp m(in, No, Nv, true);
  *E = fourth_order(m, "MP4SDQ");
  const char* out[9] = {Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv};
  m.write(out);
  arena_free(m.w);
}

void r_Ept4SDQ(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Hoo,
               const char* Hvv, const char* Doo, const char* Dvo, const char* Dvv, const char* Poooo,
               const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
               const char* Xoo, const char* Xvv, double* E, int No, int Nv) {
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Mp m(in, No, Nv, true, true);
  disk_read(Hoo, 0, m[kHoo], 8 * m.size[kHoo]);
  disk_read(Hvv, 0, m[kHvv], 8 * m.size[kHvv]);
  m.Zoo = m[kXoo];
  m.Zvv = m[kXvv];
  m.Zoo_k = m[kXoo];
  m.Foo_d = m[kDoo];
  m.Fvv_d = m[kDvv];
  std::printf("\n PT4SDQ:\n");
  const char* labels[4] = {"Foo:", "Hoo:", "Fvv:", "Hvv:"};
  const double* mats[4] = {m[kFoo], m[kHoo], m[kFvv], m[kHvv]};
  for (int k = 0; k < 4; ++k) {
    std::printf("%s\n", labels[k]);
    prmat(mats[k], k < 2 ? No : Nv, k < 2 ? No : Nv, 0);
  }
  *E = fourth_order(m, nullptr);
  const char* out[9] = {Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv};
  m.write(out);
  disk_write(Xoo, 0, m[kXoo], 8 * m.size[kXoo]);
  disk_write(Xvv, 0, m[kXvv], 8 * m.size[kXvv]);
  arena_free(m.w);
}

void r_Ept4SDQ_v(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                 const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* ev,
                 const char* Doo, const char* Dvo, const char* Dvv, const char* Xvv, const char* Poooo,
                 const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                 double* E, int No, int Nv) {
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  Mp m(in, No, Nv, true, true);
  // The occupied zeroth order is Foo itself: its part of K vanishes and its
  // derivative goes to Doo.
  copy(m[kHoo], m[kFoo], m.size[kHoo]);
  double* e = m[kXvv];  // read here, then cleared for the density
  disk_read(ev, 0, e, 8 * int64_t{Nv});
  clear(m[kHvv], m.size[kHvv], 0.0);
  for (int a = 0; a < Nv; ++a) m[kHvv][a * (Nv + 1)] = e[a];
  std::printf("\n PT4SDQ:\n");
  std::printf("ev:\n");
  prmat(e, 1, Nv, 0);
  std::printf("Fvv:\n");
  prmat(m[kFvv], Nv, Nv, 0);
  clear(m[kXvv], m.size[kXvv], 0.0);
  m.Zoo = m[kDoo];
  m.Zvv = m[kXvv];
  m.Zoo_k = nullptr;
  m.Foo_d = nullptr;
  m.Fvv_d = m[kDvv];
  *E = fourth_order(m, nullptr);
  const char* out[9] = {Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo, Pvvvv};
  m.write(out);
  disk_write(Xvv, 0, m[kXvv], 8 * m.size[kXvv]);
  arena_free(m.w);
}

}  // namespace qv
