// r_E2L: orbital domains are the atoms holding more than a quarter of an
// orbital's diagonal exchange <aa|ii> over the PAOs; pair domains the unions
// of two orbitals' domains. The amplitudes are solved in the pair domains
// with the Fock operator of the non-orthogonal PAO basis, A_S(T)_ij =
// Fvv T_ij S + S T_ij Fvv - sum_k (F_ki S T_kj S + F_kj S T_ik S); the
// energies printed are the Hylleraas values 2 <T|R> + <T|A_S T>.
// Tests: tests/decks/correlation/r_bench_lih_lmp2.in.
#include "correlation/mo_methods/local_mp2.hpp"

#include <cstdio>

#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rci_qro(double* qro, double* mask, const double* d, const int32_t* offsets, int Natom, int No, double threshold) {
  const int64_t nv = offsets[Natom];
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    for (int64_t a = 0; a < nv; ++a) s += d[a + nv * i];
    for (int A = 0; A < Natom; ++A) {
      double q = 0.0;
      for (int a = offsets[A]; a < offsets[A + 1]; ++a) q += d[a + nv * i];
      q /= s;
      qro[A + int64_t{Natom} * i] = q;
      for (int a = offsets[A]; a < offsets[A + 1]; ++a) mask[a + nv * i] = q > threshold ? 1.0 : 0.0;
    }
  }
}

void r_E2L(const char* Foo, const char* Fvv, const char* Svv, const char* Rvvoo, const char* offsets, double* /*E*/,
           int Natom, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv, n1 = int64_t{No} * Nv;
  int32_t* off = arena_alloc<int32_t>(Natom + 1);
  double* w = arena_alloc<double>(oo + 2 * vv + 4 * L + 3 * n1);
  double *fo = w, *fv = fo + oo, *S = fv + vv, *R = S + vv, *T = R + L, *W = T + L, *M = W + L, *m = M + L,
         *d = m + n1, *qro = d + n1;
  disk_read(offsets, 0, off, 4 * int64_t{Natom + 1});
  disk_read(Foo, 0, fo, 8 * oo);
  disk_read(Fvv, 0, fv, 8 * vv);
  disk_read(Svv, 0, S, 8 * vv);
  disk_read(Rvvoo, 0, R, 8 * L);
  rci_Raaii(d, R, No, Nv);
  rci_qro(qro, m, d, off, Natom, No, 0.25);
  rci_pvopvo(M, m, No, Nv);
  std::printf("qro:\n");
  prmat(qro, Natom, No, 0);
  auto report = [&] {
    copy(W, R, L);
    rci_F2T2_n(W, T, fo, fv, S, No, Nv);
    double rt = 0.0, gt = 0.0;
    rci_S2(T, R, &rt, No, Nv);
    rci_S2(T, W, &gt, No, Nv);
    std::printf("RT=%22.15e\nGT=%22.15e\nE =%22.15e\n", rt, gt, rt + gt);
    std::fflush(stdout);
  };
  clear(T, L, 0.0);
  rci_T2_n(T, R, M, fo, fv, S, No, Nv);
  report();
  clear(T, L, 0.0);
  rci_T2it_n(T, R, fo, fv, S, M, No, Nv);
  report();
  arena_free(off);
}

}  // namespace qv
