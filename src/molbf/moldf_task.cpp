// The task MOLDF: per-element density-fitting functions fitted to the
// training molecules' fit data, and the molecules described by them.
//
// Each molecule file holds the groups "ndf" (atoms and fit-function counts),
// "sdf" (multipole integrals of the primitive functions) and "dfit" (metric
// "a", response "w", projections "v", charge vector "s") of a DFIT run. The
// functions start from the weighted eigenproblem (or a read "at_d" group),
// are optimised, oriented so that one function per l carries the multipole,
// and written as atom fit files or "$at_d"; the fit errors and atomic
// multipoles of every molecule follow, with "$multipole" files or "$mdf"
// groups, and optionally the comparison of the fitted atoms.
// Input group "moldf" (master):
//   key           type    default   meaning
//   "polarize"    double  0         weight of the polarisation errors
//   "read"        int     0         start from the group "at_d" of the deck
//   "iterations"  int     128       per optimiser run; <= 0: no fitting
//   "tolerance"   double  2^-20     largest step component at convergence
//   "trust"       double  0.0625    largest step component
//   "numeric"     int     0         Hessian from differences of the gradient
//   "type"        int     0         compare the fitted atoms at the end
//   "save"        int     1         0 "$multipole" files, > 0 "$mdf" groups, < 0 neither
//   "atom"        text    ""        atom fit file template (%d); empty: "$at_d"
//   "molecule"    text    ""        molecule file template (%s); "-": standard output
//   "print"       int     0         optimiser print level
// The templates are checked before any work (fit_output.hpp).
// Tested by the decks tests/decks/molecule/moldf_*.
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atom_fit_rotation.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/coefficient_groups.hpp"
#include "molbf/fit_errors.hpp"
#include "molbf/fit_evaluation.hpp"
#include "molbf/fit_functions.hpp"
#include "molbf/fit_optimiser.hpp"
#include "molbf/fit_orientation.hpp"
#include "molbf/fit_output.hpp"
#include "molbf/function_prints.hpp"
#include "molbf/molbf.hpp"
#include "molbf/molecule_list.hpp"
#include "molbf/orbital_response.hpp"
#include "molbf/training_files.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxMolecules = 8192;
constexpr int kNameLength = 256;
constexpr int kTemplateLength = 128;
constexpr int kHalvings = 16;
constexpr char kGroup[] = "moldf";
constexpr char kElementGroup[] = "atom";
constexpr char kValueGroup[] = "sdf";
constexpr char kAtomGroup[] = "ndf";
constexpr char kFitGroup[] = "dfit";
constexpr char kFunctionGroup[] = "at_d";

struct MoldfInput {
  double polarize = 0.0;
  int32_t flags[5] = {0, 0, 128, 0, 1};  // read, numeric, iterations, type, save: broadcast
  double tolerance = 9.5367431640625e-07;  // 2^-20
  double trust = 0.0625;
  int32_t print = 0;
  char atom[kTemplateLength] = "";
  char molecule[kTemplateLength] = "";
};

void read_input(MoldfInput& in) {
  if (master) {
    if (namelist(stdin, kGroup,
                 {{"polarize", kGroupReal, 1, &in.polarize},
                  {"read", kGroupInt, 1, &in.flags[0]},
                  {"numeric", kGroupInt, 1, &in.flags[1]},
                  {"iterations", kGroupInt, 1, &in.flags[2]},
                  {"type", kGroupInt, 1, &in.flags[3]},
                  {"save", kGroupInt, 1, &in.flags[4]},
                  {"tolerance", kGroupReal, 1, &in.tolerance},
                  {"trust", kGroupReal, 1, &in.trust},
                  {"print", kGroupInt, 1, &in.print},
                  {"atom", kGroupText, kTemplateLength, in.atom},
                  {"molecule", kGroupText, kTemplateLength, in.molecule}}) != 0)
      stop();  // the reader named the group and the word
    if (in.molecule[0] == '\0') in.flags[4] = -1;
    mdf_template_check(kMdfAtomKey, in.atom, 'd', false);
    if (in.flags[4] >= 0) mdf_template_check(kMdfMoleculeKey, in.molecule, 's', in.flags[4] > 0);
    std::printf(" w1 = %10.8lf\n\n", in.polarize);
  }
  mpi_message(&in.polarize, 1, kMsgDouble, 0, 'b');
  mpi_message(in.flags, 5, kMsgInt32, 0, 'b');
}

// The atom comparison over the molecules' blocks a, v, s with the given
// electron counts and per-element counts.
void compare_atoms(const MbfMoleculeList& list, const std::vector<int32_t*>& elements, const std::vector<int32_t>& Nq,
                   const std::vector<double*>& a, const std::vector<double*>& v, const std::vector<double*>& s,
                   const std::vector<int32_t>& electrons, const std::vector<int32_t>& owners,
                   const int32_t* const* counts, const int32_t* L, int K) {
  int64_t T1 = 0, T2 = 0;
  int A = 0;
  for (int i = 0; i < K; ++i)
    for (int j = 0; j < Nq[i]; ++j) {
      const int64_t nf = mbf_nf1(counts[elements[i][j]], L[elements[i][j]]);
      T1 += nf, T2 += nf * (nf + 1) / 2, ++A;
    }
  if (master) std::printf("\n\n %d atoms\n N=%lld,%lld\n", A, static_cast<long long>(T1), static_cast<long long>(T2));
  std::vector<AtomFitRecord> rec(A), sorted(A);
  std::vector<double> data(T1 + T2, 0.0), pop(A, 0.0);
  int64_t at = 0;
  for (int i = 0, r = 0; i < K; ++i)
    for (int j = 0; j < Nq[i]; ++j, ++r) {
      AtomFitRecord& x = rec[r];
      x.element = elements[i][j], x.molecule = i, x.atom = j, x.L = L[x.element], x.counts = counts[x.element];
      x.nf = static_cast<int32_t>(mbf_nf1(x.counts, x.L));
      x.coefficients = data.data() + at;
      x.metric = x.coefficients + x.nf;
      at += x.nf + static_cast<int64_t>(x.nf) * (x.nf + 1) / 2;
    }
  for (int i = 0, r = 0; i < K; r += Nq[i], ++i)
    if (owners[i] == Iproc) atdf_c_1p(&rec[r], &pop[r], a[i], v[i], s[i], Nq[i], electrons[i]);
  mpi_message(data.data(), T1 + T2, kMsgDouble, 0, '+');
  mpi_message(data.data(), T1 + T2, kMsgDouble, 0, 'b');
  mpi_message(pop.data(), A, kMsgDouble, 0, '+');
  mpi_message(pop.data(), A, kMsgDouble, 0, 'b');
  for (int r = 0; r < A; ++r) rec[r].population = pop[r];
  std::vector<int32_t> idx(A), tmp(A);
  if (master && A > 0) icsort(rec.data(), idx.data(), tmp.data(), atdf_cmp, sizeof(AtomFitRecord), A);
  mpi_message(idx.data(), A, kMsgInt32, 0, 'b');
  for (int r = 0; r < A; ++r) sorted[r] = rec[idx[r]];
  int32_t starts[kMbfElements + 1];
  const int g = atdf_na(sorted.data(), starts, A);
  if (master) {
    std::printf("\n %3d\n", g);
    for (int k = 0; k < g && A > 0; ++k)
      std::printf("  %2s %d %5d\n", atsymb(sorted[starts[k]].element), sorted[starts[k]].L, starts[k + 1] - starts[k]);
    for (int k = 0; k < g && A > 0; ++k) {
      std::printf("\n");
      for (int r = starts[k]; r < starts[k + 1]; ++r)
        std::printf(" %2s %-24s %2d %10.6lf\n", atsymb(sorted[r].element), list.names[sorted[r].molecule],
                    sorted[r].atom + 1, sorted[r].population);
    }
    std::fflush(stdout);
  }
  for (int k = 0; k < g && A > 0; ++k) {
    const int m = starts[k + 1] - starts[k];
    const AtomFitRecord* first = &sorted[starts[k]];
    if (master) std::printf("\n\n  %2s %5d\n", atsymb(first->element), m);
    std::vector<double> D(static_cast<size_t>(m) * (m + 1) / 2, 0.0);
    atdf_daa(D.data(), first, m);
    if (!master) continue;
    std::printf("R:\n");
    prmat(D.data(), m, 0, 0);
    for (int r = 0; r < m; ++r) {
      std::printf(" %2s %-24s %2d", atsymb(first[r].element), list.names[first[r].molecule], first[r].atom + 1);
      if (r == 0)
        std::printf("\n");
      else
        prmat(&D[static_cast<size_t>(r) * (r + 1) / 2], 1, r, 0);
    }
  }
}

}  // namespace

void MolDF() {
  int32_t* mark = arena_alloc<int32_t>(1);  // everything taken below goes with it
  MoldfInput in;
  if (master) std::printf("\n Mol. D.F.\n");
  read_input(in);
  const int read = in.flags[0], numeric = in.flags[1], iterations = in.flags[2], type = in.flags[3],
            save = in.flags[4];

  MbfMoleculeList list;
  int32_t K = 0;
  if (master) {
    K = mbf_list(list, stdin, true, kMaxMolecules, kNameLength);
    if (K < 1) stopf(" $file: no molecules to fit");
    std::printf("\n %d molecules\n", K);
    std::fflush(stdout);
  }
  mpi_message(&K, 1, kMsgInt32, 0, 'b');
  std::vector<double> w(K);
  if (master) std::copy(list.weights, list.weights + K, w.begin());
  mpi_message(w.data(), K, kMsgDouble, 0, 'b');

  // Element rows, values and the molecules' atoms; no core functions here.
  int32_t L[kMbfElements], qo[kMbfElements];
  int32_t *n[kMbfElements], *c[kMbfElements], *o[kMbfElements], *v[kMbfElements];
  MbfAtomSets sets;
  sets.L = L, sets.n = n, sets.c = c, sets.o = o, sets.v = v;
  std::vector<int32_t> Nq(K), Nf(K), Nc(K), No(K), Nv(K), occupied(2 * K), owners(K), electrons(K);
  std::vector<int32_t*> elements(K);
  std::vector<double*> values(static_cast<size_t>(kMbfElements) * kMbfSlots, nullptr);
  MbfMoleculeData data;
  data.Nq = Nq.data(), data.Nf = Nf.data(), data.Nc = Nc.data(), data.No = No.data(), data.Nv = Nv.data();
  data.occupied = occupied.data(), data.elements = elements.data();
  mbf_inpatmol(values.data(), sets, qo, data, list, stdin, kElementGroup, kValueGroup, kAtomGroup, K);
  double** sdf[kMbfElements];
  for (int z = 0; z < kMbfElements; ++z) {
    sdf[z] = values.data() + static_cast<size_t>(z) * kMbfSlots;
    for (int l = 0; l <= L[z]; ++l) c[z][l] = 0;
  }
  for (int i = 0; i < K; ++i) electrons[i] = occupied[2 * i] + occupied[2 * i + 1];
  if (master) {
    std::vector<int32_t> present, Lp, qp;
    std::vector<const int32_t*> np, cp, op, vp;
    for (int z = 0; z < kMbfElements; ++z)
      if (L[z] >= 0) present.push_back(z), Lp.push_back(L[z]), np.push_back(n[z]), cp.push_back(c[z]),
          op.push_back(o[z]), vp.push_back(v[z]), qp.push_back(qo[z]);
    mbf_print_nf(np.data(), cp.data(), op.data(), vp.data(), nullptr, present.data(), qp.data(), nullptr, Lp.data(),
                 static_cast<int>(present.size()), 0);
    std::vector<double> cost(K), loads(Nproc);
    for (int i = 0; i < K; ++i) cost[i] = std::pow(static_cast<double>(Nf[i]), 3);
    cost_opt(loads.data(), owners.data(), cost.data(), K, Nproc);
  }
  mpi_message(owners.data(), K, kMsgInt32, 0, 'b');

  std::vector<double*> a(K), wr(K), vv(K), s(K);
  double** const blocks[4] = {a.data(), wr.data(), vv.data(), s.data()};
  const char* const keys[4] = {"a", "w", "v", "s"};
  const int modes[4] = {0, 0, 4, 1};
  mbf_inpfmol(blocks, Nf.data(), list, kFitGroup, keys, modes, K);
  const int32_t* const* counts = n;

  if (iterations > 0) {
    double **C[kMbfElements], **mp[kMbfElements];
    double **Cp = nullptr, **mpp = nullptr;
    const int64_t nC = mbf_clmem(C, &Cp, n, L, kMbfElements, kMbfSquare);
    mbf_clmem(mp, &mpp, n, L, kMbfElements, kMbfVector);
    double* C0[kMbfElements];
    mbf_c0mem(C0, n, L, kMbfElements);
    std::vector<double> errors(2 * K, 0.0), ref(2 * K, 0.0);
    std::vector<const double*> ac(a.begin(), a.end()), vc(vv.begin(), vv.end());
    std::vector<const int32_t*> el(elements.begin(), elements.end());
    const char* const* names = master ? list.names : nullptr;
    auto optimise = [&](int include_c0, const int32_t* const* oc) {
      mdf_opt(errors.data(), ref.data(), C0, C, sdf, ac.data(), in.polarize, in.trust, in.tolerance, vc.data(),
              w.data(), el.data(), Nq.data(), electrons.data(), names, owners.data(), qo, n, c, oc, L, K,
              kMbfElements, include_c0, iterations, kHalvings, numeric, in.print);
    };
    if (read != 0) {
      if (master) {
        mbf_c10(C, n, L, kMbfElements);
        if (mbf_read_ca(stdin, kFunctionGroup, C0, C, n, c, o, nullptr, qo, L, nullptr, kMbfElements) < 0) stop();
      }
      mdf_C1(C, C0, sdf, ac.data(), w.data(), el.data(), Nq.data(), owners.data(), qo, n, c, o, L, K, kMbfElements);
      if (master) mbf_prm(C, nullptr, C0, n, qo, L, kMbfElements, 1, 0);
      mdf_E0(ref.data(), ac.data(), vc.data(), el.data(), Nq.data(), names, in.polarize, owners.data(), n, L, K,
             kMbfElements);
    } else {
      mdf_C0(ref.data(), C, mp, C0, sdf, ac.data(), vc.data(), in.polarize, w.data(), el.data(), Nq.data(), names,
             owners.data(), qo, n, L, K, kMbfElements, 0);
      mpi_message(ref.data(), 2 * int64_t{K}, kMsgDouble, 0, 'b');
      optimise(1, nullptr);
      mdf_C0(ref.data(), C, mp, C0, sdf, ac.data(), vc.data(), in.polarize, w.data(), el.data(), Nq.data(), names,
             owners.data(), qo, n, L, K, kMbfElements, 1);
      optimise(0, o);
    }
    mpi_message(ref.data(), 2 * int64_t{K}, kMsgDouble, 0, 'b');  // summed onto the master only
    optimise(1, o);
    if (master) mbf_so(C, mp, sdf, n, c, o, L, kMbfElements);
    mpi_message(Cp[0], nC, kMsgDouble, 0, 'b');
    if (master) {
      mbf_prm(C, mp, C0, n, qo, L, kMbfElements, 1, 0);
      if (in.atom[0] != '\0') {
        mbf_atsave(in.atom, C0, C, n, c, o, L, qo, kMbfElements);
      } else {
        std::printf("\n$%s\n", kFunctionGroup);
        mbf_print_ca(C0, C, n, c, o, nullptr, qo, L, kMbfElements);
        std::printf("$end\n");
      }
    }
    std::vector<double*> X(K, nullptr);
    mdf_eval(errors.data(), X.data(), C0, C, sdf, ac.data(), vc.data(), el.data(), Nq.data(), electrons.data(),
             owners.data(), n, c, o, L, K);
    if (master) {
      for (int k = 0; k < 2 * K; ++k) errors[k] += ref[k];
      std::vector<const double*> Xc(X.begin(), X.end());
      mdf_print(list.names, errors.data(), Xc.data(), mp, el.data(), Nq.data(), c, o, L, K, 0);
      mdf_print(list.names, errors.data(), Xc.data(), mp, el.data(), Nq.data(), c, o, L, K, 1);
      if (save == 0) mdf_o_d(in.molecule, list.names, Xc.data(), mp, el.data(), Nq.data(), c, o, L, K);
    }
    arena_free(X[0]);
    if (type != 0 || save > 0) {
      mdf_Vo(a.data(), wr.data(), vv.data(), s.data(), C0, C, el.data(), Nq.data(), L, n, c, o, owners.data(), K, 1);
      for (int i = 0; i < K; ++i) electrons[i] -= mdf_nq(qo, elements[i], Nq[i]);
      if (save > 0) {
        std::vector<double*> d(K, nullptr);
        mdf_do(d.data(), ac.data(), vc.data(), const_cast<const double* const*>(s.data()), el.data(), Nq.data(),
               electrons.data(), owners.data(), o, L, K);
        std::vector<const double*> dc(d.begin(), d.end()), Wc(wr.begin(), wr.end());
        mdf_w_dV(in.molecule, master ? list.names : nullptr, dc.data(), ac.data(), Wc.data(), mp, o, L, el.data(),
                 Nq.data(), owners.data(), K);
        double* first = nullptr;
        for (int i = 0; i < K && first == nullptr; ++i) first = d[i];
        arena_free(first != nullptr ? first : d[0]);
      }
      counts = o;
    }
  }
  if (type != 0) compare_atoms(list, elements, Nq, a, vv, s, electrons, owners, counts, L, K);
  arena_free(mark);
}

}  // namespace qv
