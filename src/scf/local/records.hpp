// Records of the pair-fit ("_N3") methods: names, shapes and who writes them.
// A atoms, N orbital-basis functions, M fit functions; packed matrices are
// lower triangles by rows.
//
// Pair-fit records (per process, written by CfffI through riintV; layout in
// integrals/two_electron/pair_fit_records.hpp): the index record of int32
// and the block record of coefficients C(m; mu nu), mu on an owned atom a,
// nu on a partner b, the fit on b's functions and (b != a) on a's. After a
// gradient-flagged SCF the block record holds dE/dC in the same layout.
//
// Atom-blocked half-transformed record (per process, le_Cmon): the layout
// of the shell-blocked half transforms of scf/ri with atoms in place of
// shells (header 3A + 5 int32, per owned atom its partner count and row, A +
// 1 int32, then per function mu of the atom an o x Ma matrix, the fit
// functions of the partners in row order fastest), so the second-stage
// transforms of scf/ri read and write it unchanged.
#pragma once

#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"
#include "scf/ri/records.hpp"  // the relaxed MP2 work records are scf/ri's
#include "dft/grids/records.hpp"
#include "molecule/atomic/records.hpp"

namespace qv::pair_fit {

inline constexpr const char* kIndex = "ICmnn";   // per process: pair-fit index record
inline constexpr const char* kBlocks = "Cmnn";   // per process: pair-fit coefficients (or dE/dC)
inline constexpr const char* kHalfA = "Qmna";    // per process: pair-fitted (m|mu i), alpha
inline constexpr const char* kHalfB = "Qmnb";
inline constexpr const char* kExactA = "Rmna";   // per process: exact (m|mu i), alpha (robust form)
inline constexpr const char* kExactB = "Rmnb";
inline constexpr const char* kOccA = "Qmaa";     // per process, orbital-distributed: pair-fitted (m|j i)
inline constexpr const char* kOccB = "Qmbb";
inline constexpr const char* kExactOccA = "Rmaa";  // the exact (m|j i) (robust form)
inline constexpr const char* kExactOccB = "Rmbb";
inline constexpr const char* kDensA = "Pmaa";    // dE/d(m|j i) of the pair-fitted side
inline constexpr const char* kDensB = "Pmbb";
inline constexpr const char* kExactDensA = "Dmaa";  // dE/d(m|j i) of the exact side (robust form)
inline constexpr const char* kExactDensB = "Dmbb";
inline constexpr const char* kFitDensity = hf::kFitDm;    // M (master): fitted density d = C^T D
inline constexpr const char* kFitPotential = hf::kFitVm;  // M (master): V d, or w - V d (robust form)
inline constexpr const char* kCoulombWork = hf::kFnn;  // N(N+1)/2 (master): C (w - V d) (robust form)
// N(N+1)/2 (master): the densities and Fock matrices of the robust estimate
// at the end of a plain pair-fit SCF, created and freed inside it.
inline constexpr const char* kRobustDa = "Dnna";
inline constexpr const char* kRobustDb = "Dnnb";
inline constexpr const char* kRobustD = "Dnnt";
inline constexpr const char* kRobustFa = "Fnna";
inline constexpr const char* kRobustFb = "Fnnb";
inline constexpr const char* kRobustFJ = "Fnnj";

}  // namespace qv::pair_fit

namespace qv::pair_fit {

// Pair-fit MP2 (per process unless marked master): the half transform of
// the occupied orbitals, its (m|j i) and (m|a i) blocks (orbital-distributed
// slices), the exact ones of the robust form, the amplitude intermediates
// and the scratch of the pair energies.
inline constexpr const char* kMp2Half = "Smna";
inline constexpr const char* kMp2Occ = "Smaa";
inline constexpr const char* kMp2Vo = "Smva";
inline constexpr const char* kMp2ExactHalf = kExactA;
inline constexpr const char* kMp2ExactOcc = kExactOccA;
inline constexpr const char* kMp2ExactVo = "Rmva";
inline constexpr const char* kMp2Inter = "Qmva";       // 4 sum_i B_i W(ij), then V times it
inline constexpr const char* kMp2ExactInter = "Pmva";  // robust form: the exact side's intermediate
inline constexpr const char* kMp2Scratch = "Amva";     // created and freed inside the pair energies
inline constexpr const char* kMp2Diagonal = fit::kDftPa;  // N (master): diagonal of the MP2 density, orbital basis
inline constexpr const char* kMp2TrialHalf = "Pmna";   // the trial density's half transform (one response pass)
inline constexpr const char* kMp2BackHalf = kHalfA;    // back-transformed intermediates and densities
// Master work records of the relaxed density (the response vectors and
// subspace are scf/ri's "ri." records): the orbital-gradient matrix (N x
// N), the second-order and energy-weighted densities (packed, orbital
// basis), the reference density (packed), the Coulomb matrices, the "no"
// exchange form and C P (N x N), two fitted densities and three potentials.
inline constexpr const char* kMp2Y = fit::kMp2Ya;
inline constexpr const char* kMp2D = fit::kMp2Da;
inline constexpr const char* kMp2W = fit::kMp2Wa;
inline constexpr const char* kMp2D0 = fit::kMp2D0a;
inline constexpr const char* kMp2Fnn = "ri.Fnn";
inline constexpr const char* kMp2Jnn = "ri.Jnn";
inline constexpr const char* kMp2Fno = fit::kMp2Fna;
inline constexpr const char* kMp2Dn = fit::kMp2Dna;

}  // namespace qv::pair_fit

namespace qv::local_rec {

// Sparse local SCF (local_hf.cpp). Master, created before the first
// iteration and freed after the last, newest first: the localised occupied
// orbitals (na N each, orbital-major), the exchange in "no" form (-K C over
// them), the screening estimates (shells x orbitals), the fitted density
// of the Coulomb matrix (M), the pair exchange matrices Koo (na^2, nb^2;
// created by the energy driver) and, robust form, the Coulomb matrix with
// its scratch half (2 N(N+1)/2), the fitted density and potential (M).
inline constexpr const char* kLocCa = "loc_Ca";
inline constexpr const char* kLocCb = "loc_Cb";
inline constexpr const char* kFna = "Fna";
inline constexpr const char* kFnb = "Fnb";
inline constexpr const char* kQna = "Qna";
inline constexpr const char* kQnb = "Qnb";
inline constexpr const char* kFitDensity = hf::kFitD;
inline constexpr const char* kLocEaa = hf::kLocEaa;
inline constexpr const char* kLocEbb = hf::kLocEbb;
inline constexpr const char* kRobustJ = pair_fit::kCoulombWork;
inline constexpr const char* kRobustD = pair_fit::kFitDensity;
inline constexpr const char* kRobustV = pair_fit::kFitPotential;

// One chain of per-process sparse records of one spin, in the order of
// creation (index before values): the half transform (m|nu o) by basis
// block, the same per orbital, the same gathered on its owner, the
// orbital-listed (m|v o), and the fitted exchange blocks -V^-1 (m|v o)
// (index that of the orbital-listed record).
struct Chain {
  const char *half_index, *half, *local_index, *local, *owned_index, *owned, *pair_index, *pair, *exchange;
};
inline constexpr Chain kChainA = {"Iman", "Rman", "Imna", "Rmna", "IMNa", "RMNa", "Imaa", "Rmaa", "Pmaa"};
inline constexpr Chain kChainB = {"Imbn", "Rmbn", "Imnb", "Rmnb", "IMNb", "RMNb", "Imbb", "Rmbb", "Pmbb"};
// The robust form's chains: the pair-fit coefficients (exchange output the
// factor V Q - R) and the stored integrals (output -Q on their pattern).
inline constexpr Chain kPairChainA = {"IQman", "Qman", "IQmna", "Qmna", "IQMNa", "QMNa", "IQmaa", "Qmaa", "Vmaa"};
inline constexpr Chain kExactChainA = {"IRman", "Rman", "IRmna", "Rmna", "IRMNa", "RMNa", "IRmaa", "Rmaa", "Pmaa"};

}  // namespace qv::local_rec

namespace qv::local_rec {

// Local MP2 (local_mp2.cpp). Master, newest first at the end: the
// localised orbitals in place of the canonical ones (N x N), the virtual
// and occupied Fock blocks (packed), the exchange self-integrals K_ia (no x
// nv), the virtual domains (count[no], rows of nv). Per process: the
// chain to the local virtuals, the pair index and the pair blocks of the
// integrals, amplitudes, residual, direction and Hessian times direction.
inline constexpr const char* kLocCna = hf::kLocCna;
inline constexpr const char* kLocFvv = "loc_Fvv";
inline constexpr const char* kLocFoo = "loc_Foo";
inline constexpr const char* kLocRvo = "loc_Rvo";
inline constexpr const char* kLocKvo = "loc_Kvo";
inline constexpr Chain kMp2Chain = {"Iman", "Rman", "Imna", "Rmna", "IMNa", "RMNa", "Imva", "Rmva", nullptr};
inline constexpr const char* kPairIndex = "Innoo";
inline constexpr const char* kPairK = hf::kRnnoo;
inline constexpr const char* kPairT = "Tnnoo";
inline constexpr const char* kPairG = "Gnnoo";
inline constexpr const char* kPairX = "Xnnoo";
inline constexpr const char* kPairY = "Ynnoo";

}  // namespace qv::local_rec

namespace qv::local_rec {

// Local MP2 over projected atom domains (local_mp2_projected.cpp). Master:
// the occupied set (core copied, active localised; N x N), the localising
// rotation, the projector P = 1 - C C^T S (N x N, column k the projected
// function k), a quarter of the gradient dE/dC of the occupied orbitals
// (N x nocc) and of dE/dP (N x N), the projected overlap, its energy
// derivative W = dE/dS~, the projected Fock matrix and D = dE/dF~ (packed
// N x N), the occupied Fock block and its derivative (packed no x no), the
// atom domains (count[no], rows of atoms). Per process: the pair-canonical
// basis, the back-contracted blocks of the gradient.
inline constexpr const char* kLocCa0 = kLocCa;
inline constexpr const char* kLocCaa = "loc_Caa";
inline constexpr const char* kLocCnv = "loc_Cnv";
inline constexpr const char* kLocYno = "loc_Yno";
inline constexpr const char* kLocYvv = "loc_Yvv";
inline constexpr const char* kLocSnn = "loc_Snn";
inline constexpr const char* kLocWnn = "loc_Wnn";
inline constexpr const char* kLocFnn = "loc_Fnn";
inline constexpr const char* kLocDnn = "loc_Dnn";
inline constexpr const char* kLocDoo = "loc_Doo";
inline constexpr const char* kLocKro = "loc_Kro";
inline constexpr const char* kPairCanon = "Cnnoo";
inline constexpr const char* kPairBack = pair_fit::kMp2ExactInter;

}  // namespace qv::local_rec

namespace qv::local_dft {

// Local fitted-density DFT (local_dft.cpp). Master, created at entry of the
// SCF and freed at its exit, newest first: the densities of the fits
// (slot 0 alpha, slot 1 beta; 2 N(N+1)/2), the Coulomb matrix and the two
// exchange-correlation matrices (3 N(N+1)/2), the fitted total density,
// then V d and at the end the gradient vector, and the two potential vectors
// (3 M), the orbital gradient with its work vectors (3 R), the step (R) and
// the preconditioner with the update pairs ((2 L + 1) R).
inline constexpr const char* kDJ = hf::kDJ;
inline constexpr const char* kFJ = hf::kFJ;
inline constexpr const char* kdJ = fit::kCoefficientsJ;
inline constexpr const char* kScfG = hf::kScfG;
inline constexpr const char* kScfX = hf::kScfX;
inline constexpr const char* kScfH = "scfH";
// The energy driver (local_dft_energy.cpp), master: the fit functions'
// nuclear attraction (M, LEDFT), the base one-electron matrix (packed) and
// the total fitted density of the gradient (M).
inline constexpr const char* kVmq = "vmq";
inline constexpr const char* kH0 = hf::kH0;
inline constexpr const char* kFitTotal = local_rec::kFitDensity;
// The robust estimate at the end of the SCF (master, M each, created and
// freed there): w = (m|D) over the stored three-index integrals, and V d.
inline constexpr const char* kRobustW = "w_robust";
inline constexpr const char* kRobustVd = "Vd_robust";
// Fitted densities and potential vectors of the grid terms (M each) and the
// atomic reference density, written by the set-up of the Kohn-Sham words.
inline constexpr const char* kFitDa = atomic_rec::kDa;
inline constexpr const char* kFitDb = atomic_rec::kDb;
inline constexpr const char* kFitFa = hf::kFitFa;
inline constexpr const char* kFitFb = hf::kFitFb;
inline constexpr const char* kAtomicD = rec::kAtomicD;
// The molecular grid and its weights (written by the grid set-up).
inline constexpr const char* kGrid = rec::kGridRecord;
inline constexpr const char* kGridW = rec::kGridW;

}  // namespace qv::local_dft
