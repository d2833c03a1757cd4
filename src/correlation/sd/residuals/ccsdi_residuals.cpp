// r_HT_CCSDI: the ionised-state product of Hbar = exp(-T) (H - E_ref) exp(T).
// In spin orbitals (occupied m n i j, virtual a b e f, <pq||rs> antisymmetric,
// tau_ij^ab = t_ij^ab + t_i^a t_j^b - t_i^b t_j^a) with the elements of Hbar
//   F_me = f_me + t_n^f <mn||ef>
//   F_mi = f_mi + t_i^e f_me + t_n^e <mn||ie> + 1/2 tau_in^ef <mn||ef>
//   F_ae = f_ae - t_m^a f_me + t_m^f <am||ef> - 1/2 tau_mn^af <mn||ef>
//   W_mnij = <mn||ij> + P(ij) t_j^e <mn||ie> + 1/2 tau_ij^ef <mn||ef>
//   W_mnie = <mn||ie> + t_i^f <mn||fe>
//   W_mbej = <mb||ej> + t_j^f <mb||ef> - t_n^b <mn||ej> - (t_jn^fb + t_j^f t_n^b) <mn||ef>
//   W_mbij = <mb||ij> - F_me t_ij^be - t_n^b W_mnij + 1/2 <mb||ef> tau_ij^ef
//            + P(ij) <mn||ie> t_jn^be + P(ij) t_i^e (<mb||ej> - t_nj^bf <mn||ef>)
// and dE = <0|Hbar|0> the correlation energy of T, the product of
// R = r_i i + 1/2 r_ij^a a+ j i is
//   s_i    = dE r_i - F_mi r_m + F_me r_im^e - 1/2 W_mnie r_mn^e
//   s_ij^a = dE r_ij^a - W_maij r_m + F_ae r_ij^e - P(ij) F_mi r_mj^a
//            + 1/2 W_mnij r_mn^a + P(ij) W_maej r_im^e + t_ij^ae (1/2 <mn||ef> r_mn^f)
// the last term the three-body part of Hbar (Stanton and Gauss, J. Chem.
// Phys. 101, 8938 (1994), with the disconnected dE added: the eigenvalues are
// measured from E_ref, as those of r_HT_CISDI). The vo block of Hbar (the
// CCSD singles residual) would add P(ij) Hbar_aj r_i; it vanishes at the CCSD
// amplitudes and is left out. W_maij r_m is contracted with r first. The
// doubles record holds t_abij + t_ai t_bj (the CCSD iteration's form).
//
// The spin-adapted vector of the Ms = 1/2 doublet is
// X1_i a_i(beta) + X2_aij E_ai a_j(beta) on the reference, so r_i(beta) = X1_i,
// r_i(alpha)j(beta)^a(alpha) = -X2_aij, r_i(beta)j(beta)^a(beta) = X2_aji - X2_aij;
// the image is read back from the same two components. The spin-orbital
// blocks (2No, 2Nv extents) live in memory on every process: 16 times the
// spatial ones, the largest o v^3 (from the vvvo integrals).
//
// Tests: tests/correlation/sd/ccsdi_product_test.cpp (every element against
// exp(-T) H exp(T) over the determinants of a random model, 1-3 processes).
#include "correlation/sd/residuals/ccsdi_residuals.hpp"

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// A record whole on the master, on every process.
std::vector<double> whole(const char* name, int64_t n) {
  std::vector<double> x(n, 0.0);
  if (master && n > 0) disk_read(name, 0, x.data(), 8 * n);
  mpi_message(x.data(), n, kMsgDouble, 0, 'b');
  return x;
}

// A sliced record (Ns slices of S), whole on every process.
std::vector<double> sliced(const char* name, int64_t S, int Ns) {
  std::vector<double> x(S * Ns, 0.0);
  sd::gather_by_reduction(name, S, Ns, x.data(), 0, false);
  return x;
}

// The spatial integrals (pq|rs) with at most three virtual indices, occupied
// orbitals 0 .. No-1 first, from the oooo, vooo, vvoo, vovo and vvvo blocks.
struct Spatial {
  int No, Nv;
  std::vector<double> W, Ro, K, J, Rv;
  bool v(int p) const { return p >= No; }
  double operator()(int p, int q, int r, int s) const {
    const int nv = v(p) + v(q) + v(r) + v(s);
    const int64_t o = No, w = Nv;
    if (v(r) + v(s) > v(p) + v(q)) {
      std::swap(p, r);
      std::swap(q, s);
    }
    if (v(q) && !v(p)) std::swap(p, q);
    if (v(s) && !v(r)) std::swap(r, s);
    switch (nv) {
      case 0:  // W_ijkl = (ik|jl)
        return W[p + o * (r + o * (q + o * s))];
      case 1:  // Ro_aijk = (aj|ik)
        return Ro[(p - No) + w * (r + o * (q + o * s))];
      case 2:
        if (v(q))  // J_abij = (ab|ij)
          return J[(p - No) + w * ((q - No) + w * (r + o * s))];
        return K[(p - No) + w * ((r - No) + w * (q + o * s))];  // K_abij = (ai|bj)
      case 3:                                                   // Rv_abci = (ac|bi)
        return Rv[(p - No) + w * ((r - No) + w * ((q - No) + w * s))];
      default:
        assert(false && "no four-virtual integral enters the ionised-state product");
        return 0.0;
    }
  }
};

}  // namespace

CcsdiHbar ccsdi_hbar(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                     const char* J, const char* Rv, const char* T1, const char* T2, int No, int Nv) {
  const int64_t no = No, nv = Nv;
  const std::vector<double> e_o = whole(eo, no), e_v = whole(ev, nv), f_vo = whole(F, nv * no),
                            t_vo = whole(T1, nv * no);
  const std::vector<double> t_vvoo = sliced(T2, nv * nv * no, No);
  const Spatial g{No,
                  Nv,
                  sliced(W, no * no * no, No),
                  sliced(Ro, nv * no * no, No),
                  sliced(K, nv * nv * no, No),
                  sliced(J, nv * nv * no, No),
                  sliced(Rv, nv * nv * nv, No)};

  const int O = 2 * No, V = 2 * Nv;
  // <PQ||RS> over general spin orbitals x = 2p + spin (virtual ones 2No + A).
  auto asym = [&](int P, int Q, int R, int S) {
    double x = 0.0;
    if ((P & 1) == (R & 1) && (Q & 1) == (S & 1)) x += g(P >> 1, R >> 1, Q >> 1, S >> 1);
    if ((P & 1) == (S & 1) && (Q & 1) == (R & 1)) x -= g(P >> 1, S >> 1, Q >> 1, R >> 1);
    return x;
  };
  auto vi = [O](int A) { return A + O; };
  auto same = [](int P, int Q) { return (P & 1) == (Q & 1); };

  auto i2 = [O](int M, int I) { return M + O * I; };
  auto i4 = [O](int M, int N, int I, int J2) { return M + O * (N + O * (I + O * J2)); };
  auto oovv = [O, V](int M, int N, int E, int F2) { return M + O * (N + O * (E + V * F2)); };
  auto ovvx = [O, V](int M, int B, int E, int X) { return M + O * (B + V * (E + V * X)); };
  auto ooov = [O](int M, int N, int I, int E) { return M + O * (N + O * (I + O * E)); };

  // Fock and amplitudes in spin orbitals.
  std::vector<double> fov(O * V, 0.0), t1(O * V, 0.0), t2(O * O * V * V, 0.0);
  for (int M = 0; M < O; ++M)
    for (int E = 0; E < V; ++E)
      if (same(M, E)) {
        fov[M + O * E] = f_vo[(E >> 1) + nv * (M >> 1)];
        t1[M + O * E] = t_vo[(E >> 1) + nv * (M >> 1)];
      }
  // The doubles record holds the coefficients t_abij + t_ai t_bj of exp(T).
  auto T = [&](int a, int b, int i, int j) {
    return t_vvoo[a + nv * (b + nv * (i + no * j))] - t_vo[a + nv * i] * t_vo[b + nv * j];
  };
  for (int I = 0; I < O; ++I)
    for (int J2 = 0; J2 < O; ++J2)
      for (int A = 0; A < V; ++A)
        for (int B = 0; B < V; ++B) {
          double x = 0.0;
          if (same(I, A) && same(J2, B)) x += T(A >> 1, B >> 1, I >> 1, J2 >> 1);
          if (same(I, B) && same(J2, A)) x -= T(B >> 1, A >> 1, I >> 1, J2 >> 1);
          t2[oovv(I, J2, A, B)] = x;
        }
  std::vector<double> tau = t2;
  for (int I = 0; I < O; ++I)
    for (int J2 = 0; J2 < O; ++J2)
      for (int A = 0; A < V; ++A)
        for (int B = 0; B < V; ++B)
          tau[oovv(I, J2, A, B)] += t1[I + O * A] * t1[J2 + O * B] - t1[I + O * B] * t1[J2 + O * A];

  // The antisymmetrised blocks.
  std::vector<double> goooo(O * O * O * O), gooov(O * O * O * V), goovv(O * O * V * V), govvo(O * V * V * O),
      govvv(static_cast<size_t>(O) * V * V * V);
  for (int M = 0; M < O; ++M)
    for (int N = 0; N < O; ++N) {
      for (int I = 0; I < O; ++I) {
        for (int J2 = 0; J2 < O; ++J2) goooo[i4(M, N, I, J2)] = asym(M, N, I, J2);
        for (int E = 0; E < V; ++E) gooov[ooov(M, N, I, E)] = asym(M, N, I, vi(E));
      }
      for (int E = 0; E < V; ++E)
        for (int F2 = 0; F2 < V; ++F2) goovv[oovv(M, N, E, F2)] = asym(M, N, vi(E), vi(F2));
    }
  for (int M = 0; M < O; ++M)
    for (int B = 0; B < V; ++B)
      for (int E = 0; E < V; ++E) {
        for (int J2 = 0; J2 < O; ++J2) govvo[ovvx(M, B, E, J2)] = asym(M, vi(B), vi(E), J2);
        for (int F2 = 0; F2 < V; ++F2) govvv[ovvx(M, B, E, F2)] = asym(M, vi(B), vi(E), vi(F2));
      }

  // The elements of Hbar.
  std::vector<double> Fme(O * V, 0.0), Fmi(O * O, 0.0), Fae(V * V, 0.0);
  for (int M = 0; M < O; ++M)
    for (int E = 0; E < V; ++E) {
      double x = fov[M + O * E];
      for (int N = 0; N < O; ++N)
        for (int F2 = 0; F2 < V; ++F2) x += t1[N + O * F2] * goovv[oovv(M, N, E, F2)];
      Fme[M + O * E] = x;
    }
  for (int M = 0; M < O; ++M)
    for (int I = 0; I < O; ++I) {
      double x = M == I ? e_o[M >> 1] : 0.0;
      for (int E = 0; E < V; ++E) x += t1[I + O * E] * fov[M + O * E];
      for (int N = 0; N < O; ++N)
        for (int E = 0; E < V; ++E) {
          x += t1[N + O * E] * gooov[ooov(M, N, I, E)];
          for (int F2 = 0; F2 < V; ++F2) x += 0.5 * tau[oovv(I, N, E, F2)] * goovv[oovv(M, N, E, F2)];
        }
      Fmi[i2(M, I)] = x;
    }
  for (int A = 0; A < V; ++A)
    for (int E = 0; E < V; ++E) {
      double x = A == E ? e_v[A >> 1] : 0.0;
      for (int M = 0; M < O; ++M) {
        x -= t1[M + O * A] * fov[M + O * E];
        for (int F2 = 0; F2 < V; ++F2) {
          x -= t1[M + O * F2] * govvv[ovvx(M, A, E, F2)];  // <am||ef> = -<ma||ef>
          for (int N = 0; N < O; ++N) x -= 0.5 * tau[oovv(M, N, A, F2)] * goovv[oovv(M, N, E, F2)];
        }
      }
      Fae[A + V * E] = x;
    }
  std::vector<double> Wmnij(goooo), Wmnie(gooov), Wmbej(govvo);
  for (int M = 0; M < O; ++M)
    for (int N = 0; N < O; ++N)
      for (int I = 0; I < O; ++I) {
        for (int J2 = 0; J2 < O; ++J2) {
          double x = 0.0;
          for (int E = 0; E < V; ++E) {
            x += t1[J2 + O * E] * gooov[ooov(M, N, I, E)] - t1[I + O * E] * gooov[ooov(M, N, J2, E)];
            for (int F2 = 0; F2 < V; ++F2) x += 0.5 * tau[oovv(I, J2, E, F2)] * goovv[oovv(M, N, E, F2)];
          }
          Wmnij[i4(M, N, I, J2)] += x;
        }
        for (int E = 0; E < V; ++E) {
          double x = 0.0;
          for (int F2 = 0; F2 < V; ++F2) x += t1[I + O * F2] * goovv[oovv(M, N, F2, E)];
          Wmnie[ooov(M, N, I, E)] += x;
        }
      }
  for (int M = 0; M < O; ++M)
    for (int B = 0; B < V; ++B)
      for (int E = 0; E < V; ++E)
        for (int J2 = 0; J2 < O; ++J2) {
          double x = 0.0;
          for (int F2 = 0; F2 < V; ++F2) x += t1[J2 + O * F2] * govvv[ovvx(M, B, E, F2)];
          for (int N = 0; N < O; ++N) {
            x += t1[N + O * B] * gooov[ooov(M, N, J2, E)];  // -t_n^b <mn||ej>, <mn||ej> = -<mn||je>
            for (int F2 = 0; F2 < V; ++F2)
              x -= (t2[oovv(J2, N, F2, B)] + t1[J2 + O * F2] * t1[N + O * B]) * goovv[oovv(M, N, E, F2)];
          }
          Wmbej[ovvx(M, B, E, J2)] += x;
        }
  double dE = 0.0;
  for (int I = 0; I < O; ++I)
    for (int A = 0; A < V; ++A) {
      dE += fov[I + O * A] * t1[I + O * A];
      for (int J2 = 0; J2 < O; ++J2)
        for (int B = 0; B < V; ++B)
          dE += goovv[oovv(I, J2, A, B)] * (0.25 * t2[oovv(I, J2, A, B)] + 0.5 * t1[I + O * A] * t1[J2 + O * B]);
    }
  return CcsdiHbar{No,
                   Nv,
                   dE,
                   std::move(t1),
                   std::move(t2),
                   std::move(tau),
                   std::move(gooov),
                   std::move(goovv),
                   std::move(govvo),
                   std::move(govvv),
                   std::move(Fme),
                   std::move(Fmi),
                   std::move(Fae),
                   std::move(Wmnij),
                   std::move(Wmnie),
                   std::move(Wmbej)};
}

void r_HT_CCSDI(const CcsdiHbar& hb, const char* X1, const char* X2, const char* G1, const char* G2) {
  const int No = hb.No, Nv = hb.Nv, O = 2 * No, V = 2 * Nv;
  const int64_t no = No, nv = Nv;
  const std::vector<double> x1 = whole(X1, no), x_voo = sliced(X2, nv * no, No);
  const std::vector<double>&t1 = hb.t1, &t2 = hb.t2, &tau = hb.tau, &gooov = hb.gooov, &goovv = hb.goovv,
        &govvo = hb.govvo, &govvv = hb.govvv, &Fme = hb.Fme, &Fmi = hb.Fmi, &Fae = hb.Fae, &Wmnij = hb.Wmnij,
        &Wmnie = hb.Wmnie, &Wmbej = hb.Wmbej;
  const double dE = hb.dE;
  auto same = [](int P, int Q) { return (P & 1) == (Q & 1); };
  auto i2 = [O](int M, int I) { return M + O * I; };
  auto i3 = [O](int M, int N, int I) { return M + O * (N + O * I); };
  auto i4 = [O](int M, int N, int I, int J2) { return M + O * (N + O * (I + O * J2)); };
  auto oovv = [O, V](int M, int N, int E, int F2) { return M + O * (N + O * (E + V * F2)); };
  auto ovvx = [O, V](int M, int B, int E, int X) { return M + O * (B + V * (E + V * X)); };
  auto ooov = [O](int M, int N, int I, int E) { return M + O * (N + O * (I + O * E)); };

  // The vector in spin orbitals (only beta holes are left bare).
  std::vector<double> r1(O, 0.0), r2(O * O * V, 0.0);
  auto X = [&](int a, int i, int j) { return x_voo[a + nv * (i + no * j)]; };
  for (int i = 0; i < No; ++i) r1[2 * i + 1] = x1[i];
  for (int I = 0; I < O; ++I)
    for (int J2 = 0; J2 < O; ++J2)
      for (int A = 0; A < V; ++A) {
        double x = 0.0;
        if (same(A, I) && (J2 & 1)) x -= X(A >> 1, I >> 1, J2 >> 1);
        if (same(A, J2) && (I & 1)) x += X(A >> 1, J2 >> 1, I >> 1);
        r2[i3(I, J2, A)] = x;
      }

  // Z_bij = sum_m r_m W_mbij, each term contracted with r first.
  std::vector<double> u(V, 0.0), w(O * O * O, 0.0), y(V * V * V, 0.0), q(O * O * V, 0.0), h(V * V * O, 0.0),
      k(O * V * V, 0.0);
  for (int M = 0; M < O; ++M) {
    const double rm = r1[M];
    if (rm == 0.0) continue;
    for (int E = 0; E < V; ++E) u[E] += rm * Fme[M + O * E];
    for (int N = 0; N < O; ++N)
      for (int I = 0; I < O; ++I)
        for (int J2 = 0; J2 < O; ++J2) w[i3(N, I, J2)] += rm * Wmnij[i4(M, N, I, J2)];
    for (int B = 0; B < V; ++B)
      for (int E = 0; E < V; ++E) {
        for (int F2 = 0; F2 < V; ++F2) y[B + V * (E + V * F2)] += rm * govvv[ovvx(M, B, E, F2)];
        for (int J2 = 0; J2 < O; ++J2) h[B + V * (E + V * J2)] += rm * govvo[ovvx(M, B, E, J2)];
      }
    for (int N = 0; N < O; ++N)
      for (int E = 0; E < V; ++E) {
        for (int J2 = 0; J2 < O; ++J2) q[i3(N, J2, 0) + O * O * E] += rm * gooov[ooov(M, N, J2, E)];
        for (int F2 = 0; F2 < V; ++F2) k[N + O * (E + V * F2)] += rm * goovv[oovv(M, N, E, F2)];
      }
  }
  // inner_bej = h_bej - sum_nf t_nj^bf k_nef
  std::vector<double> inner(h);
  for (int B = 0; B < V; ++B)
    for (int E = 0; E < V; ++E)
      for (int J2 = 0; J2 < O; ++J2) {
        double x = 0.0;
        for (int N = 0; N < O; ++N)
          for (int F2 = 0; F2 < V; ++F2) x += t2[oovv(N, J2, B, F2)] * k[N + O * (E + V * F2)];
        inner[B + V * (E + V * J2)] -= x;
      }
  // Z_bij, with the P(ij) halves built as one and antisymmetrised.
  std::vector<double> Z(V * O * O, 0.0);
  for (int B = 0; B < V; ++B)
    for (int I = 0; I < O; ++I)
      for (int J2 = 0; J2 < O; ++J2) {
        double x = 0.0;
        for (int M = 0; M < O; ++M) x += r1[M] * gooov[ooov(I, J2, M, B)];  // <mb||ij> = <ij||mb>
        for (int E = 0; E < V; ++E) {
          x -= u[E] * t2[oovv(I, J2, B, E)];
          for (int F2 = 0; F2 < V; ++F2) x += 0.5 * y[B + V * (E + V * F2)] * tau[oovv(I, J2, E, F2)];
        }
        for (int N = 0; N < O; ++N) x -= t1[N + O * B] * w[i3(N, I, J2)];
        double p = 0.0;  // the half that P(ij) antisymmetrises (-<mn||je> t_in^be ...)
        for (int N = 0; N < O; ++N)
          for (int E = 0; E < V; ++E) p -= q[i3(N, J2, 0) + O * O * E] * t2[oovv(I, N, B, E)];
        for (int E = 0; E < V; ++E) p += t1[I + O * E] * inner[B + V * (E + V * J2)];
        Z[B + V * (I + O * J2)] += x + p;
        Z[B + V * (J2 + O * I)] -= p;
      }

  // The three-body intermediate x_e = 1/2 sum <mn||ef> r_mn^f.
  std::vector<double> xe(V, 0.0);
  for (int E = 0; E < V; ++E) {
    double x = 0.0;
    for (int M = 0; M < O; ++M)
      for (int N = 0; N < O; ++N)
        for (int F2 = 0; F2 < V; ++F2) x += goovv[oovv(M, N, E, F2)] * r2[i3(M, N, F2)];
    xe[E] = 0.5 * x;
  }

  // The image: the beta one-hole part and the alpha-beta-alpha part.
  std::vector<double> g1(no, 0.0), g2(nv * no * no, 0.0);
  for (int i = 0; i < No; ++i) {
    const int I = 2 * i + 1;
    double x = dE * r1[I];
    for (int M = 0; M < O; ++M) {
      x -= Fmi[i2(M, I)] * r1[M];
      for (int E = 0; E < V; ++E) {
        x += Fme[M + O * E] * r2[i3(I, M, E)];
        for (int N = 0; N < O; ++N) x -= 0.5 * Wmnie[ooov(M, N, I, E)] * r2[i3(M, N, E)];
      }
    }
    g1[i] = x;
  }
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        const int A = 2 * a, I = 2 * i, J2 = 2 * j + 1;
        double x = dE * r2[i3(I, J2, A)] - Z[A + V * (I + O * J2)];
        for (int E = 0; E < V; ++E) {
          x += Fae[A + V * E] * r2[i3(I, J2, E)];
          x += t2[oovv(I, J2, A, E)] * xe[E];
        }
        for (int M = 0; M < O; ++M) {
          x -= Fmi[i2(M, I)] * r2[i3(M, J2, A)] + Fmi[i2(M, J2)] * r2[i3(I, M, A)];
          for (int N = 0; N < O; ++N) x += 0.5 * Wmnij[i4(M, N, I, J2)] * r2[i3(M, N, A)];
          for (int E = 0; E < V; ++E)
            x += Wmbej[ovvx(M, A, E, J2)] * r2[i3(I, M, E)] - Wmbej[ovvx(M, A, E, I)] * r2[i3(J2, M, E)];
        }
        g2[a + nv * (i + no * j)] = -x;
      }

  if (master) disk_write(G1, 0, g1.data(), 8 * no);
  const int64_t S = nv * no;
  for (int j = 0; j < No; ++j)
    if (rsd_owns(j) && S > 0) disk_write(G2, 8 * rsd_slice_slot(j) * S, g2.data() + S * j, 8 * S);
}

void r_HT_CCSDI(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                const char* J, const char* Rv, const char* T1, const char* T2, const char* X1, const char* X2,
                const char* G1, const char* G2, int No, int Nv) {
  r_HT_CCSDI(ccsdi_hbar(eo, ev, F, W, Ro, K, J, Rv, T1, T2, No, Nv), X1, X2, G1, G2);
}

}  // namespace qv
