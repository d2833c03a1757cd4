// The task MOLBF: one minimal set of molecular basis functions per element
// fitted to the Fock matrices of a list of training molecules.
//
// The training files (groups "nbf" and "fmatrix" of an FMATRIX run) give
// each molecule's atoms, F and S. The functions start as the natural
// functions of the weighted, atom-averaged density blocks (or as a read
// "at_c" group), are canonicalised in the averaged Fock blocks, optimised
// in two stages (core and occupied functions; virtual against the
// remaining ones) and printed as "$at_c", which "read" takes back.
// Input group "molbf" (master):
//   key           type    default          meaning
//   "read"        int     0                start from the group "at_c" of the deck
//   "numeric"     int     0                Hessian from differences of the gradient
//   "iterations"  int     64               most evaluations per stage
//   "tolerance"   double  2^-20            largest step component at convergence
//   "trust"       double  0.0625           largest step component
//   "print"       int     0                < 0 quiet, 1 step dumps, 2 function dumps and checks
// An element whose molecules all have weight 0 has no averaged blocks to
// start from: it stops with one line naming it.
// Tested by the decks tests/decks/molecule/molbf_*.
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/coefficient_groups.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/function_prints.hpp"
#include "molbf/molbf.hpp"
#include "molbf/molbf_optimiser.hpp"
#include "molbf/molecule_energy.hpp"
#include "molbf/molecule_list.hpp"
#include "molbf/orbital_response.hpp"
#include "molbf/second_order.hpp"
#include "molbf/training_files.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxMolecules = 4096;
constexpr int kNameLength = 256;
constexpr char kGroup[] = "molbf";
constexpr char kElementGroup[] = "atom";
constexpr char kAtomGroup[] = "nbf";
constexpr char kMatrixGroup[] = "fmatrix";
constexpr char kCoefficientGroup[] = "at_c";

struct MolbfInput {
  int32_t flags[3] = {0, 0, 64};  // read, numeric, iterations: broadcast
  double tolerance = 9.5367431640625e-07;  // 2^-20
  double trust = 0.0625;
  int32_t print = 0;
};

void read_input(MolbfInput& in) {
  if (master) {
    if (namelist(stdin, kGroup,
                 {{"read", kGroupInt, 1, &in.flags[0]},
                  {"numeric", kGroupInt, 1, &in.flags[1]},
                  {"iterations", kGroupInt, 1, &in.flags[2]},
                  {"tolerance", kGroupReal, 1, &in.tolerance},
                  {"trust", kGroupReal, 1, &in.trust},
                  {"print", kGroupInt, 1, &in.print}}) != 0)
      stop();  // the reader named the group and the word
  }
  mpi_message(in.flags, 3, kMsgInt32, 0, 'b');
}

// The per-atom descriptors of molecule i's atoms, for the routines that
// take them atom by atom.
struct AtomDescriptors {
  std::vector<int32_t> L;
  std::vector<const int32_t*> n;
  AtomDescriptors(const int32_t* rows, int Nq, const MbfAtomSets& s) : L(Nq + 1), n(Nq + 1) {
    for (int a = 0; a < Nq; ++a) L[a] = s.L[rows[a]], n[a] = s.n[rows[a]];
  }
};

void broadcast(double* data, int64_t size) { mpi_message(data, size, kMsgDouble, 0, 'b'); }

void print_functions(double** const* C, double** const* eps, const MbfAtomSets& s) {
  mbf_prm(C, eps, nullptr, s.n, nullptr, s.L, kMbfElements, 1, 0);
}

}  // namespace

void MolBFn() {
  int32_t* mark = arena_alloc<int32_t>(1);  // everything taken below goes with it
  MolbfInput in;
  if (master) std::printf("\n\n Mol. B.F.\n");
  read_input(in);
  const int read = in.flags[0], numeric = in.flags[1], iterations = in.flags[2];

  // The molecule list.
  MbfMoleculeList list;
  int32_t K = 0;
  if (master) {
    K = mbf_list(list, stdin, true, kMaxMolecules, kNameLength);
    if (K < 1) stopf(" $file: no molecules to fit");
    std::printf("\n %d molecules\n", K);
  }
  mpi_message(&K, 1, kMsgInt32, 0, 'b');
  std::vector<double> w(K);
  if (master) std::copy(list.weights, list.weights + K, w.begin());
  broadcast(w.data(), K);

  // Element rows and the molecules' atoms.
  int32_t L[kMbfElements];
  int32_t *n[kMbfElements], *c[kMbfElements], *o[kMbfElements], *v[kMbfElements];
  MbfAtomSets sets;
  sets.L = L, sets.n = n, sets.c = c, sets.o = o, sets.v = v;
  std::vector<int32_t> Nq(K), Nf(K), Nc(K), No(K), Nv(K), occupied(2 * K), owners(K);
  std::vector<int32_t*> elements(K);
  MbfMoleculeData data;
  data.Nq = Nq.data(), data.Nf = Nf.data(), data.Nc = Nc.data(), data.No = No.data(), data.Nv = Nv.data();
  data.occupied = occupied.data(), data.elements = elements.data();
  mbf_inpatmol(nullptr, sets, nullptr, data, list, stdin, kElementGroup, nullptr, kAtomGroup, K);
  int core = 0, virt = 0;
  for (int i = 0; i < K; ++i) {
    if (Nc[i] > 0) core = 1;
    if (Nv[i] > 0) virt = 1;
  }
  std::vector<double> W(kMbfElements);
  if (master) {
    std::vector<int32_t> present, Lp;
    std::vector<const int32_t*> np, cp, op, vp;
    for (int z = 0; z < kMbfElements; ++z)
      if (L[z] >= 0) present.push_back(z), Lp.push_back(L[z]), np.push_back(n[z]), cp.push_back(c[z]),
          op.push_back(o[z]), vp.push_back(v[z]);
    mbf_print_nf(np.data(), cp.data(), op.data(), vp.data(), nullptr, present.data(), nullptr, nullptr, Lp.data(),
                 static_cast<int>(present.size()), 0);
    std::printf(" c=%d v=%d\n", core, virt);
    mbf_watm(W.data(), w.data(), elements.data(), Nq.data(), kMbfElements, K);
    for (int z : present)
      if (!(W[z] > 0.0)) stopf(" $%s: element %d has total weight %g in the molecule list", kGroup, z, W[z]);
    std::vector<double> cost(K), loads(Nproc);
    for (int i = 0; i < K; ++i) cost[i] = std::pow(static_cast<double>(Nf[i]), 3);
    cost_opt(loads.data(), owners.data(), cost.data(), K, Nproc);
  }
  mpi_message(owners.data(), K, kMsgInt32, 0, 'b');

  // The matrices.
  std::vector<double*> F(K), S(K);
  double** const blocks[4] = {F.data(), S.data(), nullptr, nullptr};
  const char* const keys[4] = {"f", "s", nullptr, nullptr};
  const int modes[4] = {0, 0, -1, -1};
  mbf_inpfmol(blocks, Nf.data(), list, kMatrixGroup, keys, modes, K);

  // Block tables: the functions, their values, the averaged overlap and
  // the averaged density, then Fock, blocks.
  double **C[kMbfElements], **eps[kMbfElements], **Sbar[kMbfElements], **P[kMbfElements];
  double **Cp = nullptr, **ep = nullptr, **Sp = nullptr, **Pp = nullptr;
  const int64_t nC = mbf_clmem(C, &Cp, n, L, kMbfElements, kMbfSquare);
  mbf_clmem(eps, &ep, n, L, kMbfElements, kMbfVector);
  const int64_t nS = mbf_clmem(Sbar, &Sp, n, L, kMbfElements, kMbfPacked);
  mbf_clmem(P, &Pp, n, L, kMbfElements, kMbfPacked);
  std::vector<double> E_ref(K, 0.0), E_opt(K, 0.0), E_2(K, 0.0);
  for (int i = 0; i < K; ++i) {
    if (owners[i] != Iproc) continue;
    AtomDescriptors atoms(elements[i], Nq[i], sets);
    mbf_addln(Sbar, S[i], atoms.n.data(), atoms.L.data(), elements[i], Nq[i], w[i]);
    mbf_Dm(&E_ref[i], P, F[i], S[i], elements[i], L, w[i], n, Nq[i], Nf[i], occupied[2 * i], occupied[2 * i + 1]);
  }
  mpi_message(E_ref.data(), K, kMsgDouble, 0, '+');
  mpi_message(Sp[0], nS, kMsgDouble, 0, '+');

  // Starting functions.
  if (read == 0) {
    mpi_message(Pp[0], nS, kMsgDouble, 0, '+');
    if (master) {
      mbf_cdiag(C, eps, P, Sbar, n, nullptr, nullptr, nullptr, L, W.data(), kMbfElements, 0, 1);
      if (in.print >= 2) print_functions(C, eps, sets);
    }
  } else if (master) {
    mbf_c10(C, n, L, kMbfElements);
    if (mbf_read_ca(stdin, kCoefficientGroup, nullptr, C, n, c, o, v, nullptr, L, nullptr, kMbfElements) < 0) stop();
  }
  for (int64_t k = 0; k < nS; ++k) Pp[0][k] = 0.0;
  for (int i = 0; i < K; ++i) {
    if (owners[i] != Iproc) continue;
    AtomDescriptors atoms(elements[i], Nq[i], sets);
    mbf_addln(P, F[i], atoms.n.data(), atoms.L.data(), elements[i], Nq[i], w[i]);
  }
  mpi_message(Pp[0], nS, kMsgDouble, 0, '+');
  if (master) {
    if (read != 0)
      mbf_corth(C, Sbar, n, c, o, v, L, W.data(), kMbfElements);
    else
      mbf_cdiag(C, eps, P, nullptr, n, c, o, v, L, W.data(), kMbfElements, 1, 0);
    if (in.print >= 2) print_functions(C, eps, sets);
  }
  broadcast(Cp[0], nC);

  MolbfTraining training;
  std::vector<const double*> Fc(F.begin(), F.end()), Sc(S.begin(), S.end());
  std::vector<const int32_t*> el(elements.begin(), elements.end());
  training.K = K, training.F = Fc.data(), training.S = Sc.data(), training.w = w.data(), training.E_ref = E_ref.data();
  training.elements = el.data(), training.Nq = Nq.data(), training.occupied = occupied.data();
  training.owners = owners.data(), training.names = master ? list.names : nullptr;
  MolbfElements stage;
  stage.L = L, stage.n = n, stage.c = c, stage.o = o, stage.v = nullptr, stage.rows = kMbfElements;

  // First stage: core and occupied functions against the others.
  molbf_opt(E_opt.data(), C, training, stage, in.trust, in.tolerance, core, numeric, iterations, in.print);
  if (master) {
    mbf_cdiag(C, eps, P, nullptr, n, c, o, read != 0 ? v : nullptr, L, W.data(), kMbfElements, core, 0);
    print_functions(C, eps, sets);
  }
  broadcast(Cp[0], nC);
  // Second stage: virtual functions against the remaining ones.
  if (virt != 0) {
    stage.v = v;
    molbf_opt(E_opt.data(), C, training, stage, in.trust, in.tolerance, core + 2, numeric, iterations, in.print);
    if (master) {
      mbf_cdiag(C, eps, P, nullptr, n, c, o, v, L, W.data(), kMbfElements, core, 0);
      print_functions(C, eps, sets);
    }
    broadcast(Cp[0], nC);
  }

  // Second-order energies over core / valence / remaining.
  std::vector<int32_t> counts(2 * kMbfElements * kMbfSlots, 0);
  int32_t *valence[kMbfElements], *remaining[kMbfElements];
  for (int z = 0; z < kMbfElements; ++z) {
    valence[z] = counts.data() + z * kMbfSlots;
    remaining[z] = counts.data() + (kMbfElements + z) * kMbfSlots;
    for (int l = 0; l <= L[z]; ++l) {
      valence[z][l] = o[z][l] + v[z][l];
      remaining[z][l] = n[z][l] - c[z][l] - o[z][l] - v[z][l];
    }
  }
  for (int i = 0; i < K; ++i) {
    if (owners[i] != Iproc) continue;
    mbf_E2v_1p(&E_2[i], F[i], S[i], C, elements[i], L, n, c, valence, remaining, Nq[i], Nc[i], No[i] + Nv[i],
               Nf[i] - Nc[i] - No[i] - Nv[i], occupied[2 * i], occupied[2 * i + 1], 0);
  }
  mpi_message(E_2.data(), K, kMsgDouble, 0, '+');
  if (master) {
    for (int i = 0; i < K; ++i)
      std::printf(" %-32s e = %11.8lf %11.8lf\n", list.names[i], E_opt[i], E_2[i] - E_ref[i]);
    std::printf("\n\n");
    std::printf("\n$%s\n", kCoefficientGroup);
    mbf_print_ca(nullptr, C, n, c, o, v, nullptr, L, kMbfElements);
    std::printf("$end\n");
    std::fflush(stdout);
  }
  arena_free(mark);
}

}  // namespace qv
