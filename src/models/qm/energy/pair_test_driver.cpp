// The test of the distributed pair machinery. The work division is the
// random cell division rather than the QM_N3 domains so that the lists
// cross processes in ways the domains would not; every distributed build
// must still equal the single-process one over all pairs of the molecule.
// The density is the aufbau density of the core matrix, measured from the
// reference occupations as in the QM_N3 SCF; any density would do.
//
// The distributed exchange-type kernels apply no factor and the
// single-process ones -x/2: the distributed results are scaled by -1/2 and
// compared with x = 1, so that a zero difference means equal Fock terms.
//
// Tests: tests/decks/model_energies/qm_pair_test_water.in and
// qm_pair_test_formaldehyde.in (1, 2 and 3 processes).
#include "models/qm/energy/pair_test_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/pairs/cell_division.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_core.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/n3/n3_tensors.hpp"
#include "models/qm/energy/n3/n3_work.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

void broadcast(std::vector<int32_t>& v) { mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgInt32, 0, 'b'); }

// Counts, the g list and this process's lists, as the QM_N3 set-up has
// them, on the owners of the cell division; prints the lists.
void lists(QmN3Setup& s, const double* xyz, const int32_t* Z, const char* qd, int n, int charge, int mult) {
  s.n = n;
  s.off0.assign(n + 1, 0), s.off1.assign(n + 1, 0), s.off2.assign(n + 1, 0);
  qm_num(s.off0.data(), s.off1.data(), s.off2.data(), nullptr, &s.N, &s.N1, &s.N2, Z, qd, n);
  s.Ne0 = qm_Ne0(Z, qd, n);
  s.Nb = (s.Ne0 - charge - mult + 1) / 2;
  s.Na = mult + s.Nb - 1;
  s.Nt = int64_t{s.N} * (s.N + 1) / 2;
  if (mult < 1 || s.Nb < 0 || s.Na > s.N)
    stop_together(" QM pair test: %d electrons (charge %d) in multiplicity %d do not fit %d orbitals\n",
                  s.Ne0 - charge, charge, mult, s.N);
  s.R.assign(n > 0 ? n : 1, 0.0);
  if (qm_r0n(s.R.data(), Z, qd, n) < 0) qm_r0n_stop("QM pair test", Z, qd, n);

  s.g.rows.assign(n + 1, 0);
  int32_t total = 0;
  if (master) {
    total = Krr_n2(nullptr, s.g.rows.data(), xyz, s.R.data(), n);
    std::printf("Nrr=%d\n", total);
  }
  mpi_message(&total, 1, kMsgInt32, 0, 'b');
  s.g.cols.assign(total > 0 ? total : 1, 0);
  if (master) {
    Krr_n2(s.g.cols.data(), s.g.rows.data(), xyz, s.R.data(), n);
    mi_print(s.g.cols.data(), s.g.rows.data(), n, n);
  }
  broadcast(s.g.rows);
  broadcast(s.g.cols);
  s.g.cols.resize(total);

  s.owner.assign(n > 0 ? n : 1, 0);
  std::vector<double> centres(3 * static_cast<size_t>(Nproc));
  qm_mcell_n(s.owner.data(), centres.data(), xyz, n, Nproc, 10000, 0.5, 0);
  s.owner.resize(n);
  if (master) {
    std::vector<int32_t> atoms(n > 0 ? n : 1), starts(Nproc + 1, 0);
    ilist(atoms.data(), starts.data(), s.owner.data(), n, Nproc);
    std::printf("krp:\n");
    mi_print(atoms.data(), starts.data(), n, Nproc);
  }

  auto share = [&](QmN2Pattern& out, int whole_rows) {
    out.rows.assign(n + 1, 0);
    const int count = mi_krrp(nullptr, out.rows.data(), s.g.cols.data(), s.g.rows.data(), s.owner.data(), n, Nproc,
                              Iproc, whole_rows);
    out.cols.assign(count > 0 ? count : 1, 0);
    mi_krrp(out.cols.data(), out.rows.data(), s.g.cols.data(), s.g.rows.data(), s.owner.data(), n, Nproc, Iproc,
            whole_rows);
    out.cols.resize(count);
  };
  share(s.h, 0);
  share(s.r, 1);
  s.k.rows.assign(n + 1, 0);
  const int nk = qm_kvrrp(nullptr, s.k.rows.data(), s.owner.data(), nullptr, nullptr, nullptr, n, Nproc, Iproc);
  s.k.cols.assign(nk > 0 ? nk : 1, 0);
  qm_kvrrp(s.k.cols.data(), s.k.rows.data(), s.owner.data(), nullptr, nullptr, nullptr, n, Nproc, Iproc);
  s.k.cols.resize(nk);
  // Every process prints its own lists (into its own output when asked).
  std::printf("nrri=%d\n", s.h.count());
  mi_print(s.h.cols.data(), s.h.rows.data(), n, n);
  std::printf("nrrj=%d\n", s.r.count());
  mi_print(s.r.cols.data(), s.r.rows.data(), n, n);
  std::printf("nrrv=%d\n", s.k.count());
  mi_print(s.k.cols.data(), s.k.rows.data(), n, n);
  std::fflush(stdout);
}

double largest(const double* a, int64_t count) {
  double m = 0.0;
  for (int64_t k = 0; k < count; ++k) m = std::max(m, std::fabs(a[k]));
  return m;
}

void print_max(const double* a, int64_t count) {
  if (master) std::printf("max=%7.1e\n", largest(a, count));
}

// The single-process stores of the whole molecule (master), without the
// hybrid (ij|ii) and (ij|ij) blocks the option bits may add to the
// single-process stream: the distributed tensors hold the one-centre and
// (ii|jj) blocks only, and the test compares the same model. The pointers
// inside the copied parameter block still address the original's tables,
// which hold the same values.
struct Reference {
  std::vector<int32_t> comb;  // set 0 then set 1, 2n + 1
  std::vector<char> qd;
  std::vector<double> R0, R1, R6;
  static constexpr int kOption = 0;
  Reference(const double* xyz, const int32_t* Z, const char* qmdata, const QmN3Setup& s) : comb(2 * s.n + 1, 0) {
    const int n = s.n;
    qd.assign(qmdata, qmdata + qmp::geti(qmdata, qmp::kBlockBytes));
    qmp::seti(qd.data(), qmp::kTwoCentre, kOption);
    qm_num(comb.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, qd.data(), n);
    int32_t n0 = 0, n1 = 0;
    qm_numR(&n0, &n1, comb.data(), n, kOption, 1);
    R0.assign(n0 > 0 ? n0 : 1, 0.0);
    R1.assign(n1 > 0 ? n1 : 1, 0.0);
    R6.assign(s.Nt > 0 ? s.Nt : 1, 0.0);
    qm_R0n_1p(R0.data(), nullptr, xyz, Z, qd.data(), n, 0);
    qm_R1n_1p(R1.data(), xyz, Z, qd.data(), n, 1, 0);
    qm_R6n_1p(R6.data(), xyz, Z, qd.data(), n);
  }
  // Packed over set 0 and set 1 together: the set-0 rows lead.
  int64_t combined_packed() const {
    const int64_t T = comb.back();
    return T * (T + 1) / 2;
  }
};

}  // namespace

void qm_n3_test0(const double* xyz, const int32_t* Z, const char* qd, int n, int charge, int mult) {
  QmN3Setup s;
  lists(s, xyz, Z, qd, n, charge, mult);
  const int N = s.N, N1 = s.N1, N2 = s.N2;
  const int64_t Nt = s.Nt, N01 = int64_t{N} * N1;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *gc = s.g.cols.data(), *gr = s.g.rows.data(), *kc = s.k.cols.data(), *kr = s.k.rows.data();

  SparseBlockMatrix* Hs = qm_n2_matrix(s.h, o0, n);
  SparseBlockMatrix* H2s = qm_n2_matrix(s.r, o0, n, o2);
  SparseBlockMatrix* H1s = qm_n2_matrix(s.r, o0, n, o1);
  SparseBlockMatrix* Pk = qm_n2_matrix(s.k, o0, n);
  SparseBlockMatrix* K0 = qm_n2_matrix(s.k, o0, n);
  SparseBlockMatrix* K1 = qm_n3_pairs(s.k, o0, o1, n);
  QmN3Tensors t;
  const int nR0 = qm_bnn(nullptr, o0, nullptr, kc, kr, n), nR1 = qm_bnn(nullptr, o0, o1, kc, kr, n);
  QmN3Diag Pd, Jd, J1d;
  Pd.layout(o0, o0, n);
  Jd.layout(o0, o0, n);
  J1d.layout(o1, o0, n);
  std::printf("NH=%d,%d NU=%d NR=%d,%d ND=%d Nd=%d,%d\n", Hs->count, H1s->count, H2s->count, nR0, nR1, Pk->count,
              static_cast<int>(Jd.data.size()), static_cast<int>(J1d.data.size()));
  std::fflush(stdout);

  timer("H", '0');
  timer("H", '-');
  qm_Hn(Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, 0, n);
  qm_Vn(Hs->table, xyz, Z, qd, Hs->col_list, Hs->row_start, gc, gr, 0, n);
  qm_Hn(H2s->table, xyz, Z, qd, H2s->col_list, H2s->row_start, -1, n);
  qm_Hn(H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, 1, n);
  qm_Vn(H1s->table, xyz, Z, qd, H1s->col_list, H1s->row_start, gc, gr, 1, n);
  timer("H", '+');
  timer("H", 'r');
  timer("R", '0');
  timer("R", '-');
  qm_n3_tensors(&t, xyz, Z, qd, s);
  timer("R", '+');
  timer("R", 'r');

  // Master work: H, H1, the density and its reference.
  const int64_t dense = 3 * Nt + N01 + int64_t{N} * N2 + N2 + int64_t{N} * N + 3 * int64_t{N} + 1;
  double* w = master ? arena_alloc<double>(dense) : nullptr;
  if (w) clear(w, dense, 0.0);
  double* H = w;
  double* dP = w ? H + Nt : nullptr;
  double* K = w ? dP + Nt : nullptr;
  double* H1 = w ? K + Nt : nullptr;
  double* A2 = w ? H1 + N01 : nullptr;
  double* v = w ? A2 + int64_t{N} * N2 : nullptr;
  double* C = w ? v + N2 : nullptr;
  double* e = w ? C + int64_t{N} * N : nullptr;
  double* p0 = w ? e + N : arena_alloc<double>(N > 0 ? N : 1);
  double* d6 = w ? p0 + N : arena_alloc<double>(N > 0 ? N : 1);

  mi_movANN(H, Hs->table, o0, o0, Hs->col_list, Hs->row_start, n, n, kStorePacked, 0, 0);
  if (N2 > 0) {
    mi_movANN(A2, H2s->table, o2, o0, H2s->col_list, H2s->row_start, n, n, kStoreTransposed, 0, 0);
    if (master) qm_fs(v, Z, qd, n);
    qm_n3_H2(H, A2, v, o0, N, N2, n);
  }
  if (N1 > 0) mi_movANN(H1, H1s->table, o1, o0, H1s->col_list, H1s->row_start, n, n, kStoreTransposed, 0, 0);

  // Aufbau density of H: Na alpha and Nb beta orbitals from the lowest.
  if (master) std::copy_n(H, Nt, dP);
  diagonalize(dP, C, e, N);
  if (master) clear(dP, Nt, 0.0);
  multiply(C, C, dP, N, s.Na, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  multiply(C, C, dP, N, s.Nb, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master) {
    qm_d0(p0, Z, qd, n);
    for (int i = 0; i < N; ++i) dP[int64_t{i} * (i + 3) / 2] -= p0[i];
    mi_movA0n(dP, Pd.table.data(), o0, o0, n, kStorePacked, 1);
  }
  Pd.broadcast();

  // Coulomb-type terms.
  qm_FJn(Jd.table.data(), Pd.table.data(), t.R0, o0, o1, kc, kr, 0, n);
  qm_F6Jn(Jd.table.data(), Pd.table.data(), t.R6->table, o0, kc, kr, n);
  Jd.sum();
  mpi_message(p0, N, kMsgDouble, 0, 'b');
  clear(d6, N, 0.0);
  qm_F6J0n(d6, p0, t.R6->table, o0, kc, kr, n);
  mpi_message(d6, N, kMsgDouble, 0, '+');
  qm_FJn(J1d.table.data(), Pd.table.data(), t.R1, o0, o1, kc, kr, 1, n);
  J1d.sum();

  // Exchange-type terms.
  mi_movANN(dP, Pk->table, o0, o0, Pk->col_list, Pk->row_start, n, n, kStorePacked, 0, 1);
  qm_FKn(K0->table, Pk->table, t.R0, o0, o1, K0->col_list, Pk->col_list, kc, K0->row_start, Pk->row_start, kr, 0, n);
  qm_F6Kn(K0->table, Pk->table, t.R6->table, o0, K0->col_list, kc, K0->row_start, kr, n);
  qm_FKn(K1->table, Pk->table, t.R1, o0, o1, K1->col_list, Pk->col_list, kc, K1->row_start, Pk->row_start, kr, 1, n);
  mi_movANN(K, K0->table, o0, o0, K0->col_list, K0->row_start, n, n, kStorePacked, 0, 0);
  double* K1d = master ? arena_alloc<double>(N01 > 0 ? N01 : 1) : nullptr;
  if (N1 > 0) mi_movANN(K1d, K1->table, o1, o0, K1->col_list, K1->row_start, n, n, kStoreTransposed, 1, 0);

  if (master) {
    const Reference ref(xyz, Z, qd, s);
    const int64_t T = ref.combined_packed();
    std::vector<double> F(T > 0 ? T : 1, 0.0), G(N01 > 0 ? N01 : 1, 0.0), c(N > 0 ? N : 1, 0.0);
    std::vector<double> J(Nt > 0 ? Nt : 1, 0.0), J1(N01 > 0 ? N01 : 1, 0.0);
    mi_movA0n(J.data(), Jd.table.data(), o0, o0, n, kStorePacked, 0);
    if (N1 > 0) mi_movA0n(J1.data(), J1d.table.data(), o1, o0, n, kStoreTransposed, 0);

    qm_FJ0_1p(F.data(), dP, ref.R0.data(), ref.comb.data(), n, ref.kOption);
    qm_F6J_1p(F.data(), dP, ref.R6.data(), N);
    add(J.data(), F.data(), Nt, -1.0);
    print_max(J.data(), Nt);

    std::vector<double> B(Nt > 0 ? Nt : 1, 0.0), D6(Nt > 0 ? Nt : 1, 0.0);
    for (int i = 0; i < N; ++i) B[int64_t{i} * (i + 3) / 2] = p0[i];
    qm_F6J_1p(D6.data(), B.data(), ref.R6.data(), N);
    for (int i = 0; i < N; ++i) c[i] = D6[int64_t{i} * (i + 3) / 2] - d6[i];
    print_max(c.data(), N);

    if (N1 > 0) qm_FJ10_1p(G.data(), dP, ref.R1.data(), ref.comb.data(), n, 0);
    add(J1.data(), G.data(), N01, -1.0);
    print_max(J1.data(), N01);

    std::fill(F.begin(), F.end(), 0.0);
    qm_FK0_1p(F.data(), dP, ref.R0.data(), ref.comb.data(), n, ref.kOption, 1.0);
    qm_F6K_1p(F.data(), dP, ref.R6.data(), N, 1.0);
    scale(K, Nt, -0.5);
    add(K, F.data(), Nt, -1.0);
    print_max(K, Nt);

    std::fill(G.begin(), G.end(), 0.0);
    if (N1 > 0) qm_FK10_1p(G.data(), dP, ref.R1.data(), ref.comb.data(), n, 1.0);
    scale(K1d, N01, -0.5);
    add(K1d, G.data(), N01, -1.0);
    print_max(K1d, N01);
    std::fflush(stdout);
  }

  if (master) arena_free(K1d);
  if (master)
    arena_free(w);
  else
    arena_free(p0);
  arena_free(t.R0);
  arena_free(Hs);
}

}  // namespace qv
