// Open-shell MP2 (on_emp2.hpp). Alpha occupied: the doubly and singly
// occupied orbitals; beta occupied: the doubly occupied ones; each spin's
// occupied and virtual sets are made eigenvectors of that spin's Fock
// blocks (semicanonical), so the zeroth-order operator is diagonal and the
// first-order wave function has singles t_ia = f_ia / (e_i - e_a) from the
// remaining occupied-virtual Fock elements besides the doubles:
//   E1 = sum_ia f_ia^2 / (e_i - e_a) over both spins,
//   E2 = 1/4 sum |<ij||ab>|^2 / D (same spin) + sum |<ij|ab>|^2 / D (mixed).
// Tests: tests/decks/correlation/ao_bench_rohf_mp2 (the peer's ROHF-MP2).
#include "correlation/orbital_optimised/on_emp2.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

// The n orbitals at C made the eigenvectors of C^T F C; eigenvalues into e.
void semicanonical(double* C, double* e, const double* F, double* work, int N, int n) {
  if (n <= 0) return;
  double* full = work + I{n} * (n + 1) / 2;
  rnci_Fij(full, F, C, C, N, n, n, 0);
  submat(work, full, n, n, 0, 0, 0, n, n, 0);
  jacdiag(work, C, e, n, N);
}

// Singles energy sum f_ia^2 / (e_i - e_a) over one spin.
double singles(const double* F, const double* Co, const double* Cv, const double* eo, const double* ev, double* f,
               int N, int no, int nv) {
  if (no <= 0 || nv <= 0) return 0.0;
  rnci_Fij(f, F, Cv, Co, N, nv, no, 0);
  double e = 0.0;
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) e += f[i * nv + a] * f[i * nv + a] / (eo[i] - ev[a]);
  return e;
}

// sum R^2 / D over an [i][j][a][b] block, D = ei + ej - ea - eb.
double pairs(const double* R, const double* ei, const double* ej, const double* ea, const double* eb, I ni, I nj,
             I na, I nb) {
  double e = 0.0;
  for (I i = 0; i < ni; ++i)
    for (I j = 0; j < nj; ++j)
      for (I a = 0; a < na; ++a)
        for (I b = 0; b < nb; ++b) {
          const double r = R[((i * nj + j) * na + a) * nb + b];
          e += r * r / (ei[i] + ej[j] - ea[a] - eb[b]);
        }
  return e;
}

}  // namespace

void on_EMP2(const char* H, const char* V, const char* orbitals, double* E, int N, int Nc, int No, int Ns) {
  const I n = N, n2 = n * n, nc = N - Nc;
  const int Nv = N - Nc - No - Ns, noa = No + Ns, nva = Nv, nob = No, nvb = Ns + Nv;
  const I big = I{noa} * noa * nva * nva + I{nob} * nob * nvb * nvb + I{nob} * noa * nvb * nva;
  double* h = arena_alloc<double>(10 * n2 + n2 * n2 + 2 * n + big + 1);
  double* v = h + n2;
  double* C = v + n2 * n2;
  double* Ca = C + n2;
  double* Cb = Ca + n2;
  double* Da = Cb + n2;
  double* Db = Da + n2;
  double* Fa = Db + n2;
  double* Fb = Fa + n2;
  double* work = Fb + n2;  // 2 N^2
  double* ea = work + 2 * n2;
  double* eb = ea + n;
  double* Raa = eb + n;
  double* Rbb = Raa + I{noa} * noa * nva * nva;
  double* Rab = Rbb + I{nob} * nob * nvb * nvb;
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n2 * n2);
  read_doubles(orbitals, 0, C, n2);
  mulmm(C, C, Db, N, Nc + No, N, 1.0, 0.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) Da[x] = Db[x];
  if (Ns > 0) mulmm(C + I{Nc + No} * n, C + I{Nc + No} * n, Da, N, Ns, N, 1.0, 1.0, 1, -1, 1);
  for (I x = 0; x < n2; ++x) Fa[x] = h[x];
  rnci_FJ(Fa, Da, v, N, 1.0);
  rnci_FJ(Fa, Db, v, N, 1.0);
  for (I x = 0; x < n2; ++x) Fb[x] = Fa[x];
  rnci_FK(Fa, Da, v, N, 1.0);
  rnci_FK(Fb, Db, v, N, 1.0);
  // Copies of the non-core orbitals, made semicanonical per spin.
  for (I x = 0; x < nc * n; ++x) Ca[x] = Cb[x] = C[I{Nc} * n + x];
  semicanonical(Ca, ea, Fa, work, N, noa);
  semicanonical(Ca + I{noa} * n, ea + noa, Fa, work, N, nva);
  semicanonical(Cb, eb, Fb, work, N, nob);
  semicanonical(Cb + I{nob} * n, eb + nob, Fb, work, N, nvb);
  std::printf("ea,eb:\n");
  for (I r = 0; r < nc; ++r) std::printf(" %14.8lf %14.8lf\n", ea[r], eb[r]);
  const double* Coa = Ca;
  const double* Cva = Ca + I{noa} * n;
  const double* Cob = Cb;
  const double* Cvb = Cb + I{nob} * n;
  const double E1a = singles(Fa, Coa, Cva, ea, ea + noa, work, N, noa, nva);
  const double E1b = singles(Fb, Cob, Cvb, eb, eb + nob, work, N, nob, nvb);
  const double E1 = E1a + E1b;
  std::printf(" E1a  =%17.10lf\n E1b  =%17.10lf\n E1   =%17.10lf\n", E1a, E1b, E1);
  double E2aa = 0.0, E2bb = 0.0, E2ab = 0.0;
  if (noa > 0 && nva > 0) {
    rnci_Rijkl(Raa, v, Cva, Cva, Coa, Coa, N, nva, nva, noa, noa, kAntisymmetrise, 0);
    E2aa = 0.25 * pairs(Raa, ea, ea, ea + noa, ea + noa, noa, noa, nva, nva);
  }
  if (nob > 0 && nvb > 0) {
    rnci_Rijkl(Rbb, v, Cvb, Cvb, Cob, Cob, N, nvb, nvb, nob, nob, kAntisymmetrise, 0);
    E2bb = 0.25 * pairs(Rbb, eb, eb, eb + nob, eb + nob, nob, nob, nvb, nvb);
  }
  if (nob > 0 && noa > 0 && nvb > 0 && nva > 0) {
    rnci_Rijkl(Rab, v, Cva, Cvb, Coa, Cob, N, nva, nvb, noa, nob, 0, 0);
    E2ab = pairs(Rab, eb, ea, eb + nob, ea + noa, nob, noa, nvb, nva);
  }
  const double E2 = E2aa + E2bb + E2ab;
  *E += E1 + E2;
  std::printf(" E2aa =%17.10lf\n E2bb =%17.10lf\n E2ab =%17.10lf\n E2   =%17.10lf\n E2   =%17.10lf\n E    =%17.10lf\n",
              E2aa, E2bb, E2ab, E2, E1 + E2, *E);
  std::fflush(stdout);
  arena_free(h);
}

}  // namespace qv
