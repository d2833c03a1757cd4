// The post-SCF analysis after every Hartree-Fock energy: the summary of the
// energy and its parts with the dipole, then the analyses the print keys ask
// for, in one fixed order. Keys whose analyses are not built yet get one line
// saying so, and the run goes on, so that the energy it has computed is still
// reported.
// Tests: the Hartree-Fock decks (tests/decks/hf_*.in), tests/decks/prop_*.in.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/kinetic_grid_sets.hpp"
#include "molbf/fixed_projection.hpp"
#include "molbf/mobf_analysis.hpp"
#include "molbf/polarised_analysis.hpp"
#include "molbf/projection_analysis.hpp"
#include "molbf/records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "dft/grids/kinetic_grid_sets.hpp"
#include "dft/ks_scf/c6_grid_integral.hpp"
#include "dft/ks_scf/n4_c6_prints.hpp"
#include "dft/ks_scf/xc_expansion_checks.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/atomic_fragments.hpp"
#include "properties/analysis/atomic_multipoles.hpp"
#include "properties/analysis/basis_adapted_fragments.hpp"
#include "properties/analysis/bond_orders.hpp"
#include "properties/analysis/critical_points.hpp"
#include "properties/analysis/density_fit.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/excitation_table.hpp"
#include "properties/analysis/field_gradients.hpp"
#include "properties/analysis/grid_accuracy.hpp"
#include "properties/analysis/hf_error.hpp"
#include "properties/analysis/isodensity.hpp"
#include "properties/analysis/orbital_printers.hpp"
#include "properties/analysis/polarizable_gas.hpp"
#include "properties/analysis/records.hpp"
#include "properties/analysis/report_printers.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/hartree_fock/atomic_populations.hpp"
#include "scf/hartree_fock/minimal_projection.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/spin_and_lists.hpp"

namespace qv {

namespace {

constexpr double kDebye = 2.541766;   // debye per atomic unit of dipole
constexpr int kWindow = 8;            // orbitals each side of the gap in a DFT run
constexpr double kZeroBelow = 1e-20;  // printed matrix elements below this print as 0
constexpr double kFockZeroBelow = 0x1p-64;
constexpr double kSurfaceTolerance = 1e-10;  // bohr: the last step of a surface search
constexpr double kSurfaceCutoff = 1e-15;
constexpr double kMomentCut = 1e-15;  // the moment integrals of the projections
constexpr double kTableThreshold =
    1e-10;  // dipole integrals of the excitation table     // basis extents and integral screening on the surface

// The keys whose analyses are not built yet, in the order they would run.
void pending_keys(const char* keys, std::initializer_list<const char*> names) {
  if (!master) return;
  for (const char* key : names)
    if (strkey(keys, key) > 0) std::printf(" print key %s: the analysis is not available yet\n", key);
}

// The theory words of the DFT family (their orbital list is cut to a window).
bool dft_word(const char* t) {
  for (const char* w : {"DFT", "TDDFT", "DFT_CNO", "LEDFT", "LE1DFT", "RIDFT", "DFT_N4"})
    if (std::strcmp(t, w) == 0) return true;
  return false;
}

// Occupied and virtual orbital energies: the last kocc of the nocc occupied
// ones and the first kvirt virtual ones, four a line.
void proe(const double* e, int n, int nocc, int kocc, int kvirt, const char* label) {
  std::printf("\n One-Electron Energies %s", label);
  std::printf("\n occupied:");
  const int k = kocc < nocc ? kocc : nocc;
  for (int i = 0; i < k; ++i) std::printf("%c%4d%13.6lf", i % 4 == 0 ? '\n' : ' ', nocc - k + i + 1, e[nocc - k + i]);
  std::printf("\n virtual:");
  const int m = kvirt < n - nocc ? kvirt : n - nocc;
  for (int i = 0; i < m; ++i) std::printf("%c%4d%13.6lf", i % 4 == 0 ? '\n' : ' ', nocc + i + 1, e[nocc + i]);
  std::printf("\n");
}

// The SCF orbitals as valence orbitals over the atoms' minimal valence
// functions, printed as groups "ce" that the guess reads back (collective).
void minimal_valence(int n, int na, int nb, bool restricted) {
  int Mc = 0, Mv = 0;
  basCnf(rec::kMolecule, props::kBasis, props::kCnf, &Mc, &Mv);
  orthCnf(props::kCnf, props::kS, n, 0, Mc);
  orthCnf(props::kCnf, props::kS, n, Mc, Mv);
  projCnf(props::kCma, props::kEma, props::kCa, props::kEa, props::kCnf, props::kS, n, Mc, Mv, na - Mc);
  if (!restricted) projCnf(props::kCmb, props::kEmb, props::kCb, props::kEb, props::kCnf, props::kS, n, Mc, Mv, nb - Mc);
  savCnf(props::kCma, props::kEma, "ce>", restricted ? "" : "a", Mv);
  if (!restricted) savCnf(props::kCmb, props::kEmb, "ce>", "b", Mv);
  if (master) {
    if (!restricted) {
      disk_free(props::kEmb);
      disk_free(props::kCmb);
    }
    disk_free(props::kEma);
    disk_free(props::kCma);
    disk_free(props::kCnf);
  }
}

// Restricted: the SCF orbital energies seen on atom-adapted minimal valence
// orbitals, printed as a group "ce" (collective).
void minimal_atoms(int n, int na) {
  int nc = 0, nf = 0;
  atproj(rec::kMolecule, props::kBasis, props::kCnf, props::kCa, props::kS, &nc, &nf, na, 1);
  projCmo(props::kCm, props::kEm, props::kCa, props::kEa, props::kCnf, props::kS, nc, na, n, nf);
  savCnf(props::kCm, props::kEm, "ce>", "", nf);
  if (master) {
    disk_free(props::kEm);
    disk_free(props::kCm);
    disk_free(props::kCnf);
  }
}

// The basis, the overlap and the Fock matrices as input groups behind
// "sf>"; a restricted Fock matrix is rebuilt as S C diag(e) C^T S (collective).
void fock_groups(int n, bool restricted) {
  if (master) {
    print_nbf(rec::kMolecule, props::kBasis, props::kNbfCounts, nullptr, "sf>");
    print_Ann(props::kS, "fmatrix", "S", "N", "sf>", nullptr, kFockZeroBelow, 0, n, 0);
  }
  if (!restricted) {
    if (master) {
      print_Ann(props::kFa, "fmatrix", "Fa", "N", "sf>", nullptr, kFockZeroBelow, 0, n, 0);
      print_Ann(props::kFb, "fmatrix", "Fb", "N", "sf>", nullptr, kFockZeroBelow, 0, n, 0);
    }
    return;
  }
  scfSCeCS(props::kF, props::kS, props::kCa, props::kEa, n);
  if (master) {
    print_Ann(props::kF, "fmatrix", "F", "N", "sf>", nullptr, kFockZeroBelow, 0, n, 0);
    disk_free(props::kF);
  }
}

// The orbitals with their energies (master); a four-component set holds two
// blocks of coefficients per orbital.
void print_vectors(int n, bool restricted, int hamiltonian) {
  const int blocks = hamiltonian >= 2 ? 2 : 1;
  const int64_t nn = int64_t{n} * n;
  double* c = arena_alloc<double>(blocks * nn + n + 1);
  double* e = c + blocks * nn;
  for (int spin = 0; spin < (restricted ? 1 : 2); ++spin) {
    std::printf(spin == 0 ? "\n Eigenvectors (alpha)\n" : "\n Eigenvectors (beta)\n");
    disk_read(spin == 0 ? props::kCa : props::kCb, 0, c, 8 * blocks * nn);
    disk_read(spin == 0 ? props::kEa : props::kEb, 0, e, 8 * int64_t{n});
    if (blocks == 1)
      prvec(c, e, n, n);
    else
      pr4vec(c, c + nn, e, n, n);
  }
  arena_free(c);
}

// The potential on the isodensity surface of "esp_d" (placed first while
// "esp_n" is negative), its "$esp" block and the fitted charges (collective).
void isodensity_potential(int hamiltonian) {
  int32_t n = 0;
  double fa[2] = {0.0, 0.0};
  if (master) {
    n = disk_read_int32(props::kEspN);
    disk_read(props::kEspD, 0, fa, sizeof fa);
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  mpi_message(fa, 2, kMsgDouble, 0, 'b');
  if (n < 0) {
    n = -n;
    isodens(rec::kMolecule, props::kBasis, props::kD, props::kEspRwg, fa, n, kSurfaceTolerance, kSurfaceCutoff);
  }
  if (n >= 1) esp_v(rec::kMolecule, props::kBasis, props::kD, props::kEspRwg, props::kEspV, n, kSurfaceCutoff, 1, hamiltonian);
  print_esp(props::kEspRwg, props::kEspV, nullptr, n);
  fitesp(rec::kMolecule, props::kEspRwg, props::kEspV, n, 1);
}

// Natural orbitals of each spin's density with their occupations, as a
// Molden file behind "nos2>" (collective).
void spin_natural_orbitals(int n, int na, int nb, int core) {
  diagDnn(props::kDa, nullptr, props::kS, props::kCa, props::kCoA, props::kOnA, n);
  diagDnn(props::kDb, nullptr, props::kS, props::kCb, props::kCoB, props::kOnB, n);
  if (master) {
    std::puts(" occupation numbers: alpha");
    print_on(props::kOnA, core, na - core, n - na);
    std::puts(" occupation numbers: beta");
    print_on(props::kOnB, core, nb - core, n - nb);
  }
  prnmorb(rec::kMolecule, props::kBasis, props::kCoA, props::kCoB, props::kOnA, props::kOnB, "nos2>", n, n, 0, 0, 0);
  if (master)
    for (const char* r : {props::kOnB, props::kCoB, props::kOnA, props::kCoA}) disk_free(r);
}

// The occupied orbitals localised by the centroid criterion with their
// atomic populations, and as a Molden file behind "los>" (collective).
void localized_orbitals(int n, int na, int nb, bool restricted, bool molden) {
  int32_t natom[2] = {0, 0};
  if (master) disk_read(rec::kNatom, 0, natom, sizeof natom);
  mpi_message(natom, 2, kMsgInt32, 0, 'b');
  localCno(props::kLocCna, nullptr, props::kCa, props::kSxyz, 0, na, n);
  Spop(props::kS, props::kLocCna, props::kAtomOfFunction, natom[0], n, 0, na, 0);
  if (!restricted) {
    localCno(props::kLocCnb, nullptr, props::kCb, props::kSxyz, 0, nb, n);
    Spop(props::kS, props::kLocCnb, props::kAtomOfFunction, natom[0], n, 0, nb, 0);
  }
  if (molden) prnmorb(rec::kMolecule, props::kBasis, props::kLocCna, props::kLocCnb, props::kEa, props::kEb, "los>", na, nb, restricted, 1, -1);
}

// The fit data of the density "D" as "$dfit" groups behind "df>" (collective).
void fit_groups(int hamiltonian) {
  fit_Dnn(rec::kMolecule, props::kBasis, props::kBasis2, props::kD, props::kFitA, props::kFitV, props::kFitS, nullptr, nullptr, nullptr, nullptr, 1,
          hamiltonian);
  if (!master) return;
  const int nf = disk_read_int32(props::kNfit);
  print_nbf(rec::kMolecule, props::kBasis2, props::kNdfCounts, props::kSdfCounts, "df>");
  print_Ann(props::kFitA, "dfit", "A", "N", "df>", nullptr, kZeroBelow, 0, nf, 0);
  print_Ann(props::kFitS, "dfit", "s", "N", "df>", nullptr, kZeroBelow, 0, nf, 1);
  print_Ann(props::kFitV, "dfit", "v", "N", "df>", nullptr, kZeroBelow, 0, nf, 1);
  for (const char* r : {props::kFitS, props::kFitV, props::kFitA}) disk_free(r);
}

// The fit-response kernel of the closed-shell density as "$dfit" groups
// behind "df>" (collective).
void fit_response(int na, int hamiltonian) {
  D2F1(rec::kMolecule, props::kBasis, props::kBasis2, props::kCa, props::kEa, props::kFitA, props::kFitV,
       props::kFitS, props::kFitW, na, hamiltonian);
  if (!master) return;
  const int nf = disk_read_int32(props::kNfit);
  print_nbf(rec::kMolecule, props::kBasis2, props::kNdfCounts, props::kSdfCounts, "df>");
  print_Ann(props::kFitA, "dfit", "A", "N", "df>", nullptr, kZeroBelow, 0, nf, 0);
  print_Ann(props::kFitS, "dfit", "s", "N", "df>", nullptr, kZeroBelow, 0, nf, 1);
  std::printf("df>$dfit m=4 $end\n");
  print_Ann(props::kFitV, "dfit", "v", "N", "df>", nullptr, kZeroBelow, 0, nf, 4);
  print_Ann(props::kFitW, "dfit", "W", "N", "df>", nullptr, kZeroBelow, 0, nf, 0);
  for (const char* r : {props::kFitW, props::kFitV, props::kFitS, props::kFitA}) disk_free(r);
}

// Atomic multipoles of the regularised fits of the density "D" (collective).
void multipole_fits(int hamiltonian) {
  double x = 0.0;
  fit_Dnn(rec::kMolecule, props::kBasis, props::kBasis2, props::kD, props::kFitA, props::kFitV, props::kFitS,
          props::kFitQ, props::kFitQn, props::kFitL, &x, 1, hamiltonian);
  int32_t nf = master ? disk_read_int32(props::kNfit) : 0;
  mpi_message(&nf, 1, kMsgInt32, 0, 'b');
  atfit(props::kFitA, props::kFitV, props::kFitQ, props::kFitQn, props::kFitL, nf, x, 1);
  if (master)
    for (const char* r : {props::kFitL, props::kFitQn, props::kFitQ, props::kFitS, props::kFitV, props::kFitA})
      disk_free(r);
}

// Master: the groups "mbf>" of a projection onto molecular basis functions: with smearing its
// type and temperature, the valence rows (nc .. nc + no - 1) of the Fock matrices in the final
// functions ("Fa", unrestricted also "Fb"), with bonds (2 or more atoms) the bond orders of
// "mbf_O" below the diagonal; then frees those records and "mbf_Sx" (the store releases its
// last records first).
void mbf_groups(const rec::ScfSettings& scf, int nc, int no, bool restricted, bool bonds) {
  constexpr const char* kTag = "mbf>";
  constexpr double kZero = 1e-8;
  const int ttype = scf.ttype;
  if (ttype != 0) std::printf("mbf>$mbf kw=%d ew=%10.8lf $end\n", ttype, scf.temperature);
  std::fflush(stdout);
  print_Ann(mbf_rec::kFa, "mbf", "Fa", "N", kTag, "%11.8lf", kZero, nc, no, 0);
  if (!restricted) print_Ann(mbf_rec::kFb, "mbf", "Fb", "N", kTag, "%11.8lf", kZero, nc, no, 0);
  int32_t natom[2] = {0, 0};
  disk_read(rec::kNatom, 0, natom, sizeof natom);
  if (bonds && natom[0] >= 2) print_Ann(mbf_rec::kO, "bond", "O", nullptr, kTag, "%11.8lf", kZero, 0, natom[0] - 1, 0);
  if (bonds) disk_free(mbf_rec::kO);
  disk_free(mbf_rec::kFb);
  disk_free(mbf_rec::kFa);
  disk_free(mbf_rec::kSx);
}

// The nine moment integrals of the orbital basis in "mbf_Sx" (collective):
// the SCF's own "Sxyz" holds only the dipoles after the fitted Kohn-Sham words.
void mbf_moments(const rec::ScfSettings& scf) {
  intSTV(kMomentCut, rec::kMolecule, nullptr, props::kBasis, nullptr, nullptr, nullptr, mbf_rec::kSx, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, scf.hamiltonian);
}

// The polarised projection (key MPBF) and the groups of the Fock matrices
// it leaves in its final function scf.
void polarised_projection(const rec::ScfSettings& scf, int na, int nb, bool restricted) {
  mbf_moments(scf);
  const bool ecp = scf.necp > 0;
  int nc = 0, no = 0;
  mpbf_project(mbf_rec::kFa, mbf_rec::kFb, props::kS, mbf_rec::kSx, props::kCa, props::kCb, props::kEa, props::kEb,
               rec::kMolecule, props::kBasis, ecp ? basis_rec::kECP : nullptr, &nc, &no, na, nb, restricted ? 1 : 0);
  if (master) mbf_groups(scf, nc, no, restricted, false);
}

// The projection onto molecular basis functions under the first of its keys
// present: MBF0 (mode 0), MBF1 (-1), MBF2 (-2), MBF (1).
void mbf_projection(const char* keys, const rec::ScfSettings& scf, int na, int nb, bool restricted) {
  int mode = 2;
  const struct {
    const char* key;
    int mode;
  } table[] = {{"MBF0", 0}, {"MBF1", -1}, {"MBF2", -2}, {"MBF", 1}};
  for (const auto& k : table)
    if (strkey(keys, k.key) > 0) {
      mode = k.mode;
      break;
    }
  if (mode == 2) return;
  mbf_moments(scf);
  // The SCF input always leaves "oa" and "ob" (half the spatial occupations
  // of its guess), so they say nothing about fractional occupations: the
  // projection takes the Na and Nb lowest orbitals of each spin.
  const bool ecp = scf.necp > 0;
  int nc = 0, no = 0;
  mbf_projCnn(nullptr, nullptr, mbf_rec::kFa, mbf_rec::kFb, mbf_rec::kO, props::kS, 0.0, scf.aw, mbf_rec::kSx,
              props::kCa, props::kCb, props::kEa, props::kEb, nullptr, nullptr, rec::kMolecule, props::kBasis,
              ecp ? basis_rec::kECP : nullptr, &nc, &no, na, nb, restricted ? 1 : 0, mode, 2, 0);
  if (master) mbf_groups(scf, nc, no, restricted, true);
}

}  // namespace

void scfprint(const char* theory, const char* print_keys) {
  rec::ScfSettings scf{};
  if (master) {
    scf = rec::read_scf_settings();
    const double e[6] = {read_double(rec::kEnergy), read_double(props::kET), read_double(props::kEv),
                         read_double(props::kEJ),   read_double(props::kEx), read_double(props::kEc)};
    double e6[2], mu[3];
    disk_read(rec::kE6, 0, e6, sizeof e6);
    disk_read(rec::kDipole, 0, mu, sizeof mu);
    std::printf("\n  E  = %18.10lf\n  T  = %16.8lf  V  = %16.8lf  J  = %16.8lf\n  Ex = %16.8lf  Ec = %16.8lf\n", e[0],
                e[1], e[2], e[3], e[4], e[5]);
    if (e6[0] != 0.0 || std::isnan(e6[0])) std::printf("  E6 = %16.8lf  C6 = %16.8lf\n", e6[0], e6[1]);
    if (scf.hamiltonian >= 2) std::printf("  small component charge = %10.6lf\n", read_double(props::kQ1));
    const double norm = std::sqrt(mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2]);
    // The energy above may be a correlated one or a state's, whose dipole is not this one.
    const DipoleOf of = dipole_of();
    const char* which = of == DipoleOf::kEnergy ? "" : of == DipoleOf::kExpectation ? "unrelaxed " : "SCF reference ";
    std::printf("\n  %sdipole = %10.6lf au (%10.6lf D)\n", which, norm, norm * kDebye);
  }
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  // A theory word beginning "RI" has no fitted density to analyse.
  int32_t fit = 0;
  if (master) fit = std::strncmp(theory, "RI", 2) == 0 ? -1 : disk_read_int32(rec::kFit);
  mpi_message(&fit, 1, kMsgInt32, 0, 'b');
  const int n = scf.nbf;
  const int na = scf.na;
  const int nb = scf.nb;
  const bool restricted = scf.restricted != 0;

  // Orbital energies unless switched off; all of them unless a DFT run
  // without the key.
  if (master && strkey(print_keys, "ENERGIES") >= 0) {
    const bool all = !dft_word(theory) || strkey(print_keys, "ENERGIES") > 0;
    double* e = arena_alloc<double>(n + 1);
    disk_read(props::kEa, 0, e, 8 * int64_t{n});
    proe(e, n, na, all ? na : kWindow, all ? n - na : kWindow, "(alpha)");
    if (!restricted) {
      disk_read(props::kEb, 0, e, 8 * int64_t{n});
      proe(e, n, nb, all ? nb : kWindow, all ? n - nb : kWindow, "(beta)");
    }
    arena_free(e);
  }
  if (strkey(print_keys, "S2") > 0 && !restricted) {
    double s2 = 0.0;
    spin2nn(props::kS, props::kCa, props::kCb, &s2, n, na, nb);
    if (master) std::printf("\n Spin Squared = %10.6lf (%9.6lf)\n\n", s2, s2 - 0.25 * (na - nb) * (na - nb + 2));
  }
  const int hamiltonian = scf.hamiltonian;
  const bool closed = restricted && na == nb;
  if (strkey(print_keys, "BONDS") > 0)
    bonds(rec::kMolecule, props::kBasis, props::kS, props::kCa, restricted ? props::kCa : props::kCb, na, nb, restricted);
  // Theories DFT and TDDFT print the stockholder charges of their fitted
  // density themselves, right after this summary.
  if (std::strcmp(theory, "DFT") != 0 && std::strcmp(theory, "TDDFT") != 0) pending_keys(print_keys, {"CHARGES"});
  if (strkey(print_keys, "CHARGE_B") > 0) AtPartB(rec::kMolecule, props::kBasis, props::kBasis2, props::kD);
  if (strkey(print_keys, "CHARGE_N") > 0) AtPartN(rec::kMolecule, props::kBasis, props::kD);
  if (strkey(print_keys, "CHARGE_F") > 0) AtPart(rec::kMolecule, props::kBasis, props::kD);
  if (strkey(print_keys, "NEWCHARGE") > 0) NewCharge(rec::kMolecule, props::kBasis, props::kD);
  if (fit > 0)
    xc_expansion_checks(print_keys, closed ? 1 : 0);
  else
    pending_keys(print_keys, {"D2EXC", "D2EXCNN"});
  if (strkey(print_keys, "DENSITY") > 0) {
    if (fit > 0)
      Density(rec::kMolecule, props::kBasis2, props::kFitDa, props::kFitDb, 1);
    else if (hamiltonian < 2)
      Density(rec::kMolecule, props::kBasis, props::kD, nullptr, 2);
  }
  if (strkey(print_keys, "ISODENSITY") > 0) isodensity_potential(hamiltonian);
  if (strkey(print_keys, "TEST_GRID2") > 0) gr2_test(rec::kMolecule, props::kBasis, props::kD, nullptr);
  if (strkey(print_keys, "TEST_PS2") > 0) test_ps(rec::kMolecule, props::kBasis, props::kGrid, props::kD, hamiltonian, -1);
  if (strkey(print_keys, "TEST_PS") > 0) test_ps(rec::kMolecule, props::kBasis, props::kGrid, nullptr, hamiltonian, 0);
  if (strkey(print_keys, "TEST_PS1") > 0) {
    if (master) {
      char library[129] = {};
      disk_read(rec::kBfName, 0, library, 128);
      inpsgrid(library, "sgrid", props::kSGrid, rec::kMolecule, 1);
    }
    test_ps(rec::kMolecule, props::kBasis, props::kSGrid, props::kD, hamiltonian, 1);
    if (master) disk_free(props::kSGrid);
  }
  if (strkey(print_keys, "PGMODEL") > 0) PGModel(rec::kMolecule, props::kBasis, props::kD, hamiltonian, 1e-20);
  if (strkey(print_keys, "DMATRIX") > 0 && master) {
    print_Ann(props::kDa, "matrix", "Da", "N", "dm>", nullptr, kZeroBelow, 0, n, 0);
    if (!closed) print_Ann(props::kDb, "matrix", "Db", "N", "dm>", nullptr, kZeroBelow, 0, n, 0);
  }
  if (strkey(print_keys, "FMATRIX") > 0) fock_groups(n, restricted);
  if (strkey(print_keys, "AFIT") > 0) multipole_fits(hamiltonian);
  if (strkey(print_keys, "DFIT") > 0) fit_groups(hamiltonian);
  if (strkey(print_keys, "D2F1") > 0) {
    if (!closed) stopf(" print key D2F1: the fit response needs a closed shell\n");
    fit_response(na, hamiltonian);
  }
  mbf_projection(print_keys, scf, na, nb, restricted);
  if (strkey(print_keys, "MOBF") > 0) {
    mbf_moments(scf);
    int nc = 0, no = 0;
    mobf_project(mbf_rec::kFa, mbf_rec::kFb, props::kS, props::kCa, props::kCb, props::kEa, props::kEb, rec::kMolecule,
                 props::kBasis, scf.necp > 0 ? basis_rec::kECP : nullptr, &nc, &no, na, nb, restricted ? 1 : 0);
    if (master) mbf_groups(scf, nc, no, restricted, false);
  }
  if (strkey(print_keys, "MPBF") > 0) polarised_projection(scf, na, nb, restricted);
  if (strkey(print_keys, "M0BF") > 0)
    m0bf_project(props::kS, props::kCa, props::kCb, props::kEa, props::kEb, rec::kMolecule, props::kBasis,
                 scf.necp > 0 ? basis_rec::kECP : nullptr, na, nb, restricted ? 1 : 0);
  if (strkey(print_keys, "MINIMAL") > 0 && restricted) minimal_atoms(n, na);
  if (strkey(print_keys, "MINIMAL0") > 0) {
    if (scf.hamiltonian >= 2) stopf(" print key MINIMAL0: not available with a four-component Hamiltonian\n");
    minimal_valence(n, na, nb, restricted);
  }
  if (strkey(print_keys, "PLOT") > 0) {
    if (fit >= 1)
      Plot(rec::kMolecule, props::kBasis2, props::kFitDa, props::kFitDb, 1);
    else if (hamiltonian == 0)
      Plot(rec::kMolecule, props::kBasis, props::kD, nullptr, 2);
  }
  if (strkey(print_keys, "VECTORS") > 0) {
    if (master) print_vectors(n, restricted, hamiltonian);
    if (strkey(print_keys, "MOLDEN") > 0)
      prnmorb(rec::kMolecule, props::kBasis, props::kCa, props::kCb, props::kEa, props::kEb, "mos>", na, nb, restricted, 0, 1);
  }
  const bool localize = strkey(print_keys, "LOCALIZE") > 0 && hamiltonian == 0;
  const bool molden = strkey(print_keys, "MOLDEN") > 0;
  bool localized = false;
  if (strkey(print_keys, "NATURAL") > 0) {
    // The natural orbitals of a correlated density, when a method left them.
    int32_t have = 0;
    if (master) have = disk_inquire(props::kCo) && disk_inquire(props::kOn);
    mpi_message(&have, 1, kMsgInt32, 0, 'b');
    if (molden && have) prnmorb(rec::kMolecule, props::kBasis, props::kCo, nullptr, props::kOn, nullptr, "nos>", n, 0, 1, 0, 0);
    if (closed) {
      if (localize) localized_orbitals(n, na, nb, restricted, molden);
      localized = true;
    } else {
      spin_natural_orbitals(n, na, nb, scf.core);
    }
  }
  if (localize && !localized) localized_orbitals(n, na, nb, restricted, molden);
  if (strkey(print_keys, "FIT") > 0) prfit();
  if (strkey(print_keys, "GRID") > 0) prgrid();
  if (strkey(print_keys, "EFG") > 0) EFG(rec::kMolecule, props::kBasis, props::kDa, closed ? props::kDa : props::kDb, 1, hamiltonian);
  if (strkey(print_keys, "ESR") > 0 && !closed) EFG(rec::kMolecule, props::kBasis, props::kDa, props::kDb, -1, hamiltonian);
  if (strkey(print_keys, "DIPOLE") > 0) {
    scf_evo(rec::kMolecule, props::kBasis, props::kCa, props::kEa, na, hamiltonian, kTableThreshold);
    if (!restricted) scf_evo(rec::kMolecule, props::kBasis, props::kCb, props::kEb, nb, hamiltonian, kTableThreshold);
  }
  dfn4_c6_prints(print_keys, closed ? 1 : 0);
  if (strkey(print_keys, "VDW") > 0) {
    if (fit > 0)
      vdw_print();
    else
      pending_keys(print_keys, {"VDW"});
  }
  if (strkey(print_keys, "HFERROR") != 0)
    HFError(rec::kMolecule, props::kBasis, props::kCa, props::kCb, props::kEa, props::kEb, na, nb, closed ? 1 : 0);
  if (master) std::fflush(stdout);
}

}  // namespace qv
