// Projection of the SCF orbitals onto molecular basis functions.
//
// The atoms' core and occupied valence functions (M = Nc + No) start as the
// eigenfunctions of the model Hamiltonian, become the natural functions of
// the atoms' density blocks (no atomic-energy weight; with MBF2 they are
// read from the input's "at_c" group and kept) and are optimised
// against the SCF Fock matrices F = S C diag(e) C^T S; then the set goes
// through five stages, each analysed (MBF-space energy loss, populations,
// bond orders, from the fourth on pair multipoles): the plain set, its
// projection onto the occupied space (mbf_atCnm), core orthonormal with the
// valence orthogonal to it per atom (mbf_atCnc), the valence weighted by
// 1/<r> (mbf_atCno), and the valence localised on the atoms (mbf_loc) and
// aligned with the atomic valence functions (mbf_atoo). The two spin
// densities reach the pair analysis separately, so a restricted open shell
// keeps its spin populations.
// Tested by the decks tests/decks/molecule/mbf_*.in.
#include "molbf/projection_analysis.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/analysis_blocks.hpp"
#include "molbf/atom_localisation.hpp"
#include "molbf/atomic_orthonormal.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/coefficient_groups.hpp"
#include "molbf/fock_products.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/mbf_populations.hpp"
#include "molbf/mbf_space.hpp"
#include "molbf/projection_optimisation.hpp"
#include "molbf/second_order.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kOptTolerance = 5.9604644775390625e-8;   // 2^-24
constexpr double kLocTolerance = 2.3283064365386963e-10;  // 2^-32
constexpr int kLocOuter = 64, kLocInner = 64;
constexpr int kMaxOptimisation = 32;
constexpr int kGeneralContraction = 2;  // basis type of generally contracted sets
constexpr char kCoefficientGroup[] = "at_c";
// The timers of the report: set-up and Fock matrices, the optimisation of
// the atomic functions, the second-order sums and the five stages.
constexpr char kTimeSetup[] = "MBF set-up";
constexpr char kTimeOptimisation[] = "MBF optimisation";
constexpr char kTimeStages[] = "MBF stages";

// out (packed m) = B^T A B, A packed N, B N x m; collective.
void project(double* out, const double* A, const double* B, int N, int m) {
  double* t = arena_alloc<double>(int64_t{N} * m + 1);
  multiply(A, B, t, N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(B, t, out, m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  arena_free(t);
}

// F = S C diag(e) C^T S over all N orbitals (packed); collective.
void fock_from_orbitals(double* F, const double* S, const double* C, const double* e, int N) {
  double* SC = arena_alloc<double>(2 * int64_t{N} * N + 1);
  double* W = SC + int64_t{N} * N;
  multiply(S, C, SC, N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (master)
    for (int k = 0; k < N; ++k)
      for (int i = 0; i < N; ++i) W[i + int64_t{N} * k] = SC[i + int64_t{N} * k] * e[k];
  multiply(W, SC, F, N, N, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  arena_free(SC);
}

// One spin's state of the function set.
struct Spin {
  std::vector<double> B, SB, H, X, D, SD, C, e, occ, F;
  double E0 = 0.0;
  int nel = 0;
};

}  // namespace

void mbf_projCnn(const char* Ca_out, const char* Cb_out, const char* Fa_out, const char* Fb_out, const char* BO_out,
                 const char* S_rec, double shift, double w, const char* X_rec, const char* Ca_rec, const char* Cb_rec,
                 const char* ea_rec, const char* eb_rec, const char* oa_rec, const char* ob_rec, const char* mol_rec,
                 const char* basis_rec, const char* ecp_rec, int* Nc_out, int* No_out, int Na, int Nb, int restricted,
                 int mode, int level, int print) {
  (void)print;  // no caller asks for the matrix prints
  // Set-up: every process builds the descriptors from the shared basis.
  timer(kTimeSetup, '-');
  MoleculeBlock* mol = rdmol(1, mol_rec);
  BasisBlock* basis = rdbas(1, basis_rec, mol);
  const int natoms = mol->natom;
  const AtomicBasisBlock* const* blocks = basis->atoms;
  std::vector<const EcpEntry*> ecp(static_cast<size_t>(natoms), nullptr);
  if (ecp_rec != nullptr && master) {
    EcpEntry* data = arena_alloc<EcpEntry>(natoms);
    disk_read(ecp_rec, 0, data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms);
    for (int a = 0; a < natoms; ++a) ecp[a] = data + a;
  }
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data();
  mbf_nbas(sets, blocks, natoms);
  const int32_t* L = sets.L;
  const int32_t* const* n = sets.n;
  const int32_t* const* c = sets.c;
  const int32_t* const* o = sets.o;
  std::vector<int64_t> nc64(natoms), no64(natoms);
  const int Nc = static_cast<int>(mbf_nf(nc64.data(), c, L, nullptr, natoms));
  const int No = static_cast<int>(mbf_nf(no64.data(), o, L, nullptr, natoms));
  std::vector<int32_t> ncA(nc64.begin(), nc64.end()), noA(no64.begin(), no64.end());
  const int N = basis->nbf, M = Nc + No;
  mbf_print_dims("MBF", Nc, No, Na, Nb, N, n, c, o, sets.v, mol->z, L, natoms, 0);
  // Atomic blocks: functions, overlap, model Hamiltonian, energies, radii.
  std::vector<double**> C(natoms), S0(natoms), H0(natoms), eps(natoms), R(natoms);
  double** pointers = nullptr;
  mbf_clmem(C.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(S0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(H0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(eps.data(), &pointers, n, L, natoms, kMbfVector);
  mbf_clmem(R.data(), &pointers, n, L, natoms, kMbfVector);
  double Ea = 0.0;
  if (master) {
    mbf_h0fun(C.data(), eps.data(), S0.data(), H0.data(), mol, basis, ecp.data(), n, L);
    Ea = mbf_print_Ea(C.data(), H0.data(), w, n, c, o, L, natoms);
    if (mode == -2) {
      // The functions of the input's coefficient group, completed per l.
      if (mbf_read_ca(stdin, kCoefficientGroup, nullptr, C.data(), n, c, o, nullptr, nullptr, L, mol->z, natoms) != 0)
        stopf(" MBF2: the group $%s does not fit the basis", kCoefficientGroup);
      std::printf(" read ca\n");
      if (mbf_cdiag2(C.data(), eps.data(), H0.data(), S0.data(), n, c, o, L, natoms) != 0)
        stopf(" MBF2: the functions of $%s are not orthonormal", kCoefficientGroup);
    }
  }
  if (Nc_out != nullptr) *Nc_out = Nc;
  if (No_out != nullptr) *No_out = No;
  // SCF data.
  const int64_t NN = int64_t{N} * N, np = packed_size(N), mp = packed_size(M);
  const int ncomp = level >= 2 ? 9 : 3;
  std::vector<double> S(np), X(ncomp * np);
  Spin spin[2];
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    p.nel = s == 0 ? Na : Nb;
    p.C.assign(NN, 0.0), p.e.assign(N, 0.0), p.occ.assign(N, 0.0), p.F.assign(np, 0.0);
    p.B.assign(int64_t{N} * M + 1, 0.0), p.SB.assign(mp + 1, 0.0), p.H.assign(mp + 1, 0.0);
    p.X.assign(ncomp * mp + 1, 0.0), p.D.assign(mp + 1, 0.0), p.SD.assign(int64_t{M} * M + 1, 0.0);
  }
  if (master) {
    disk_read(S_rec, 0, S.data(), 8 * np);
    disk_read(X_rec, 0, X.data(), 8 * ncomp * np);
    for (int s = 0; s < 2; ++s) {
      Spin& p = spin[s];
      const bool beta = s == 1 && restricted == 0;
      disk_read(beta ? Cb_rec : Ca_rec, 0, p.C.data(), 8 * NN);
      disk_read(beta ? eb_rec : ea_rec, 0, p.e.data(), 8 * int64_t{N});
      const char* occ_rec = s == 0 ? oa_rec : (restricted != 0 ? oa_rec : ob_rec);
      if (occ_rec != nullptr)
        disk_read(occ_rec, 0, p.occ.data(), 8 * int64_t{N});
      else
        for (int i = 0; i < p.nel; ++i) p.occ[i] = 1.0;
      for (int i = 0; i < p.nel; ++i) p.E0 += p.occ[i] * p.e[i];
    }
    std::printf(" E0=%14.10lf\n", spin[0].E0 + spin[1].E0);
    // Starting functions: the basis's own radial functions of a generally
    // contracted set, else the atoms' natural functions without a weight.
    if (mode == -2) {
      // The functions read from the input stay: natural functions would
      // replace them.
    } else if (basis->type == kGeneralContraction && mode == 0) {
      mbf_c10(C.data(), n, L, natoms);
    } else if (w == 0.0) {
      std::vector<double> D(np, 0.0);
      for (const Spin& p : spin)
        for (int k = 0; k < N; ++k) {
          if (p.occ[k] == 0.0) continue;
          const double* x = p.C.data() + int64_t{N} * k;
          for (int i = 0; i < N; ++i)
            for (int j = 0; j <= i; ++j) D[packed_index(i, j)] += p.occ[k] * x[i] * x[j];
        }
      mbf_c1d(C.data(), eps.data(), D.data(), S.data(), n, L, natoms);
    }
  }
  for (int s = 0; s < 2; ++s) {
    if (s == 1 && restricted != 0) break;
    fock_from_orbitals(spin[s].F.data(), S.data(), spin[s].C.data(), spin[s].e.data(), N);
  }
  if (restricted != 0) spin[1].F = spin[0].F;
  const int two_fock = restricted == 0 ? 1 : 0;
  const double E0 = spin[0].E0 + spin[1].E0;
  timer(kTimeSetup, '+');
  // Optimisation of the atomic functions.
  timer(kTimeOptimisation, '-');
  double E = E0;
  mbf_c1opt(C.data(), eps.data(), &E, &Ea, spin[0].F.data(), spin[1].F.data(), w, kOptTolerance, S.data(),
            spin[0].occ.data(), spin[1].occ.data(), H0.data(), n, c, o, L, natoms, Na, Nb, two_fock, 0,
            mode == 1 ? kMaxOptimisation : 1);
  timer(kTimeOptimisation, '+');
  timer(kTimeStages, '-');
  mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
  MbfProductSets psets;
  psets.L = L, psets.n = n, psets.c = c, psets.o = o, psets.v = sets.v, psets.natoms = natoms;
  for (int core = 1; core >= 0; --core) {
    mbf_E2(&E, spin[0].F.data(), spin[1].F.data(), S.data(), C.data(), spin[0].occ.data(), spin[1].occ.data(), psets,
           Na, Nb, two_fock, core);
    if (master) std::printf(" E    = %13.10lf\n", E - E0);
  }
  // The plain set: core functions of all atoms, then the valence functions.
  std::vector<double> B0(int64_t{N} * M + 1, 0.0), wv(M + 1, 0.0);
  if (master) {
    mbf_Cno(B0.data(), C.data(), n, nullptr, nullptr, c, L, nullptr, natoms, natoms);
    mbf_Cno(B0.data() + int64_t{N} * Nc, C.data(), n, c, nullptr, o, L, nullptr, natoms, natoms);
    mbf_wo(wv.data(), R.data(), nullptr, c, L, nullptr, natoms);
    mbf_wo(wv.data() + Nc, R.data(), c, o, L, nullptr, natoms);
    spin[0].B = B0, spin[1].B = B0;
  }
  std::vector<double> BO(static_cast<size_t>(natoms) * (natoms - 1) / 2 + 1, 0.0);
  const double* Zq = mol->charge;
  const double* xyz = mol->xyz;
  auto matrices = [&](bool moments) {
    for (Spin& p : spin) {
      project(p.SB.data(), S.data(), p.B.data(), N, M);
      project(p.H.data(), p.F.data(), p.B.data(), N, M);
      if (moments)
        for (int k = 0; k < ncomp; ++k) project(p.X.data() + mp * k, X.data() + np * k, p.B.data(), N, M);
    }
  };
  auto analyse = [&](int nfix, bool pairs) {
    MbfSpinBlocks views[2];
    for (int s = 0; s < 2; ++s) {
      Spin& p = spin[s];
      views[s] = {p.D.data(), p.SD.data(), p.H.data(), p.SB.data(), p.occ.data(), p.E0, p.nel};
    }
    mbf_print_sets(BO.data(), views, M, nfix, Zq, c, o, L, ncA.data(), noA.data(), natoms);
    if (!master) return;
    if (pairs)
      mbf_pop2(spin[0].D.data(), spin[1].D.data(), spin[0].SB.data(), spin[1].SB.data(), spin[0].X.data(),
               spin[1].X.data(), Zq, xyz, ncA.data(), noA.data(), natoms, level);
  };
  matrices(false);
  analyse(0, false);
  // 2. Projected onto the occupied space; 3. core orthonormal, valence per atom.
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    if (s == 1 && restricted != 0) {
      p.B = spin[0].B;
      continue;
    }
    mbf_atCnm(shift, p.B.data(), B0.data(), p.C.data(), S.data(), p.occ.data(), ncA.data(), noA.data(), natoms, N, M,
              p.nel);
  }
  matrices(false);
  analyse(0, false);
  for (Spin& p : spin) mbf_atCnc(p.B.data(), p.B.data(), S.data(), noA.data(), natoms, N, M, Nc);
  matrices(false);
  analyse(Nc, false);
  // 4. The valence functions weighted by 1/<r>.
  for (Spin& p : spin)
    mbf_atCno(p.B.data() + int64_t{N} * Nc, p.B.data() + int64_t{N} * Nc, wv.data() + Nc, S.data(), N, No);
  matrices(true);
  analyse(Nc, true);
  // 5. Localised on the atoms and aligned with the atomic valence functions.
  const int64_t vp = packed_size(No);
  std::vector<double> Xv(3 * vp + 1), U(int64_t{No} * No + 1), T(int64_t{No} * No + 1), SBv(int64_t{N} * No + 1),
      Bv(int64_t{N} * No + 1);
  for (int s = 0; s < 2; ++s) {
    Spin& p = spin[s];
    if (s == 1 && restricted != 0) {
      p.B = spin[0].B;
      continue;
    }
    if (master)
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j <= i; ++j) Xv[vp * k + packed_index(i, j)] = p.X[mp * k + packed_index(Nc + i, Nc + j)];
    if (mbf_loc(U.data(), Xv.data(), xyz, noA.data(), natoms, kLocOuter, kLocTolerance, kLocInner) != 0)
      stopf("MBF: the localisation of the valence functions did not converge in %d iterations", kLocOuter);
    double* valence = p.B.data() + int64_t{N} * Nc;
    if (master) std::copy(valence, valence + int64_t{N} * No, Bv.begin());
    multiply(Bv.data(), U.data(), valence, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    // T = B0_v^T S B_v, turned per atom into the rotation to the atomic functions.
    multiply(S.data(), valence, SBv.data(), N, N, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(B0.data() + int64_t{N} * Nc, SBv.data(), T.data(), No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull,
             kStoreFull);
    if (master) {
      mbf_atoo(T.data(), T.data(), noA.data(), natoms);
      std::copy(valence, valence + int64_t{N} * No, Bv.begin());
    }
    multiply(Bv.data(), T.data(), valence, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  }
  matrices(true);
  if (master) {
    if (Ca_out != nullptr) disk_write(Ca_out, 0, spin[0].B.data(), 8 * int64_t{N} * M);
    if (Cb_out != nullptr) disk_write(Cb_out, 0, spin[restricted != 0 ? 0 : 1].B.data(), 8 * int64_t{N} * M);
    if (Fa_out != nullptr) disk_write(Fa_out, 0, spin[0].H.data(), 8 * mp);
    if (Fb_out != nullptr) disk_write(Fb_out, 0, spin[restricted != 0 ? 0 : 1].H.data(), 8 * mp);
  }
  analyse(Nc, true);
  if (master && BO_out != nullptr) {
    disk_write(BO_out, 0, BO.data(), 8 * (int64_t{natoms} * (natoms - 1) / 2));
    print_bord(BO.data(), xyz, mol->z, natoms);
  }
  if (master) std::fflush(stdout);
  arena_free(mol);
  timer(kTimeStages, '+');
}

}  // namespace qv
