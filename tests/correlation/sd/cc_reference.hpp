// The spin-orbital CCSD residuals R1 = rhs1 - D1 t1, R2 = rhs2 - D2 t2 from
// the textbook equations (intermediates F, W and tau as in Stanton, Gauss,
// Watts and Bartlett, J. Chem. Phys. 94, 4334 (1991)), written once for the
// closed-shell and the unrestricted residual tests. Spin orbitals: o
// occupied first, then v virtual; fock(P, Q) and anti(P, Q, R, S) = <PQ||RS>
// over them; t.T1(A, I), t.T2(A, B, I, J) the amplitudes (A, B virtual
// counted from 0). R1[A + v I], R2[A + v (B + v (I + o J))]; without singles
// R1 is zero and t1 must be zero.
#pragma once
#include <vector>

namespace qv::test {

// Builds the intermediates in order of dependence: Fae, Fmi and Fme from t and the integrals, then
// the W tables, then R2 from all of them; R1 needs only the F's. Fock elements are read only as
// fock(occupied, virtual) or on the diagonal, so the Fock matrix must be diagonal within the
// occupied and within the virtual block. The amplitudes are only read, and R1 and R2 are resized
// and overwritten.
template <class Amplitudes, class Fock, class Anti>
void spin_orbital_cc_residual(int o, int v, Amplitudes& t, Fock fock, Anti anti, bool singles, std::vector<double>& R1,
                              std::vector<double>& R2) {
  // fock and anti count over all spin orbitals, the amplitudes count virtuals from 0: with o = 10,
  // virtual A = 3 is t.T1(3, I) but fock(13, 13).
  auto O = [](int I) { return I; };
  auto V = [o](int A) { return o + A; };
  auto tau = [&](int A, int B, int I, int J) {
    return t.T2(A, B, I, J) + t.T1(A, I) * t.T1(B, J) - t.T1(B, I) * t.T1(A, J);
  };
  // Half the weight of tau on the t1 t1 part, for Fae and Fmi only; the other half enters through
  // the products t1 Fme in R2.
  auto taut = [&](int A, int B, int I, int J) {
    return t.T2(A, B, I, J) + 0.5 * (t.T1(A, I) * t.T1(B, J) - t.T1(B, I) * t.T1(A, J));
  };
  std::vector<double> Fae(v * v, 0.0), Fmi(o * o, 0.0), Fme(o * v, 0.0);
  for (int A = 0; A < v; ++A)
    for (int E = 0; E < v; ++E) {
      double x = 0.0;
      for (int M = 0; M < o; ++M) x -= 0.5 * fock(O(M), V(E)) * t.T1(A, M);
      for (int M = 0; M < o; ++M)
        for (int F = 0; F < v; ++F) x += t.T1(F, M) * anti(O(M), V(A), V(F), V(E));
      for (int M = 0; M < o; ++M)
        for (int N = 0; N < o; ++N)
          for (int F = 0; F < v; ++F) x -= 0.5 * taut(A, F, M, N) * anti(O(M), O(N), V(E), V(F));
      Fae[A + v * E] = x;
    }
  for (int M = 0; M < o; ++M)
    for (int I = 0; I < o; ++I) {
      double x = 0.0;
      for (int E = 0; E < v; ++E) x += 0.5 * t.T1(E, I) * fock(O(M), V(E));
      for (int E = 0; E < v; ++E)
        for (int N = 0; N < o; ++N) x += t.T1(E, N) * anti(O(M), O(N), O(I), V(E));
      for (int N = 0; N < o; ++N)
        for (int E = 0; E < v; ++E)
          for (int F = 0; F < v; ++F) x += 0.5 * taut(E, F, I, N) * anti(O(M), O(N), V(E), V(F));
      Fmi[M + o * I] = x;
    }
  for (int M = 0; M < o; ++M)
    for (int E = 0; E < v; ++E) {
      double x = fock(O(M), V(E));
      for (int N = 0; N < o; ++N)
        for (int F = 0; F < v; ++F) x += t.T1(F, N) * anti(O(M), O(N), V(E), V(F));
      Fme[M + o * E] = x;
    }
  // Without singles R1 still gets its v o zeros. The t1 terms below are not switched off, hence
  // the need for a zero t1.
  R1.assign(v * o, 0.0);
  if (singles)
    for (int A = 0; A < v; ++A)
      for (int I = 0; I < o; ++I) {
        double x = fock(O(I), V(A));
        for (int E = 0; E < v; ++E) x += t.T1(E, I) * Fae[A + v * E];
        for (int M = 0; M < o; ++M) x -= t.T1(A, M) * Fmi[M + o * I];
        for (int M = 0; M < o; ++M)
          for (int E = 0; E < v; ++E) {
            x += t.T2(A, E, I, M) * Fme[M + o * E];
            x -= t.T1(E, M) * anti(O(M), V(A), O(I), V(E));
            for (int F = 0; F < v; ++F) x -= 0.5 * t.T2(E, F, I, M) * anti(O(M), V(A), V(E), V(F));
            // <nm||ei> equals <mn||ie>: both index pairs are swapped and the two signs cancel.
            for (int N = 0; N < o; ++N) x -= 0.5 * t.T2(A, E, M, N) * anti(O(N), O(M), V(E), O(I));
          }
        // Takes D1 t1 off the right-hand side, so R1 vanishes for converged amplitudes.
        x -= (fock(O(I), O(I)) - fock(V(A), V(A))) * t.T1(A, I);
        R1[A + v * I] = x;
      }
  auto wmnij = [&](int M, int N, int I, int J) {
    double x = anti(O(M), O(N), O(I), O(J));
    for (int E = 0; E < v; ++E)
      x += t.T1(E, J) * anti(O(M), O(N), O(I), V(E)) - t.T1(E, I) * anti(O(M), O(N), O(J), V(E));
    // A quarter here and a quarter in wabef: each meets 0.5 tau in R2, and the two eighths add up
    // to the full 1/4 tau tau <mn||ef>.
    for (int E = 0; E < v; ++E)
      for (int F = 0; F < v; ++F) x += 0.25 * tau(E, F, I, J) * anti(O(M), O(N), V(E), V(F));
    return x;
  };
  auto wabef = [&](int A, int B, int E, int F) {
    double x = anti(V(A), V(B), V(E), V(F));
    for (int M = 0; M < o; ++M)
      x -= t.T1(B, M) * anti(V(A), O(M), V(E), V(F)) - t.T1(A, M) * anti(V(B), O(M), V(E), V(F));
    for (int M = 0; M < o; ++M)
      for (int N = 0; N < o; ++N) x += 0.25 * tau(A, B, M, N) * anti(O(M), O(N), V(E), V(F));
    return x;
  };
  auto wmbej = [&](int M, int B, int E, int J) {
    double x = anti(O(M), V(B), V(E), O(J));
    for (int F = 0; F < v; ++F) x += t.T1(F, J) * anti(O(M), V(B), V(E), V(F));
    for (int N = 0; N < o; ++N) x -= t.T1(B, N) * anti(O(M), O(N), V(E), O(J));
    // The doubles carry one half because ring(A, B, I, J) and ring(B, A, J, I) give the same t2 t2
    // product, which R2 therefore adds twice.
    for (int N = 0; N < o; ++N)
      for (int F = 0; F < v; ++F)
        x -= (0.5 * t.T2(F, B, J, N) + t.T1(F, J) * t.T1(B, N)) * anti(O(M), O(N), V(E), V(F));
    return x;
  };
  // Tabulated once, since R2 reads each W2 element for all o o pairs I, J and each W1 element for
  // all v v pairs A, B. W2 takes v^4 doubles, the largest array here.
  std::vector<double> W1(o * o * o * o), W2(v * v * v * v), W3(o * v * v * o);
  for (int P = 0; P < o; ++P)
    for (int Q = 0; Q < o; ++Q)
      for (int S = 0; S < o; ++S)
        for (int U = 0; U < o; ++U) W1[P + o * (Q + o * (S + o * U))] = wmnij(P, Q, S, U);
  for (int P = 0; P < v; ++P)
    for (int Q = 0; Q < v; ++Q)
      for (int S = 0; S < v; ++S)
        for (int U = 0; U < v; ++U) W2[P + v * (Q + v * (S + v * U))] = wabef(P, Q, S, U);
  for (int P = 0; P < o; ++P)
    for (int Q = 0; Q < v; ++Q)
      for (int S = 0; S < v; ++S)
        for (int U = 0; U < o; ++U) W3[P + o * (Q + v * (S + v * U))] = wmbej(P, Q, S, U);
  auto Wmnij = [&](int M, int N, int I, int J) { return W1[M + o * (N + o * (I + o * J))]; };
  auto Wabef = [&](int A, int B, int E, int F) { return W2[A + v * (B + v * (E + v * F))]; };
  auto Wmbej = [&](int M, int B, int E, int J) { return W3[M + o * (B + v * (E + v * J))]; };
  R2.assign(v * v * o * o, 0.0);
  // Every A, B, I, J is computed, none filled in by antisymmetry. With o = 2 and v = 3, element
  // (1, 2, 0, 1) lands at 1 + 3 (2 + 3 (0 + 2)) = 25 of 36.
  for (int A = 0; A < v; ++A)
    for (int B = 0; B < v; ++B)
      for (int I = 0; I < o; ++I)
        for (int J = 0; J < o; ++J) {
          // Stands for <ab||ij>, equal to it for real orbitals.
          double x = anti(O(I), O(J), V(A), V(B));
          // P(ab) sum_e t_ij^ae (F_be - t_m^b F_me / 2) and the (ij) partner.
          for (int E = 0; E < v; ++E) {
            // Fae already holds -0.5 t_m^b f_me; the -0.5 t_m^b Fme added below completes it to
            // -1.
            double fb = Fae[B + v * E], fa = Fae[A + v * E];
            for (int M = 0; M < o; ++M) {
              fb -= 0.5 * t.T1(B, M) * Fme[M + o * E];
              fa -= 0.5 * t.T1(A, M) * Fme[M + o * E];
            }
            x += t.T2(A, E, I, J) * fb - t.T2(B, E, I, J) * fa;
          }
          for (int M = 0; M < o; ++M) {
            // The same completion for the occupied side, with plus signs: 0.5 from Fmi and 0.5
            // from here.
            double fj = Fmi[M + o * J], fi = Fmi[M + o * I];
            for (int E = 0; E < v; ++E) {
              fj += 0.5 * t.T1(E, J) * Fme[M + o * E];
              fi += 0.5 * t.T1(E, I) * Fme[M + o * E];
            }
            x -= t.T2(A, B, I, M) * fj - t.T2(A, B, J, M) * fi;
          }
          // The free sum meets each pair twice, as (0, 1) and (1, 0) with equal products, so 0.5
          // counts it once; M = N gives nothing, tau being antisymmetric. The sum over E, F below
          // works alike.
          for (int M = 0; M < o; ++M)
            for (int N = 0; N < o; ++N) x += 0.5 * tau(A, B, M, N) * Wmnij(M, N, I, J);
          for (int E = 0; E < v; ++E)
            for (int F = 0; F < v; ++F) x += 0.5 * tau(E, F, I, J) * Wabef(A, B, E, F);
          // P(ij) P(ab) sum_me (t_im^ae W_mbej - t_i^e t_m^a <mb||ej>).
          auto ring = [&](int a, int b, int i, int j) {
            double s = 0.0;
            for (int M = 0; M < o; ++M)
              for (int E = 0; E < v; ++E)
                s += t.T2(a, E, i, M) * Wmbej(M, b, E, j) - t.T1(E, i) * t.T1(a, M) * anti(O(M), V(b), V(E), O(j));
            return s;
          };
          // The signs make the sum change sign under A <-> B and under I <-> J, as R2 must.
          x += ring(A, B, I, J) - ring(A, B, J, I) - ring(B, A, I, J) + ring(B, A, J, I);
          for (int E = 0; E < v; ++E)
            x += t.T1(E, I) * anti(V(A), V(B), V(E), O(J)) - t.T1(E, J) * anti(V(A), V(B), V(E), O(I));
          for (int M = 0; M < o; ++M)
            x -= t.T1(A, M) * anti(O(M), V(B), O(I), O(J)) - t.T1(B, M) * anti(O(M), V(A), O(I), O(J));
          // Takes off D2 t2 last, as D1 t1 in R1.
          x -= (fock(O(I), O(I)) + fock(O(J), O(J)) - fock(V(A), V(A)) - fock(V(B), V(B))) * t.T2(A, B, I, J);
          R2[A + v * (B + v * (I + o * J))] = x;
        }
}

}  // namespace qv::test
