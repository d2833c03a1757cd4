// The two-body valence model of a Kohn-Sham functional: the second-order
// expansion of the DFT_N4 energy about a reference density of minimal atomic
// orbitals, written in the valence orbitals,
//   E = E0 + tr(Fo dD) + 1/2 dD.R.dD + exchange (V) + spin (Z) terms,
// with Fo the Kohn-Sham matrix of the reference in the valence orbitals and
// R = RJ + RX + R6, V = the exchange kernel in Coulomb form, Z the spin
// kernel: second derivatives over the valence orbital-pair densities
// D_P = (c_i c_j^T + c_j c_i^T)/2, each the response of one builder to the
// whole stack of pair densities projected onto every pair.
// The reference: core orbitals fully occupied, each valence function of an
// atom holding its shell's electrons spread over its 2l+1 components.
// A malformed "bf" group, an unreadable "read" file and blocks that cannot
// be built each stop with one line naming the group, file or atom.
// Tests: tests/decks/dft/e2b_*.in (the printed model against the energy
// and Fock matrix of the reference, the model SCF against the printed
// kernels).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/input_files.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/n4_two_body_energy.hpp"
#include "dft/ks/n4_two_body_model.hpp"
#include "molbf/atom_blocked_sets.hpp"
#include "molbf/atomic_integrals.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/coefficient_groups.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/function_prints.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

constexpr const char* kGroup = "bf";
constexpr const char* kCoefficientGroup = "at_c";
const double kCut = std::ldexp(1.0, -48);
constexpr const char* kTag = "mbf>";
constexpr const char* kFormat = "%11.8lf";
constexpr double kPrintFloor = 1e-8;

// A record allocated here when absent (and then freed here, in reverse order).
struct OwnRecords {
  std::vector<const char*> names;
  void take(const char* name, int64_t bytes) {
    if (disk_inquire(name) != 0) return;
    disk_alloc(name, bytes);
    names.push_back(name);
  }
  void free_all() {
    for (auto it = names.rbegin(); it != names.rend(); ++it) disk_free(*it);
    names.clear();
  }
};

// out (packed k x k) = C^T A C for the packed A (n) and the k orbitals of C.
void project(double* out, const double* A, const double* C, int n, int k, double weight) {
  std::vector<double> t(n);
  for (int j = 0; j < k; ++j) {
    const double* cj = C + int64_t{j} * n;
    for (int p = 0; p < n; ++p) {
      double s = 0.0;
      for (int q = 0; q < n; ++q) s += A[packed_index(p, q)] * cj[q];
      t[p] = s;
    }
    for (int i = j; i < k; ++i) out[packed_size(i) + j] = weight * dot(C + int64_t{i} * n, t.data(), n);
  }
}

// The coefficient blocks from the source "read" names: the element data,
// the deck itself ("-") or a file. Master only.
void fill_blocks(double** const* C, const MbfAtomSets& sets, const BasisBlock* bas, const MoleculeBlock* mol,
                 const char* source) {
  const int natoms = mol->natom;
  if (source[0] == '\0') {
    const int failed = mbf_cbas(C, bas->atoms, natoms);
    if (failed != 0)
      stopf(" $%s: the atomic coefficient blocks cannot be built from the element data (atom %d)\n", kGroup,
            failed < 0 ? -failed : failed);
    return;
  }
  FILE* stream = stdin;
  if (std::strcmp(source, "-") != 0) {
    std::printf(" ca: \"%s\"\n", source);
    int error = 0;
    stream = fopen_regular(source, &error);
    if (stream == nullptr) stopf(" $%s read=\"%s\": %s\n", kGroup, source, file_reason(source, error));
  }
  const int r = mbf_read_ca(stream, kCoefficientGroup, nullptr, C, sets.n, sets.c, sets.o, nullptr, nullptr,
                            sets.L, mol->z, natoms);
  if (stream != stdin) std::fclose(stream);
  if (r != 0) stopf(" $%s: the group $%s holds no usable blocks for every atom\n", kGroup, kCoefficientGroup);
}

}  // namespace

double dfn4_E2B(const char* molecule, const char* basis, const char* ecp, const char* grid, const char* Fo,
                const char* RJo, const char* RKo, const char* Rxo, const char* Rzo, const char* R6o, const char* S,
                const char* H, const char* T, const char* Sxyz, const char* Ca, const char* Cb, const char* Da,
                const char* DJ, const char* FJ, const char* FKa, const char* Fa, const char* Dax, const char* Dbx,
                const char* Fax, const char* Fbx, const char* QNN, const char* Kll, const char* W, const char* W1,
                const FunctionalDescriptor* functional, int Na, int Nb, int full) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int natoms = mol->natom;

  char source[128] = {};
  if (master && namelist(stdin, kGroup, {{"read", kGroupText, int(sizeof source), source}}) != 0)
    stop();  // the reader named the group and the word

  // Function classes per atom and l; the counts.
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms), te(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data(), sets.e = te.data();
  mbf_nbas(sets, bas->atoms, natoms);
  std::vector<int64_t> per_core(natoms), per_valence(natoms);
  int32_t counts[3] = {static_cast<int32_t>(mbf_nf(per_core.data(), sets.c, sets.L, nullptr, natoms)),
                       static_cast<int32_t>(mbf_nf(per_valence.data(), sets.o, sets.L, nullptr, natoms)), bas->nbf};
  // Per atom the l blocks: the coefficients (square) and the mean radii.
  std::vector<double**> Ct(natoms, nullptr), Rt(natoms, nullptr);
  double** const* C = Ct.data();
  double** const* Rd = Rt.data();
  double** Cp = nullptr;
  double** Rp = nullptr;
  if (master) {
    std::printf("\n\n E2B: Nc=%d No=%d N=%d\n", counts[0], counts[1], counts[2]);
    mbf_print_nf(sets.n, sets.c, sets.o, sets.v, sets.e, mol->z, nullptr, nullptr, sets.L, natoms, 0);
    mbf_clmem(Ct.data(), &Cp, sets.n, sets.L, natoms, kMbfSquare);
    mbf_clmem(Rt.data(), &Rp, sets.n, sets.L, natoms, kMbfVector);
    mbf_c10(C, sets.n, sets.L, natoms);
    fill_blocks(C, sets, bas, mol, source);
    mbf_frad(C, Rd, bas->atoms, sets.L, sets.n, natoms);
    mbf_print_cmm(C, nullptr, Rd, sets.n, sets.c, sets.o, sets.L, natoms);
    std::fflush(stdout);
  }
  mpi_message(counts, 3, kMsgInt32, 0, 'b');
  const int nc = counts[0], no = counts[1], N = counts[2], Y = nc + no;
  const int64_t np = packed_size(N), r = packed_size(no), rr = r * r;

  double enn = 0.0, nuclear[9] = {};
  const double no_field[3] = {0.0, 0.0, 0.0};
  intSTV(kCut, molecule, ecp, basis, S, H, T, Sxyz, nullptr, nullptr, nullptr, nullptr, &enn, no_field, nuclear, 0);

  OwnRecords own;
  if (master) {
    own.take(Fo, 8 * r);
    for (const char* x : {DJ, FJ, FKa, QNN}) own.take(x, 8 * np);
    own.take(Kll, 4 * np);
    if (full != 0) {
      for (const char* x : {RJo, RKo, Rxo, Rzo, R6o}) own.take(x, 8 * rr);
      for (const char* x : {Fax, Fbx, Dax, Dbx}) own.take(x, 8 * r * np);
    }
  }

  // Switches: exact exchange (whole or none), grid term, C6, attenuation.
  const double ax = functional->hf_frac;
  if (master && ax != 0.0 && ax != 1.0) {
    std::printf("ax=%10.8lf !\n", ax);
    std::fflush(stdout);
    stop();
  }
  const bool K = ax == 1.0, XC = functional->dft_frac != 0.0, C6 = functional->c6_type != 0;
  const bool ranged = functional->range > 0.0;
  const ExchangeAttenuation attenuation{ranged ? 1.0 / (functional->range * functional->range) : 0.0, 0.0, 1.0};
  const ExchangeAttenuation* att = ranged ? &attenuation : nullptr;

  // The minimal orbitals: core, then valence with their occupations.
  std::vector<double> B(int64_t{N} * (Y > 0 ? Y : 1), 0.0), occ(Y > 0 ? Y : 1, 0.0);
  std::vector<double> Sm(np + 1), Xm(3 * np + 1);
  if (master) {
    mbf_Cno(B.data(), C, sets.n, nullptr, nullptr, sets.c, sets.L, nullptr, natoms, natoms);
    mbf_Cno(B.data() + int64_t{N} * nc, C, sets.n, sets.c, nullptr, sets.o, sets.L, nullptr, natoms, natoms);
    for (int k = 0; k < nc; ++k) occ[k] = 1.0;
    int k = nc;
    for (int a = 0; a < natoms; ++a)
      for (int l = 0; l <= sets.L[a]; ++l) {
        if (sets.o[a][l] != 0 && sets.o[a][l] != 1)
          stopf(" $%s: atom %d has %d valence functions of l=%d (0 or 1 expected)\n", kGroup, a + 1, sets.o[a][l], l);
        for (int m = 0; sets.o[a][l] == 1 && m < 2 * l + 1; ++m)
          occ[k++] = sets.e[a][l] / (2.0 * (2 * l + 1));
      }
    disk_read(S, 0, Sm.data(), 8 * np);
    disk_read(Sxyz, 0, Xm.data(), 8 * 3 * np);
  }
  auto print_orbitals = [&] {
    if (!master) return;
    if (nc > 0) {
      std::printf("o:\n");
      prmat(occ.data(), 1, nc, 0);
      std::printf("C:\n");
      prmat(B.data(), N, nc, 0);
    }
    std::printf("o:\n");
    prmat(occ.data() + nc, 1, no, 0);
    std::printf("C:\n");
    prmat(B.data() + int64_t{N} * nc, N, no, 0);
  };
  print_orbitals();
  std::vector<int32_t> valence_per_atom(per_valence.begin(), per_valence.end());
  mbf_optCno(B.data(), nullptr, Sm.data(), Xm.data(), mol->xyz, nullptr, 0, N, 0, nc);
  mbf_optCno(B.data() + int64_t{N} * nc, B.data(), Sm.data(), Xm.data(), mol->xyz, valence_per_atom.data(), natoms, N,
             nc, no);
  print_orbitals();
  const double* Cv = B.data() + int64_t{N} * nc;

  // The reference density and its Kohn-Sham energy and matrix.
  std::vector<double> D(np, 0.0);
  if (master) {
    for (int k = 0; k < Y; ++k) {
      const double* c = B.data() + int64_t{k} * N;
      for (int p = 0; p < N; ++p)
        for (int q = 0; q <= p; ++q) D[packed_size(p) + q] += occ[k] * c[p] * c[q];
    }
    disk_write(Da, 0, D.data(), 8 * np);
    std::vector<double> D2(D);
    scale(D2.data(), np, 2.0);
    disk_write(DJ, 0, D2.data(), 8 * np);
    std::printf("D:\n");
    prmat(D2.data(), N, 0, 0);
  }
  timer("F", '0');
  timer("F", '-');
  dfn4_FJ(FJ, DJ, molecule, basis, 1, kCut);
  const std::vector<double> zeros(np, 0.0);
  if (K)
    dfn4_FK(FKa, nullptr, Da, nullptr, QNN, Kll, 1.0, kCut, molecule, basis, att, 1, 1, 1, 0);
  else if (master)
    disk_write(FKa, 0, zeros.data(), 8 * np);
  double exc[3] = {0.0, 0.0, 0.0}, v6 = 0.0, c6 = 0.0;
  if (XC)
    dfn4_FXC(Fa, nullptr, Da, nullptr, molecule, basis, grid, W, W1, functional, exc, 1, 1, 1);
  else if (master)
    disk_write(Fa, 0, zeros.data(), 8 * np);
  if (C6) dfn4_FC6(Fa, nullptr, Da, nullptr, molecule, basis, grid, W, functional, &v6, &c6, 1);
  timer("F", '+');
  timer("F", 'r');
  double e1 = 0.0, ej = 0.0, ek = 0.0, e = 0.0;
  scfEnn(H, nullptr, FJ, FKa, nullptr, Fa, K ? 1.0 : 0.0, nullptr, Da, nullptr, nullptr, &enn, &e1, &ej, &ek, &e, N, 1);
  const double E0 = exc[0] + exc[1] + exc[2] + v6 + e;
  std::vector<double> fo(r, 0.0), F(np);
  if (master) {
    std::printf(" E0 = %14.8lf\n En = %14.8lf\n EH = %14.8lf\n EJ = %14.8lf\n EK = %14.8lf\n Ex = %14.8lf\n"
                " Ec = %14.8lf\n U6 = %14.8lf\n V6 = %14.8lf\n E6 = %14.8lf\n C6 = %14.8lf\n",
                E0, enn, e1, ej, ek, exc[0], exc[1], exc[2], v6, exc[2] + v6, c6);
    disk_read(Fa, 0, F.data(), 8 * np);
    project(fo.data(), F.data(), Cv, N, no, 1.0);
    disk_write(Fo, 0, fo.data(), 8 * r);
    std::printf("F:\n");
    prmat(fo.data(), no, 0, 0);
  }
  auto print_model = [&](bool kernels) {
    if (!master) return;
    std::printf("mbf>$energy E=%20.13e $end\n", E0);
    std::printf("mbf>$mbf kw=-8 $end\n");
    std::fflush(stdout);
    print_Ann(Fo, "mbf", "F", "N", kTag, kFormat, kPrintFloor, 0, no, 0);
    if (kernels) {
      print_Ann(RJo, "mbf", "R", "M", kTag, kFormat, kPrintFloor, 0, int(r), 0);
      if (K && ranged) print_Ann(RKo, "mbf", "V", "M", kTag, kFormat, kPrintFloor, 0, int(r), 0);
      if (XC) print_Ann(Rzo, "mbf", "Z", "M", kTag, kFormat, kPrintFloor, 0, int(r), 0);
    }
    if (C6) std::printf("mbf>$e2r6 e=%15.8e $end\n", c6);
    std::fflush(stdout);
  };
  if (full == 0) {
    print_model(false);
    if (master) own.free_all();
    arena_free(mol);
    return E0;
  }

  // The pair densities, then one builder call per kernel over all pairs.
  if (master) {
    std::vector<double> P(np);
    for (int j = 0; j < no; ++j)
      for (int i = 0; i <= j; ++i) {
        const double* ci = Cv + int64_t{i} * N;
        const double* cj = Cv + int64_t{j} * N;
        for (int p = 0; p < N; ++p)
          for (int q = 0; q <= p; ++q) P[packed_size(p) + q] = 0.5 * (ci[p] * cj[q] + cj[p] * ci[q]);
        const int64_t at = 8 * packed_index(j, i) * np;
        disk_write(Dax, at, P.data(), 8 * np);
        scale(P.data(), np, -1.0);
        disk_write(Dbx, at, P.data(), 8 * np);
      }
  }
  const std::vector<double> zero_stack(master ? r * np : 0, 0.0);
  auto clear_stack = [&](const char* name) {
    if (master) disk_write(name, 0, zero_stack.data(), 8 * r * np);
  };
  // Row P of the kernel record: the response to D_P projected on every pair.
  auto rows = [&](const char* kernel, const char* stack, double weight) {
    if (!master) return;
    std::vector<double> row(r);
    for (int64_t P = 0; P < r; ++P) {
      disk_read(stack, 8 * P * np, F.data(), 8 * np);
      project(row.data(), F.data(), Cv, N, no, weight);
      disk_write(kernel, 8 * P * r, row.data(), 8 * r);
    }
  };
  auto timed = [&](const char* name, auto&& build) {
    timer(name, '0');
    timer(name, '-');
    build();
    timer(name, '+');
    timer(name, 'r');
  };
  timed("RJ", [&] { dfn4_FJ(Fax, Dax, molecule, basis, int(r), kCut); });
  rows(RJo, Fax, 1.0);
  clear_stack(Fax);
  if (K) {
    timed("RK", [&] { dfn4_FK(Fax, nullptr, Dax, nullptr, QNN, Kll, 1.0, kCut, molecule, basis, att, 0, int(r), 1, 1); });
    rows(RKo, Fax, 1.0);
    clear_stack(Fax);
  }
  if (XC) {
    timed("RX", [&] {
      dfn4_F1XC(Fax, nullptr, Dax, nullptr, Da, nullptr, molecule, basis, grid, W, functional, int(r), 1);
    });
    rows(Rxo, Fax, 0.5);
    clear_stack(Fax);
    clear_stack(Fbx);
    timed("RZ", [&] { dfn4_F1XC(Fax, Fbx, Dax, Dbx, Da, Da, molecule, basis, grid, W, functional, int(r), 0); });
    rows(Rzo, Fax, 0.5);
    clear_stack(Fax);
  }
  if (C6) {
    timed("R6", [&] { dfn4_F1C6(Fax, nullptr, Dax, nullptr, Da, nullptr, molecule, basis, grid, W1, functional,
                                int(r), 1, 0); });
    rows(R6o, Fax, 0.5);
  }

  if (master) {
    // Packed kernels from the rows, their asymmetry, the exchange in
    // Coulomb form; then R = RJ + RX + R6 and the model SCF.
    const int64_t rp = packed_size(r);
    std::vector<double> A(rr), Kp(rp), RJ(rp), Vk(rp, 0.0), Zk(rp, 0.0), R(rp);
    struct Kernel {
      const char* record;
      bool on;
      const char* asym;
      const char* label;
    };
    const Kernel kernels[5] = {{RJo, true, "aJ", "RJ"}, {RKo, K, "aK", "RK"}, {Rxo, XC, "aX", "RX"},
                               {Rzo, XC, "aZ", "RZ"}, {R6o, C6, "a6", "R6"}};
    for (const Kernel& k : kernels) {
      if (!k.on) continue;
      disk_read(k.record, 0, A.data(), 8 * rr);
      double asym = 0.0;
      for (int64_t P = 0; P < r; ++P)
        for (int64_t Q = 0; Q <= P; ++Q) {
          Kp[packed_size(P) + Q] = P == Q ? A[P * r + P] : A[Q * r + P];
          asym = std::max(asym, 0.5 * std::fabs(A[P * r + Q] - A[Q * r + P]));
        }
      std::printf("%s: %5.0e\n", k.asym, asym);
      if (k.record == RKo) {
        n4_VJ_VK(Vk.data(), Kp.data(), no);
        double d = 0.0;
        for (int64_t x = 0; x < rp; ++x) d = std::max(d, std::fabs(RJ[x] - Vk[x]));
        std::printf("dJK: %5.0e\n", d);
        Kp = Vk;
      }
      std::printf("%s:\n", k.label);
      prmat(Kp.data(), int(r), 0, 0);
      disk_write(k.record, 0, Kp.data(), 8 * rp);
      if (k.record == RJo) RJ = Kp;
      if (k.record == Rzo) Zk = Kp;
      if (k.record == RJo) R = Kp;
      if (k.record == Rxo || k.record == R6o) add(R.data(), Kp.data(), rp, 1.0);
    }
    disk_write(RJo, 0, R.data(), 8 * rp);
    std::vector<double> Ua(int64_t{no} * no + 1), Ub(int64_t{no} * no + 1), ea(no + 1), eb(no + 1);
    double Em = 0.0;
    n4_EFR(&Em, Ua.data(), Ub.data(), ea.data(), eb.data(), fo.data(), E0, std::ldexp(1.0, -30), R.data(),
           Vk.data(), Zk.data(), occ.data() + nc, no, Na - nc, Nb - nc, 16, 16);
    // Core orbitals, then the model's valence orbitals, per spin.
    const std::vector<double>* U[2] = {&Ua, &Ub};
    const char* out[2] = {Ca, Cb};
    for (int s = 0; s < 2; ++s) {
      std::vector<double> Cs(int64_t{N} * Y, 0.0);
      std::copy(B.begin(), B.begin() + int64_t{N} * nc, Cs.begin());
      for (int k = 0; k < no; ++k)
        for (int j = 0; j < no; ++j) add(Cs.data() + int64_t{N} * (nc + k), Cv + int64_t{j} * N, N, (*U[s])[k * no + j]);
      disk_write(out[s], 0, Cs.data(), 8 * int64_t{N} * Y);
    }
    print_model(true);
    own.free_all();
  }
  arena_free(mol);
  return E0;
}

}  // namespace qv
