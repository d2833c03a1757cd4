// Atom-blocked orthonormal sets.
//
// mbf_atomic: the unit functions of the basis in the order core, valence,
// virtual are orthonormalised by groups (the core symmetrically, the rest
// made orthogonal to it; then the valence, the virtual orthogonal to it;
// then the virtual), the valence and virtual groups are localised on the
// atoms (mbf_loc) and turned per atom towards their unit functions
// (mbf_atoo of T = B0^T S B). mbf_optCno: Co <- Co - Cc (Cc^T S Co), then
// Co (Co^T S Co)^(-1/2), then the localising rotation. A localisation that
// ends unconverged is kept as it is.
// Tested in tests/molbf/atom_blocked_sets_test.cpp.
#include "molbf/atom_blocked_sets.hpp"

#include <cstdio>
#include <vector>

#include "molbf/atom_localisation.hpp"
#include "molbf/atomic_orthonormal.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/function_prints.hpp"
#include "molbf/mbf_space.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kLocTolerance = 9.094947017729282e-13;  // 2^-40
constexpr int kLocOuter = 32, kLocInner = 64;

// The three dipole matrices (packed m) of the m functions B; collective.
void dipoles(double* Xm, const double* X, const double* B, int N, int m) {
  const int64_t np = packed_size(N), mp = packed_size(m);
  double* t = arena_alloc<double>(int64_t{N} * m + 1);
  for (int k = 0; k < 3; ++k) {
    multiply(X + np * k, B, t, N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(B, t, Xm + mp * k, m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  arena_free(t);
}

// B (m functions) <- B U, U m x m full; collective.
void turn(double* B, const double* U, int N, int m) {
  double* t = arena_alloc<double>(int64_t{N} * m + 1);
  if (master) std::copy(B, B + int64_t{N} * m, t);
  multiply(t, U, B, N, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  arena_free(t);
}

// Localised on the atoms, then aligned per atom with the functions B0.
void localise_and_align(double* B, const double* B0, const double* S, const double* X, const double* R,
                        const int32_t* per_atom, int natoms, int N, int m) {
  if (m < 1) return;
  std::vector<double> Xm(3 * packed_size(m) + 1), U(int64_t{m} * m + 1), SB(int64_t{N} * m + 1);
  dipoles(Xm.data(), X, B, N, m);
  mbf_loc(U.data(), Xm.data(), R, per_atom, natoms, kLocOuter, kLocTolerance, kLocInner);
  turn(B, U.data(), N, m);
  multiply(S, B, SB.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(B0, SB.data(), U.data(), m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) mbf_atoo(U.data(), U.data(), per_atom, natoms);
  turn(B, U.data(), N, m);
}

}  // namespace

void mbf_atomic(const char* out, const char* S, const char* X, const char* molecule, const char* basis, int* Nc,
                int* No, int* Nv) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int natoms = mol->natom;
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data();
  mbf_nbas(sets, bas->atoms, natoms);
  std::vector<int64_t> pc(natoms), po(natoms), pv(natoms);
  int32_t totals[4] = {static_cast<int32_t>(mbf_nf(pc.data(), sets.c, sets.L, nullptr, natoms)),
                       static_cast<int32_t>(mbf_nf(po.data(), sets.o, sets.L, nullptr, natoms)),
                       static_cast<int32_t>(mbf_nf(pv.data(), sets.v, sets.L, nullptr, natoms)), bas->nbf};
  if (master) {
    std::printf("\n BF: Nc=%d No=%d Nv=%d\n", totals[0], totals[1], totals[2]);
    mbf_print_nf(sets.n, sets.c, sets.o, sets.v, nullptr, mol->z, nullptr, nullptr, sets.L, natoms, 0);
  }
  mpi_message(totals, 4, kMsgInt32, 0, 'b');
  const int nc = totals[0], no = totals[1], nv = totals[2], N = totals[3];
  if (Nc != nullptr) *Nc = nc, *No = no, *Nv = nv;
  const std::vector<int32_t> noA(po.begin(), po.end()), nvA(pv.begin(), pv.end());
  const int64_t np = packed_size(N);
  std::vector<double> B(int64_t{N} * N + 1, 0.0), B0, Sm(np + 1), Xm(3 * np + 1);
  if (master) {
    mbf_Cno(B.data(), nullptr, sets.n, nullptr, nullptr, sets.c, sets.L, nullptr, natoms, natoms);
    mbf_Cno(B.data() + int64_t{N} * nc, nullptr, sets.n, sets.c, nullptr, sets.o, sets.L, nullptr, natoms, natoms);
    mbf_Cno(B.data() + int64_t{N} * (nc + no), nullptr, sets.n, sets.c, sets.o, sets.v, sets.L, nullptr, natoms,
            natoms);
    disk_read(S, 0, Sm.data(), 8 * np);
    disk_read(X, 0, Xm.data(), 8 * 3 * np);
  }
  B0 = B;
  // Core, then valence, then virtual orthonormal, each orthogonal to those before.
  mbf_atCnc(B.data(), B.data(), Sm.data(), nullptr, 0, N, N, nc);
  mbf_atCnc(B.data() + int64_t{N} * nc, B.data() + int64_t{N} * nc, Sm.data(), nullptr, 0, N, no + nv, no);
  mbf_atCnc(B.data() + int64_t{N} * (nc + no), B.data() + int64_t{N} * (nc + no), Sm.data(), nullptr, 0, N, nv, nv);
  const double* R = mol->xyz;
  localise_and_align(B.data() + int64_t{N} * nc, B0.data() + int64_t{N} * nc, Sm.data(), Xm.data(), R, noA.data(),
                     natoms, N, no);
  localise_and_align(B.data() + int64_t{N} * (nc + no), B0.data() + int64_t{N} * (nc + no), Sm.data(), Xm.data(), R,
                     nvA.data(), natoms, N, nv);
  if (master) {
    disk_write(out, 0, B.data(), 8 * int64_t{N} * N);
    std::fflush(stdout);
  }
  arena_free(mol);
}

void mbf_optCno(double* Co, const double* Cc, const double* S, const double* X, const double* R,
                const int32_t* nPerAtom, int natoms, int N, int nc, int no) {
  if (no < 1) return;
  std::vector<double> SC(int64_t{N} * no + 1), Sco(int64_t{nc > 0 ? nc : 1} * no + 1), Soo(packed_size(no) + 1),
      Y(packed_size(no) + 1), T(int64_t{N} * no + 1);
  if (nc >= 1) {
    multiply(S, Co, SC.data(), N, N, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(Cc, SC.data(), Sco.data(), nc, N, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    if (master) {
      std::printf("Sco:\n");
      prmat(Sco.data(), nc, no, 6);
    }
    multiply(Cc, Sco.data(), Co, N, nc, no, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
  }
  multiply(S, Co, SC.data(), N, N, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Co, SC.data(), Soo.data(), no, N, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    std::printf("Soo:\n");
    prmat(Soo.data(), no, 0, 6);
  }
  mbf_invsqrt(Y.data(), Soo.data(), no, true, "mbf_optCno");
  if (master) std::copy(Co, Co + int64_t{N} * no, T.begin());
  multiply(T.data(), Y.data(), Co, N, no, no, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (natoms < 1) return;
  std::vector<double> Xm(3 * packed_size(no) + 1), U(int64_t{no} * no + 1);
  dipoles(Xm.data(), X, Co, N, no);
  mbf_loc(U.data(), Xm.data(), R, nPerAtom, natoms, kLocOuter, kLocTolerance, kLocInner);
  if (master) {
    std::printf("Coo:\n");
    prmat(U.data(), no, no, 6);
  }
  turn(Co, U.data(), N, no);
}

}  // namespace qv
