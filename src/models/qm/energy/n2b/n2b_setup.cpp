// Hybrid-orbital SCF set-up. The atoms are divided into one part per
// process with the set-0 block sizes as weights and every part into its own
// domains, so that a process owns whole domains; a domain pair takes its
// owner by the alternating rule and every atom pair the owner of its domain
// pair, so that the blocks of one domain pair lie on one process.
//
// Tests: tests/models/qm/energy/n2b_setup_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b_setup.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/domains/domain_division.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"

namespace qv {
namespace {

// Both the Heff product and the coupling filter pass this measure, so the thresholds z and b1 are
// compared with the same kind of block norm.
constexpr int kFrobenius = 2;  // block measure of the filtered products

// The length comes from the local vector and nothing is resized here, so every process must have
// given v the same size before the call.
void broadcast(std::vector<int32_t>& v) { mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgInt32, 0, 'b'); }

// Two passes over the pattern a: the call with null columns counts the pairs whose owner is Iproc,
// the second fills their columns. At least one element is kept in between because data() of an
// empty vector may be null, which would ask for counting again. full = 0 gives the pairs j <= i, 1
// both triangles.
void owned(QmN2Pattern& out, const QmN2Pattern& a, const std::vector<int32_t>& owner, int n, int full) {
  out.rows.assign(n + 1, 0);
  const int total = mi_km1p(nullptr, out.rows.data(), a.cols.data(), owner.data(), a.rows.data(), n, Iproc, full);
  out.cols.assign(total > 0 ? total : 1, 0);
  mi_km1p(out.cols.data(), out.rows.data(), a.cols.data(), owner.data(), a.rows.data(), n, Iproc, full);
  out.cols.resize(total);
}

// Runs on every process from the same arguments, so the counts agree without a message; only the
// printing at the end belongs to the master.
void counts(QmN2bSetup& s, const int32_t* Z, const char* qd, const qm_rec::QmControl& ctrl, int charge, int mult,
            QmN2bHeader header) {
  const int n = s.n;
  s.off0.assign(n + 1, 0), s.off1.assign(n + 1, 0), s.off2.assign(n + 1, 0), s.weights.assign(n + 1, 0);
  qm_num(s.off0.data(), s.off1.data(), s.off2.data(), s.weights.data(), &s.N, &s.N1, &s.N2, Z, qd, n);
  s.Ne = qm_Ne0(Z, qd, n);
  // Ten valence electrons with charge 0 and mult 1 give Nb = (10 - 0 - 1 + 1) / 2 = 5 and Na = 5.
  // The closed-shell check has passed by now, so Na equals Nb.
  s.Nb = (s.Ne - charge - mult + 1) / 2;
  s.Na = s.Nb + mult - 1;
  s.mc = ctrl.mc;
  // Both divisions round up. N = 100 functions on 3 processes with mc = 10 give q = 34, then (34 +
  // 9) / 10 = 4 domains per process and nd = 12.
  const int q = (s.N + Nproc - 1) / Nproc;
  s.per_process = (q + s.mc - 1) / s.mc;
  if (s.per_process < 1) s.per_process = 1;  // an empty molecule still has one domain per process
  s.nd = Nproc * s.per_process;
  // An atom with w functions has w (w - 1) / 2 rotation angles, and the weights add up to N, hence
  // (sum w^2 - N) / 2. Blocks of 4 and 1 give (17 - 5) / 2 = 6. The sum is kept in 64 bits until
  // it is halved.
  int64_t squares = 0;
  for (int i = 0; i < n; ++i) squares += int64_t{s.weights[i]} * s.weights[i];
  s.nt = static_cast<int>((squares - s.N) / 2);
  s.z = ctrl.cut[0];
  // The purified density carries the blocks it drops into the commutator
  // F D - D F, whose norm then stalls near z: with the default cut (2^-20)
  // above the default convergence (2^-27) that SCF never converged.
  if (header == QmN2bHeader::purification) s.z = std::min(s.z, ctrl.convergence[0]);
  // Derived after the purification case may have lowered z, so the screen follows it: a z of 2^-20
  // gives 2^-25, one of 2^-27 gives 2^-32.
  s.screen = s.z / 32;
  s.b0 = ctrl.bond[0], s.b1 = ctrl.bond[1];
  s.nb = ctrl.nb, s.nmax = ctrl.nmax;
  s.option = ctrl.option[0];
  // A negative option selects 1; zero is kept as given.
  if (s.option < 0) s.option = 1;
  if (!master) return;
  std::printf("\n SCF: No=%d,%d N=%d N1=%d\n", s.Na, s.Nb, s.N, s.N1);
  std::printf(" m=%d n=%d\n", s.mc, s.nd);
  if (header != QmN2bHeader::purification) std::printf(" bh=%8.6lf,%8.6lf nb=%d\n", s.b0, s.b1, s.nb);
  std::printf(" z=%1a,%1a\n", s.z, s.z / 32);
  if (header == QmN2bHeader::purification) std::printf(" NI=%d\n", std::max(ctrl.nf, 1));
  std::fflush(stdout);
}

// The master alone divides the atoms and sends the result, so all processes work with one and the
// same division. The tables are sized on every process first, as broadcast needs equal lengths;
// with no atoms the zeros set here are what is sent.
void division(QmN2bSetup& s, const double* xyz) {
  const int n = s.n, d = s.per_process;
  s.process.assign(n > 0 ? n : 1, 0), s.porder.assign(n > 0 ? n : 1, 0), s.pstart.assign(Nproc + 1, 0);
  s.domain.assign(n > 0 ? n : 1, 0), s.order.assign(n > 0 ? n : 1, 0), s.dstart.assign(s.nd + 1, 0);
  s.dproc.assign(s.nd, 0);
  if (master && n > 0) {
    qm_mdiv(s.process.data(), s.porder.data(), s.pstart.data(), s.weights.data(), xyz, n, Nproc, 0, 0, 0);
    // The second level reorders atoms within each part's slice of this copy, while porder keeps
    // the order of the first level.
    s.order = s.porder;
    // Domains are numbered through all parts: with d = 4, part 2 holds domains 8 to 11. The
    // offsets p * d and pstart[p] put each part's result into the global numbering, and dproc then
    // maps these domains back to process p.
    for (int p = 0; p < Nproc; ++p) {
      qm_mdiv(s.domain.data(), s.order.data() + s.pstart[p], s.dstart.data() + p * d, s.weights.data(), xyz,
              s.pstart[p + 1] - s.pstart[p], d, 1, p * d, s.pstart[p]);
      for (int k = 0; k < d; ++k) s.dproc[p * d + k] = p;
    }
  }
  for (auto* v : {&s.process, &s.porder, &s.pstart, &s.domain, &s.order, &s.dstart, &s.dproc}) broadcast(*v);
  // Drops the one-element padding of an empty molecule; dstart and dproc have at least one domain
  // per process and need none.
  s.process.resize(n), s.porder.resize(n), s.domain.resize(n), s.order.resize(n);
}

// Each stage has its timer, reported as soon as it ends.

void pairs(QmN2bSetup& s, const char* word, const double* xyz, const int32_t* Z, const char* qd, QmN2bHeader header) {
  const int n = s.n;
  const bool timed = header != QmN2bHeader::orbitals;
  if (timed) stage_begin("rr");
  s.r0.assign(n > 0 ? n : 1, 0.0);
  // The radii decide the pair list, so a negative result stops the run here, before any pair is
  // searched.
  if (qm_r0n(s.r0.data(), Z, qd, n) < 0) qm_r0n_stop(word, Z, qd, n);
  s.rr.rows.assign(n + 1, 0);
  // Counted first and filled second, like the owned patterns. Every process builds the whole list,
  // which is why it is not broadcast.
  const int nrr = Krr_n1p(nullptr, s.rr.rows.data(), xyz, s.r0.data(), n, 1);
  s.rr.cols.assign(nrr > 0 ? nrr : 1, 0);
  Krr_n1p(s.rr.cols.data(), s.rr.rows.data(), xyz, s.r0.data(), n, 1);
  s.rr.cols.resize(nrr);
  if (master) {
    if (header == QmN2bHeader::hybrid)
      std::printf(" Nr=%d Nrr=%d nr=%d\n", n, nrr, n > 0 ? nrr / n : 0);
    else
      std::printf(" Nr=%d\n Nrr=%d nr=%d\n", n, nrr, n > 0 ? nrr / n : 0);
  }
  if (timed) stage_end("rr");

  s.bb.rows.assign(s.nd + 1, 0);
  int32_t nbb = 0;
  // The domain pairs are found on the master only. Their number is sent ahead of the lists because
  // the other processes must size bb.cols before they can receive it.
  if (master) nbb = mi_kccrr(nullptr, s.bb.rows.data(), s.rr.cols.data(), s.rr.rows.data(), s.order.data(),
                             s.dstart.data(), s.domain.data(), n, s.nd);
  mpi_message(&nbb, 1, kMsgInt32, 0, 'b');
  s.bb.cols.assign(nbb > 0 ? nbb : 1, 0);
  if (master) {
    mi_kccrr(s.bb.cols.data(), s.bb.rows.data(), s.rr.cols.data(), s.rr.rows.data(), s.order.data(), s.dstart.data(),
             s.domain.data(), n, s.nd);
    if (header == QmN2bHeader::purification)
      std::printf(" Ncch=%d nch=%d\n", nbb, nbb / s.nd);
    else if (header == QmN2bHeader::orbitals)
      std::printf(" Ncc=%d nc=%d\n", nbb, nbb / s.nd);
    else
      std::printf(" Nbb=%d nb=%d\n", nbb, nbb / s.nd);
    std::fflush(stdout);
  }
  broadcast(s.bb.rows);
  broadcast(s.bb.cols);
  s.bb.cols.resize(nbb);

  // Owners are given to domain pairs first and then passed down to the atom pairs inside them. bb
  // was built from rr, so the domain pair of every listed atom pair is present.
  s.obb.assign(nbb > 0 ? nbb : 1, 0);
  mi_p2m(s.obb.data(), s.bb.cols.data(), s.bb.rows.data(), s.dproc.data(), Nproc, s.nd);
  s.orr.assign(nrr > 0 ? nrr : 1, -1);
  mi_kpcc(s.orr.data(), s.rr.cols.data(), s.rr.rows.data(), s.obb.data(), s.bb.cols.data(), s.bb.rows.data(),
          s.domain.data(), n, s.nd);
  s.obb.resize(nbb), s.orr.resize(nrr);
  // Both patterns use the same owner table, so a pair j <= i in G is also in M on the same
  // process.
  owned(s.G, s.rr, s.orr, n, 0);
  owned(s.M, s.rr, s.orr, n, 1);
}

}  // namespace

void qm_n2b_closed_shell(const char* word, int mult) {
  if (mult != 1) stop_together(" theory %s: closed shell only; multiplicity %d\n", word, mult);
}

// The order is binding: mc is checked before counts divides by it, counts supplies the weights and
// nd that division needs, and pairs needs the domains and their processes from division.
void qm_n2b_setup(QmN2bSetup* sp, const char* word, const double* xyz, const int32_t* Z, const char* qd,
                  const qm_rec::QmControl& ctrl, int n, int charge, int mult, QmN2bHeader header) {
  qm_n2b_closed_shell(word, mult);
  const int32_t mc = ctrl.mc;
  if (mc < 1) stop_together(" theory %s: scf key \"mc\" = %d; it must be at least 1\n", word, mc);
  QmN2bSetup& s = *sp;
  s.n = n;
  counts(s, Z, qd, ctrl, charge, mult, header);
  division(s, xyz);
  pairs(s, word, xyz, Z, qd, header);
}

SparseBlockMatrix* qm_n2b_couplings(const SparseBlockMatrix* H, const QmN2bSetup& s) {
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix* Hk = nullptr;
  // Weak blocks are removed first, so that only those above b1 are spread into whole rows. H must
  // have set 0 on both sides, since o0 describes its rows and its columns.
  mi_movmmz(&Hk, H->table, o0, o0, H->col_list, H->row_start, s.b1, 0, s.n, kFrobenius);
  return mi_movmma(Hk->table, Hk->col_list, Hk->row_start, o0, o0, s.domain.data(), s.dproc.data(), s.n, s.nd, 1, 0);
}

void qm_n2b_fixed_terms(QmN2bFixed* fp, const QmN2bSetup& s, const double* field, const double* xyz,
                        const int32_t* Z, const char* qd, int couplings) {
  QmN2bFixed& f = *fp;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *nc = s.rr.cols.data(), *nr = s.rr.rows.data();
  stage_begin("H0");
  double e = 0.0;
  // Each process adds the pairs it owns in G, and the sum is completed on the master, the only one
  // to keep it in E0.
  qm_E0n(&e, xyz, Z, qd, s.G.cols.data(), s.G.rows.data(), nc, nr, n);
  mpi_message(&e, 1, kMsgDouble, 0, '+');
  f.E0 = 0.0;
  for (int c = 0; c < 3; ++c) f.dipole[c] = f.field[c] = 0.0;
  if (master) {
    qm_rd0(f.dipole, xyz, Z, qd, n);
    f.E0 = e;
    for (int c = 0; c < 3; ++c) {
      f.field[c] = field[c];
      f.E0 += f.dipole[c] * field[c];
    }
  }
  // The caller's field is read on the master alone, but every process adds field terms to its own
  // blocks below, so this must come before the qm_Hrn calls.
  mpi_message(f.field, 3, kMsgDouble, 0, 'b');

  // Blocks (i, j): rows of atom i's set 0, columns of atom j's set.
  f.H00 = qm_n2_matrix(s.G, o0, n);
  qm_Hn(f.H00->table, xyz, Z, qd, f.H00->col_list, f.H00->row_start, 0, n);
  qm_Vn(f.H00->table, xyz, Z, qd, f.H00->col_list, f.H00->row_start, nc, nr, 0, n);
  f.H02 = qm_n2_matrix(s.M, o0, n, o2);
  qm_Hn(f.H02->table, xyz, Z, qd, f.H02->col_list, f.H02->row_start, -1, n);
  f.H01 = qm_n2_matrix(s.M, o0, n, o1);
  qm_Hn(f.H01->table, xyz, Z, qd, f.H01->col_list, f.H01->row_start, 1, n);
  qm_Vn(f.H01->table, xyz, Z, qd, f.H01->col_list, f.H01->row_start, nc, nr, 1, n);
  qm_Hrn(f.H00->table, f.field, xyz, Z, qd, f.H00->col_list, f.H00->row_start, 0, n, 0);
  qm_Hrn(f.H01->table, f.field, xyz, Z, qd, f.H01->col_list, f.H01->row_start, 1, n, 0);

  f.Z0.assign(s.N > 0 ? s.N : 1, 0.0);
  f.f01.assign(s.N + s.N1 > 0 ? s.N + s.N1 : 1, 0.0);
  f.f2.assign(s.N2 > 0 ? s.N2 : 1, 0.0);
  qm_d0(f.Z0.data(), Z, qd, n);
  qm_f0(f.f01.data(), Z, qd, n);
  qm_fs(f.f2.data(), Z, qd, n);
  stage_end("H0");

  // Set 2 folded in: only the blocks between different atoms change.
  stage_begin("H");
  // A copy is scaled by f2 so that H02 itself stays unscaled; its transpose T is taken from the
  // unscaled blocks, and f2 therefore enters the product once.
  SparseBlockMatrix* Cs = qm_n2_matrix(s.M, o0, n, o2);
  std::copy_n(f.H02->table[0], f.H02->count, Cs->table[0]);
  mi_mulnm(Cs->table, f.f2.data(), o2, o0, Cs->col_list, Cs->row_start, n);
  SparseBlockMatrix* T = mi_movtm1a(f.H02->table, o2, o0, f.H02->col_list, f.H02->row_start, n, n);
  f.Heff = mi_mulmma(T->table, Cs->table, f.H00->table, T->col_list, Cs->col_list, 1.0, 1.0, s.z, s.screen,
                     f.H00->col_list, T->row_start, Cs->row_start, f.H00->row_start, o0, o2, o0, s.domain.data(),
                     s.dproc.data(), n, s.nd, 1, 1, 0, kFrobenius);
  // The diagonal blocks of the product are cleared before H00 is added. In the opposite order the
  // one-centre blocks of H00 would be lost as well.
  mi_zerm0(f.Heff->table, o0, o0, f.Heff->col_list, f.Heff->row_start, n);
  mi_addmm0(f.Heff->table, f.H00->table, o0, o0, f.Heff->col_list, f.H00->col_list, f.Heff->row_start,
            f.H00->row_start, n, 1.0);
  stage_end("H");

  // One-centre tensors of the owned atoms.
  stage_begin("R0");
  f.pR0.assign(n + 1, nullptr), f.pR1.assign(n + 1, nullptr);
  // The call with a null table returns the storage needed; with the first pointer set to the data,
  // the second call lays out the others. The pointers refer into R0 and R1, so these vectors must
  // not be resized afterwards, and a copied QmN2bFixed would still point into the original.
  f.R0.assign(qm_b0nn(nullptr, o0, nullptr, s.process.data(), n) + 1, 0.0);
  f.R1.assign(qm_b0nn(nullptr, o0, o1, s.process.data(), n) + 1, 0.0);
  f.pR0[0] = f.R0.data(), f.pR1[0] = f.R1.data();
  qm_b0nn(f.pR0.data(), o0, nullptr, s.process.data(), n);
  qm_b0nn(f.pR1.data(), o0, o1, s.process.data(), n);
  qm_R0a(f.pR0.data(), xyz, Z, qd, s.process.data(), nc, nr, n);
  qm_R1a(f.pR1.data(), xyz, Z, qd, s.process.data(), n);
  stage_end("R0");

  // The r^-6 term of the reference diagonal: near pairs of G, the long range
  // between domains (each domain pair once).
  stage_begin("E6");
  f.a6.assign(s.N > 0 ? s.N : 1, 0.0);
  qm_F6Js(f.a6.data(), f.Z0.data(), xyz, Z, qd, o0, s.G.cols.data(), s.G.rows.data(), n);
  // The long range works on one value per atom: d6 condenses the reference occupations, v6 is
  // their potential from the domains, and qm_v60n spreads it over the functions of a6 on top of
  // the near pairs.
  std::vector<double> d6(n > 0 ? n : 1, 0.0), v6(n > 0 ? n : 1, 0.0);
  qm_d60n(d6.data(), f.Z0.data(), Z, qd, n);
  qm_U6J(v6.data(), d6.data(), xyz, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(f.a6.data(), v6.data(), Z, qd, n);
  // Every process holds only its share until here. The total is formed on the master and sent
  // back, because each one adds it to its own diagonal blocks of Heff next.
  mpi_message(f.a6.data(), s.N, kMsgDouble, 0, '+');
  mpi_message(f.a6.data(), s.N, kMsgDouble, 0, 'b');
  mi_addmv(f.Heff->table, f.a6.data(), o0, f.Heff->col_list, f.Heff->row_start, n, 1.0);
  // With a in Heff, the reference occupations would meet their own potential in full, so half is
  // taken off: a = 0.2 with Z0 = 2 lowers E0 by 0.2.
  if (master)
    for (int p = 0; p < s.N; ++p) f.E0 -= 0.5 * f.a6[p] * f.Z0[p];
  stage_end("E6");

  // Made last, so that the block norms compared with b1 include the folded set 2 and the r^-6
  // diagonal.
  if (couplings) f.Hb = qm_n2b_couplings(f.Heff, s);
}

}  // namespace qv
