// Task FMTEST: a minimal-basis model of one molecule from the Fock-type
// matrices of the group "mbf" (one per spin), the lowest orbitals of each
// filled, and the analysis the "print" key of "scf" selects (3 to 6); 100
// and above hand the matrices to the QM model's test bench. A code that
// selects nothing is refused before the matrices are read. The master reads; the
// counts, the control record and the matrices are broadcast, so that the
// collective solvers and the bench see the same operands on every process.
//
// Group "mbf":
//   key  type            default  meaning
//   n    int             0        functions; must equal the minimal basis's N
//   fa   real N(N+1)/2   0        alpha matrix, packed lower triangle, given whole
//   fb   real N(N+1)/2   0        beta matrix, given whole; all zero: restricted (fb = fa)
//
// Tests: tests/decks/models (fmtest_*.in).
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"
#include "models/qm/populations/n3_analyses.hpp"
#include "models/qm/orbital_models/bench_dispatcher.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "param/param.hpp"
#include "param/training_molecule.hpp"

namespace qv {
namespace {

constexpr int kElements = qmp::kMaxZ + 1;

// Lowest no orbitals of the packed F: V, e (ascending) and D = V_o V_o^T packed.
void aufbau(const std::vector<double>& F, std::vector<double>& V, std::vector<double>& e, std::vector<double>& D, int N,
            int no) {
  std::vector<double> A = F;
  V.assign(int64_t{N} * N, 0.0);
  e.assign(N, 0.0);
  D.assign(packed_size(N), 0.0);
  diagonalize(A.data(), V.data(), e.data(), N);
  if (master && no > 0) mulmm(V.data(), V.data(), D.data(), N, no, N, 1, 0, kStoreFull, kStoreTransposed, kStorePacked);
}

}  // namespace

void FmTest() {
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int Nr = mol->natom;
  std::vector<int32_t> off(Nr + 1, 0);
  int32_t counts[2] = {0, 0};  // alpha, beta
  if (master) {
    std::vector<int32_t> L(kElements), ne(kElements);
    qm_L0(L.data(), kElements - 1);
    qm_ne0(ne.data(), kElements - 1);
    int Ne = -(mol->nfrag > 0 ? mol->fragcharge[0] : 0);
    for (int a = 0; a < Nr; ++a) {
      const int z = mol->z[a];
      if (z < 1 || z >= kElements)
        stopf(" $molecule: atom %d has atomic number %d, outside the minimal basis's 1 .. %d\n", a + 1, z,
              kElements - 1);
      off[a + 1] = off[a] + (L[z] + 1) * (L[z] + 1);
      Ne += ne[z];
    }
    const int M = mol->nfrag > 0 && mol->fragmult[0] > 0 ? mol->fragmult[0] : 1;
    counts[1] = (Ne - M + 1) / 2;
    counts[0] = counts[1] + M - 1;
  }
  mpi_message(off.data(), Nr + 1, kMsgInt32, 0, 'b');
  mpi_message(counts, 2, kMsgInt32, 0, 'b');
  const int N = off[Nr], na = counts[0], nb = counts[1];
  const int64_t np = packed_size(N);

  qm_rec::QmControl ctrl{};
  if (master && qm_inc(&ctrl) != 0) stop();
  mpi_message(&ctrl, sizeof ctrl, kMsgChar, 0, 'b');
  const int32_t print = ctrl.print;
  // A code that selects no test would read the matrices and print nothing.
  if (!(print >= 3 && print <= 6) && !(print >= 100 && qm_n3_test_selects(print)))
    stop_together(" task FMTEST: $scf print = %d selects no test (3 to 6, or the orbital-model bench's %s)\n", print,
                  qm_n3_test_ranges());

  std::vector<double> fa(np, 0.0), fb(np, 0.0);
  unset_matrix(fa.data(), np);
  unset_matrix(fb.data(), np);
  int32_t restricted = 1;
  if (master) {
    std::printf("\n\n Nr=%d N=%d No=%d,%d\n", Nr, N, na, nb);
    int32_t n = 0;
    const int count = static_cast<int>(np);
    if (namelist(stdin, "mbf",
                 {{"n", kGroupInt, 1, &n, at_least(0)},
                  {"fa", kGroupReal, count, fa.data()},
                  {"fb", kGroupReal, count, fb.data()}}) != 0)
      stop();
    if (n != N) stopf("N=%d? $mbf n = %d differs from the N = %d functions of the minimal basis\n", n, n, N);
    given_whole(fa.data(), np, "$mbf fa");
    given_whole(fb.data(), np, "$mbf fb");
    bool any_a = false, any_b = false;
    for (int64_t p = 0; p < np; ++p) any_a = any_a || fa[p] != 0, any_b = any_b || fb[p] != 0;
    if (!any_a && !any_b) stopf("F=0! $mbf fa and fb hold no nonzero element\n");
    restricted = any_b ? 0 : 1;
    if (restricted) fb = fa;
  }
  mpi_message(&restricted, 1, kMsgInt32, 0, 'b');
  mpi_message(fa.data(), np, kMsgDouble, 0, 'b');
  mpi_message(fb.data(), np, kMsgDouble, 0, 'b');

  if (print >= 100) {
    qm_n3_test(fa.data(), mol->xyz, mol->z, mol->frag, off.data(), ctrl, na, Nr);
    if (!restricted) qm_n3_test(fb.data(), mol->xyz, mol->z, mol->frag, off.data(), ctrl, nb, Nr);
    return;
  }
  std::vector<double> Va, ea, Da, Vb, eb, Db;
  aufbau(fa, Va, ea, Da, N, na);
  if (!restricted) aufbau(fb, Vb, eb, Db, N, nb);
  if (!master) return;
  // The total density (restricted: twice the alpha one).
  std::vector<double> P = Da;
  for (int64_t p = 0; p < np; ++p) P[p] = restricted ? 2 * Da[p] : Da[p] + Db[p];
  if (print == 3) {
    prvec(Va.data(), ea.data(), N, N);
    if (!restricted) prvec(Vb.data(), eb.data(), N, N);
  } else if (print == 4) {
    std::printf("D:\n");
    prmat(P.data(), N, 0, 6);
  } else if (print == 5) {
    // The spin density S = D_beta - D_alpha; the bond indices sum its squares.
    std::vector<double> S;
    if (!restricted) {
      S.resize(np);
      for (int64_t p = 0; p < np; ++p) S[p] = Db[p] - Da[p];
    }
    qm_n3_bond2(P.data(), restricted ? nullptr : S.data(), mol->xyz, off.data(), mol->z, Nr, 0.0625);
  } else if (print == 6) {
    std::vector<double> d(Nr, 0.0), dd(packed_size(Nr), 0.0);
    qm_qq(d.data(), dd.data(), Va.data(), ea.data(), off.data(), na, Nr);
    if (!restricted) {
      qm_qq(d.data(), dd.data(), Vb.data(), eb.data(), off.data(), nb, Nr);
    } else {
      for (double& x : d) x *= 2;
      for (double& x : dd) x *= 2;
    }
    std::printf("d:\n");
    prmat(d.data(), Nr, 1, 6);
    std::printf("dd:\n");
    prmat(dd.data(), Nr, 0, 6);
  }
}

}  // namespace qv
