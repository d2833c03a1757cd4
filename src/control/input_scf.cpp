// The groups "scf", "integral" and "dft": the electron counts, the SCF and
// integral settings and the functional of an electronic-structure run, the
// summary box, and the records the SCF and DFT drivers start from. Master only.
//
// Group "scf":
// | key         | type, count    | default                          | goes to                        |
// |-------------|----------------|----------------------------------|--------------------------------|
// | restrict    | int 1          | -1: 1 when Na = Nb, else 0       | "restrict", scf_data           |
// | core        | int 2          | core orbitals from "Atoms"       | "Ncore" (molecule, fragment 1) |
// | occupation  | double Nbasis  | 2, then 1 up to max(Na, Nb), 0   | "oa", "ob" (halved)            |
// | wv          | double 1       | 16                               | scf_data                       |
// | fraction    | double 1       | 0                                | scf_data                       |
// | temperature | double 1       | 0                                | scf_data                       |
// | ttype       | int 1          | 0 (non-zero: restricted, DIIS)   | scf_data                       |
// | aw          | double 1       | 0                                | scf_data                       |
// | mab         | int 2          | 0, 0                             | scf_data                       |
// | convergence | double 2       | -1, -1: 1e-6 and 1e-3            | energy and density thresholds  |
// | eemin       | double 1       | 1e-6                             | scf_data                       |
// | fitxc       | int 1          | the fit code; 0 unless DFT       | "fitxc", default procedure     |
// | procedure   | text 64        | "": by fitxc and theory          | DIIS, BFGS or NR               |
// | iterations  | int 2          | -1, -1: 64 or 32, and 16         | iteration limits               |
// | n1          | int 1          | 4                                | stored as 3 max(n1, 2)         |
// | xmax        | double 1       | 0.125; 0.25 for DFT theories     | step bound                     |
// | diagm       | int 1          | 2                                | scf_data, "scf_diag"           |
// | d1small     | int 1          | 0                                | 1 when 7 was given, else 0     |
// Refused when read: an occupation outside 0 .. 2, a negative temperature,
// a fraction that leaves fewer than no electrons or more than 2 Nbasis, a
// convergence outside [0, 1) but -1, iterations below -1, xmax <= 0, a
// negative eemin, a restrict other than 0, 1 or -1, restrict=0 with a ttype
// (whose SCF is restricted); on the in-memory path
// ("$integral direct=-2047", fixed limits) iterations given at all, the
// print key NATURAL, whose orbitals it does not print, and ttype,
// temperature, fraction, occupation, wv, eemin, diagm, xmax, n1, d1small,
// fitxc, mab other than the default, aw without the projections it shifts
// and procedure NR or BFGS (its SCF is DIIS). On every path, a
// "$control weight" given to a word of one state (the ground state alone).
// The defaults the records settle on are declared in runtime/records.hpp.
//
// Group "integral":
// | key     | type, count | default                  | goes to                                 |
// |---------|-------------|--------------------------|-----------------------------------------|
// | cutij   | double 2    | -1, -1: 1e-10, F 1e-10   | integral cut-offs (F 100, DFT 10000)    |
// | vcut    | double 2    | 0, 0: 2^-16, the first   | fit cut-offs                            |
// | invert  | int 1       | 2                        | fit inversion mode                      |
// | direct  | int 1       | -8: 1 for DFT, else 0    | "direct"                                |
// | storage | int 1       | 1                        | "v_typ"                                 |
// | routine | int 1       | 1                        | "v_alg"                                 |
// Refused when read: a cutij outside [0, 1) but -1, a vcut outside [0, 1);
// on the in-memory path, which fits exactly, an invert given but 0 (a
// given 2 too: the default path would shift the metric), and a storage or
// routine other than the default.
//
// Group "dft" (into the functional record before the name is resolved):
// | key        | type, count | default                               | goes to            |
// |------------|-------------|---------------------------------------|--------------------|
// | functional | text 64     | PBE1 for RIDFT, PBE for DFT, else HF  | xcname             |
// | p          | double 32   | 0                                     | form parameters    |
// | n          | int 5       | 0                                     | parametrised sizes |
// | zero       | double 2    | by theory and exchange code           | density thresholds |
// A given first threshold must be positive (it divides the density); a
// negative second one takes the default. The parametrised functionals need
// n(1), n(2) (and n(3) but for VT2) between 1 and 8 and at most 32 parameters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "control/drivers.hpp"
#include "control/records.hpp"
#include "control/theory_words.hpp"
#include "dft/ks/records.hpp"
#include "dft/xc/functional_codes.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/atomic/records.hpp"
#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/strings.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"
#include "scf/local/records.hpp"

namespace qv {

namespace {

// Thresholds and cut-offs: fractions from 0, or -1 for the default.
constexpr Allowed kThreshold = or_value(Allowed{0.0, 1.0, false, true, nullptr, 0.0}, -1.0, "the default");

constexpr double kTwoM13 = 0.0001220703125;        // 2^-13
constexpr double kTwoM14 = 6.103515625e-05;        // 2^-14
constexpr double kTwoM16 = 1.52587890625e-05;      // 2^-16
constexpr double kTwoM17 = 7.62939453125e-06;      // 2^-17
constexpr double kTwoM24 = 5.960464477539063e-08;  // 2^-24

constexpr int32_t kNotGiven = INT32_MIN;  // a key left out, as in the $ci reader
constexpr double kXmaxDft = 0.25;  // the step bound of the DFT theories (0.125 for the others)

constexpr int kDiis = -1;  // procedure codes
constexpr int kFirstOrder = 1;
constexpr int kNewton = 2;

struct ScfGroup {
  int32_t restricted = -1;
  int32_t core[2] = {0, 0};
  double* occupation = nullptr;  // Nbasis, in the arena
  double wv = 16.0;
  double fraction = 0.0;
  double temperature = 0.0;
  int32_t ttype = 0;
  double aw = 0.0;
  int32_t mab[2] = {0, 0};
  double convergence[2] = {-1.0, -1.0};
  double eemin = 0.000001;
  int32_t fitxc = 0;
  char procedure[rec::kWordBytes] = {};
  int32_t iterations[2] = {-1, -1};
  int32_t n1 = 4;
  double xmax = 0.125;
  int32_t diagm = 2;
  int32_t d1small = 0;
};

struct IntegralGroup {
  double cutij[2] = {-1.0, -1.0};
  double vcut[2] = {0.0, 0.0};
  int32_t invert = kNotGiven;  // settled to rec::kInvertDefault
  int32_t direct = -8;
  int32_t storage = 1;
  int32_t routine = 1;
};

// What the reader starts from, from the records of the theory input.
struct Setting {
  char theory[rec::kWordBytes];
  double c;
  int32_t four;
  int32_t necp;
  int32_t dual;
  int32_t nbasis;
  int32_t nbasis1;
  int32_t fit;
  int32_t nfit;
  int dft;  // the DFT predicate: 0, 1, 2 for DFT_N4
};

struct Counts {
  int32_t na[2];  // alpha electrons: molecule, first fragment
  int32_t nb[2];
  int32_t core[2];    // core orbitals of atoms with Z > 0
  int32_t active[2];  // minimal-basis orbitals
};

void write_pair(const char* record, const int32_t v[2]) { disk_write(record, 0, v, 2 * sizeof(int32_t)); }
void write_zero8(const char* record) {
  const int64_t zero = 0;
  disk_write(record, 0, &zero, sizeof zero);
}

Setting read_setting() {
  Setting s{};
  disk_read(rec::kTheory, 0, s.theory, sizeof s.theory);
  disk_read(rec::kA137, 0, &s.c, sizeof s.c);
  s.four = disk_read_int32(rec::kFour);
  int32_t necp[2] = {0, 0};
  disk_read(basis_rec::kNecp, 0, necp, sizeof necp);
  s.necp = necp[0];
  s.dual = disk_read_int32(rec::kDual);
  s.nbasis = disk_read_int32(basis_rec::kNbasis);
  s.nbasis1 = s.dual != 0 ? disk_read_int32(basis_rec::kNbasis1) : 0;
  s.fit = disk_read_int32(rec::kFit);
  s.nfit = disk_read_int32(basis_rec::kNfit);
  s.dft = ntheory(s.theory, "DFT");
  return s;
}

// Electrons from the nuclear charges less the pairs an ECP replaces, for the
// molecule and for its first fragment.
Counts count_electrons(const MoleculeBlock* m, const int32_t* atoms) {
  Counts n{};
  for (int pass = 0; pass < 2; ++pass) {  // 0: the molecule; 1: the first fragment
    int64_t electrons = -static_cast<int64_t>(m->fragcharge[pass]);
    for (int i = 0; i < m->natom; ++i) {
      if (pass == 1 && m->frag[i] != 0) continue;
      const int32_t* a = atoms + static_cast<int64_t>(atoms_entry::kInts) * i;
      if (m->z[i] > 0) {
        electrons += m->z[i] - 2 * static_cast<int64_t>(a[atoms_entry::kEcpOrbitals]);
        n.core[pass] += a[atoms_entry::kCoreOrbitals];
      }
      n.active[pass] += a[atoms_entry::kOrbitals];
    }
    if (mol_spin(electrons, m->fragmult[pass], &n.na[pass], &n.nb[pass]) != 0)
      stopf("*** error in '$molecule' : %s%lld electrons outside the ECP cores, multiplicity = %d does not fit them\n",
            pass == 1 ? "fragment 1: " : "", static_cast<long long>(electrons), m->fragmult[pass]);
  }
  return n;
}

void read_group(const char* group, std::initializer_list<GroupEntry> entries) {
  if (namelist(stdin, group, entries) != 0) stop();
}

// Energy and density thresholds.
void settle_convergence(double c[2]) {
  if (c[0] < 0.0) {
    c[0] = 0.000001;
    c[1] = 0.001;
    return;
  }
  c[0] = std::max(c[0], 1e-12);
  c[1] = c[1] < 0.0 ? rec::density_threshold(c[0]) : std::max(c[1], c[0]);
}

// Integral cut-offs; the second is F times the first unless given.
void settle_cutoffs(double c[2], double f) {
  if (c[0] < 0.0) {
    c[0] = rec::kCutijDefault;
    if (c[1] < 0.0) c[1] = f * rec::kCutijDefault;
  } else if (c[0] == 0.0) {
    if (c[1] < 0.0)
      c[1] = 0.0;
    else
      c[0] = rec::kCutijDefault;
  } else if (c[0] <= 1e-15) {
    if (c[1] < 0.0) {
      c[0] = 1e-15;
      c[1] = f * 1e-15;
    } else {
      c[0] = rec::kCutijDefault;
    }
  } else if (c[1] < 0.0) {
    c[1] = f * c[0];
  } else {
    c[0] = std::max(c[0], rec::kCutijDefault);
  }
}

// Small-density thresholds by theory and exchange code (Becke 88 and OPTX
// need the larger ones); the first is NaN when not given.
void settle_zero(FunctionalDescriptor& f, int dft) {
  const bool becke = f.xcode == xc::kBecke88 || f.xcode == xc::kOptx;
  if (std::isnan(f.zero[0]))
    f.zero[0] = dft == 2 ? kTwoM24 : becke ? kTwoM16 : kTwoM17;
  else if (f.zero[0] <= 0.0)
    stopf("\n dft: zero = %g: the first density threshold must be positive\n", f.zero[0]);
  if (std::isnan(f.zero[1]) || f.zero[1] < 0.0) f.zero[1] = dft == 2 ? 0.0 : becke ? kTwoM13 : kTwoM14;
}

// Sizes of the parametrised functionals: the powers held per variable and
// the parameters in p.
void check_sizes(const FunctionalDescriptor& f) {
  if (f.vgga != 1) return;
  const int used = f.n[4] == 2 ? 2 : 3;
  for (int k = 0; k < used; ++k)
    if (f.n[k] < 1 || f.n[k] > 8) stopf("\n dft: n(%d) = %d must lie between 1 and 8\n", k + 1, f.n[k]);
  if (f.nvgga > 32) stopf("\n dft: n gives %d parameters, more than the 32 of p\n", f.nvgga);
}

// Procedure code and iteration limits.
int settle_procedure(ScfGroup& g, const char* theory) {
  ucase(g.procedure);
  int code = g.fitxc != 0 ? kNewton : kFirstOrder;
  const TheoryWord* t = theory_word(theory);
  if (t != nullptr && t->first_order_scf) code = kFirstOrder;
  const bool diis = std::strcmp(g.procedure, "DIIS") == 0;
  if (std::strcmp(g.procedure, "NR") == 0)
    code = kNewton;
  else if (std::strcmp(g.procedure, "BFGS") == 0)
    code = kFirstOrder;
  else if (!diis && g.procedure[0] != '\0')
    stopf("\n unknown procedure '%s'\n", g.procedure);
  if (diis || g.ttype != 0) {
    code = kDiis;
    if (g.iterations[0] < 0) g.iterations[0] = 64;
  } else if (g.iterations[0] < 0) {
    g.iterations[0] = code == kNewton ? 32 : 64;
  }
  if (g.iterations[1] < 0) g.iterations[1] = 16;
  // Stored as three times the value: refused before the product can overflow.
  const int64_t n1 = 3 * std::max<int64_t>(g.n1, 2);
  if (n1 > INT32_MAX) stopf("*** error in '$scf' : n1 = %d is too large (at most %d)\n", g.n1, INT32_MAX / 3);
  g.n1 = static_cast<int32_t>(n1);
  return code;
}

void print_summary(const MoleculeBlock* m, const Setting& s, const Counts& n, const ScfGroup& g,
                   const IntegralGroup& in, const FunctionalDescriptor& f, const char* functional) {
  std::printf(
      "\n +---------------------------------------\n | Number of atoms                  %5d\n"
      " | Charge of molecule               %5d\n | Spin multiplicity                %5d\n"
      " | Number of alpha electrons        %5d\n | Number of beta  electrons        %5d\n"
      " | Number of core  orbitals         %5d\n | Theoretical Method        %12s\n",
      m->natom, m->fragcharge[0], m->fragmult[0], n.na[0], n.nb[0], g.core[0], s.theory);
  if (s.dft > 0) std::printf(" | Approximation to E(xc) %15s\n", functional);
  std::printf(" | Dimension of wavefunction basis  %5d\n", s.nbasis);
  if (s.dual != 0) std::printf(" | dimension of wavefunction basis  %5d\n", s.nbasis1);
  if (s.nfit > 0) std::printf(" | Dimension of   auxiliary  basis  %5d\n", s.nfit);
  std::printf(" | Hamiltonian: %s\n", s.four == 0   ? "non-relativistic"
                                      : s.four == 1 ? "scalar-relativistic"
                                                    : "Dirac-Coulomb");
  if (s.four > 0) std::printf(" | Speed of Light = %14.10lf\n", s.c);
  std::printf(" +---------------------------------------");
  std::printf("\n scf: conv = %7.1e, %7.1e; iter=%d,%d; xmax = %7.5lf; %ds; n1=%d\n", g.convergence[0],
              g.convergence[1], g.iterations[0], g.iterations[1], g.xmax, g.d1small, g.n1);
  std::printf(" cut-off for S,T,V integrals: %7.1e (%7.1e)\n", in.cutij[0], in.cutij[1]);
  if (s.nfit > 0 && in.invert != 0) {
    std::printf(" inv=%d", in.invert);
    std::printf(": v = %7.1e", in.vcut[0]);
    if (in.vcut[1] != in.vcut[0])
      std::printf(", %7.1e\n", in.vcut[1]);
    else
      std::printf("\n");
  }
  if (s.dft > 0) std::printf(" d0 = %7.1e, %7.1e\n", f.zero[0], f.zero[1]);
  std::fflush(stdout);
}

// "scf_data" (rec::ScfSettings).
void write_scf_data(const MoleculeBlock* m, const Setting& s, const Counts& n, const ScfGroup& g,
                    const IntegralGroup& in, int procedure) {
  rec::ScfSettings d{};
  d.temperature = g.temperature;
  d.fraction = g.fraction;
  d.wv = g.wv;
  d.aw = g.aw;
  d.convergence[0] = g.convergence[0];
  d.convergence[1] = g.convergence[1];
  d.xmax = g.xmax;
  d.quarter = 0.25;
  d.eemin = g.eemin;
  d.cutoffs[0] = in.cutij[0];
  d.cutoffs[1] = in.cutij[1];
  d.fit_cutoffs[0] = in.vcut[0];
  d.fit_cutoffs[1] = in.vcut[1];
  d.atoms = m->natom;
  d.na = n.na[0];
  d.nb = n.nb[0];
  d.core = g.core[0];
  d.nbf = s.nbasis;
  d.nfit = s.nfit;
  d.hamiltonian = s.four;
  d.necp = s.necp;
  d.restricted = g.restricted;
  d.ttype = g.ttype;
  d.iterations[0] = g.iterations[0];
  d.iterations[1] = g.iterations[1];
  d.n1 = g.n1;
  d.procedure = static_cast<int32_t>(procedure);
  d.diagm = g.diagm;
  d.d1small = g.d1small;
  d.invert = in.invert;
  d.mab[0] = g.mab[0];
  d.mab[1] = g.mab[1];
  d.reserved = 0;
  rec::write_scf_settings(d);
}

// Space of the density, Fock and fit arrays (sizes in doubles).
void reserve_space(const Setting& s, int natom) {
  const int64_t nb = s.nbasis;
  const int64_t p = packed_size(nb);
  const TheoryWord* t = theory_word(s.theory);
  const int64_t m = t != nullptr ? t->density_sets : 1;
  const bool four = s.four > 1;  // complex four-component matrices
  for (const char* r : {hf::kDa, hf::kDb, hf::kFa, hf::kFb}) disk_alloc(r, 8 * m * (four ? 2 * p : p));
  for (const char* r : {hf::kD, local_dft::kH0}) disk_alloc(r, 8 * (four ? 4 * p : p));
  for (const char* r : {hf::kW, hf::kS}) disk_alloc(r, 8 * (four ? 2 * p : p));
  if (s.nfit > 0) {
    const int64_t nf = s.nfit;
    for (const char* r : {atomic_rec::kDa, atomic_rec::kDb, local_dft::kFitTotal, control_rec::kFitV})
      disk_alloc(r, 8 * m * nf);
    for (const char* r : {local_dft::kFitFa, local_dft::kFitFb}) disk_alloc(r, 8 * (m + 1) * nf);
    disk_alloc(control_rec::kS, 8 * 4 * nf);
    disk_alloc(control_rec::kP, 8 * nf);
    for (const char* r : {control_rec::kUa, control_rec::kUb}) disk_alloc(r, 8);
    disk_alloc(control_rec::kD6, 8 * 8 * nf);
  }
  disk_alloc(control_rec::kNsV, 8 * static_cast<int64_t>(natom));
}

}  // namespace

void inpscf() {
  if (!master) return;
  const Setting s = read_setting();
  MoleculeBlock* m = rdmol(0, rec::kMolecule);
  const int natom = m->natom;
  int32_t* atoms = arena_alloc<int32_t>(static_cast<int64_t>(atoms_entry::kInts) * std::max(natom, 1));
  disk_read(basis_rec::kAtoms, 0, atoms, 4 * static_cast<int64_t>(atoms_entry::kInts) * natom);
  const Counts n = count_electrons(m, atoms);
  // Each spin's electrons need as many functions, on every road.
  for (const int nbf : {s.nbasis, s.dual != 0 ? s.nbasis1 : s.nbasis})
    if (std::max(n.na[0], n.nb[0]) > nbf)
      stopf(" $molecule charge=%d multiplicity=%d: %d alpha and %d beta electrons do not fit in the %d functions of the"
            " basis\n",
            m->fragcharge[0], m->fragmult[0], n.na[0], n.nb[0], nbf);

  ScfGroup g;
  g.core[0] = n.core[0];
  g.core[1] = n.core[1];
  g.fitxc = s.fit;
  if (s.dft > 0) g.xmax = kXmaxDft;
  const int nbasis = std::max(s.nbasis, 0);
  g.occupation = arena_alloc<double>(std::max(nbasis, 1));
  const int lo = std::min(n.na[0], n.nb[0]);
  const int hi = std::max(n.na[0], n.nb[0]);
  const auto occupied = [lo, hi](int i) { return i < lo ? 2.0 : i < hi ? 1.0 : 0.0; };
  for (int i = 0; i < nbasis; ++i) g.occupation[i] = occupied(i);

  // 0 unrestricted, 1 restricted (open shell: ROHF); -1 by the spin.
  read_group("scf", {{"restrict", kGroupInt, 1, &g.restricted, or_value(from_to(0, 1), -1, "by the spin")},
                     {"core", kGroupInt, 2, g.core},
                     // Spatial orbitals hold 0 to 2 electrons.
                     {"occupation", kGroupReal, nbasis, g.occupation, from_to(0.0, 2.0)},
                     {"wv", kGroupReal, 1, &g.wv},
                     {"fraction", kGroupReal, 1, &g.fraction},
                     // The smearing width, hartree.
                     {"temperature", kGroupReal, 1, &g.temperature, at_least(0.0)},
                     {"ttype", kGroupInt, 1, &g.ttype},
                     {"aw", kGroupReal, 1, &g.aw},
                     {"mab", kGroupInt, 2, g.mab},
                     {"convergence", kGroupReal, 2, g.convergence, kThreshold},
                     {"eemin", kGroupReal, 1, &g.eemin, at_least(0.0)},
                     {"fitxc", kGroupInt, 1, &g.fitxc},
                     {"procedure", kGroupText, sizeof g.procedure, g.procedure},
                     {"iterations", kGroupInt, 2, g.iterations, or_value(at_least(0), -1, "the default")},
                     {"n1", kGroupInt, 1, &g.n1},
                     {"xmax", kGroupReal, 1, &g.xmax, above(0.0)},
                     {"diagm", kGroupInt, 1, &g.diagm},
                     {"d1small", kGroupInt, 1, &g.d1small}});
  // The smeared occupations hold (Na + Nb - fraction) electrons: no fewer
  // than none, no more than the basis holds.
  const int electrons = n.na[0] + n.nb[0];
  if (!(g.fraction <= electrons && g.fraction >= electrons - 2.0 * nbasis))
    refuse_in("scf", "fraction = %g; allowed %d <= fraction <= %d (of %d electrons in %d functions)", g.fraction,
              electrons - 2 * nbasis, electrons, electrons, nbasis);
  // Frozen orbitals are the lowest doubly occupied ones (a given count; the
  // atoms' own cores stand as they were).
  for (int pass = 0; pass < 2; ++pass) {
    const int most = std::min(n.na[pass], n.nb[pass]);
    if (g.core[pass] != n.core[pass] && (g.core[pass] < 0 || g.core[pass] > most))
      stopf(" $scf core=%d: the frozen core takes 0 to %d orbitals, the doubly occupied ones%s\n", g.core[pass], most,
            pass == 1 ? " of the first fragment" : "");
    // The atoms' cores of a highly charged ion may outnumber its doubly
    // occupied orbitals: the core could not be set apart after the SCF.
    if (g.core[pass] == n.core[pass] && g.core[pass] > most)
      stopf(
          " $molecule charge=%d multiplicity=%d: %d doubly occupied orbitals%s, fewer than the %d of the atoms' frozen"
          " cores; give \"$scf core\" from 0 to %d\n",
          m->fragcharge[0], m->fragmult[0], most, pass == 1 ? " in the first fragment" : "", g.core[pass], most);
  }
  settle_convergence(g.convergence);
  g.d1small = g.d1small == 7 ? 1 : 0;
  // The fixed or smeared occupations of ttype run a restricted SCF: a given
  // restrict=0 would be overridden.
  if (g.ttype != 0 && g.restricted == 0)
    refuse_in("scf", "restrict = 0 with ttype = %d: the SCF of ttype is restricted; leave restrict out", g.ttype);
  if (g.restricted == -1) g.restricted = n.na[0] == n.nb[0] ? 1 : 0;
  if (g.ttype != 0) g.restricted = 1;
  const int32_t closed = g.restricted == 1 && n.na[0] == n.nb[0] ? 1 : 0;

  IntegralGroup in;
  read_group("integral", {{"cutij", kGroupReal, 2, in.cutij, kThreshold},
                          {"vcut", kGroupReal, 2, in.vcut, Allowed{0.0, 1.0, false, true, nullptr, 0.0}},
                          {"invert", kGroupInt, 1, &in.invert},
                          {"direct", kGroupInt, 1, &in.direct},
                          {"storage", kGroupInt, 1, &in.storage},
                          {"routine", kGroupInt, 1, &in.routine}});
  settle_cutoffs(in.cutij, s.dft > 0 ? rec::kCutijFactorDft : rec::kCutijFactor);
  if (in.vcut[0] <= 0.0) in.vcut[0] = rec::kVcutDefault;
  if (in.vcut[1] <= 0.0) in.vcut[1] = in.vcut[0];
  const bool invert_given = in.invert != kNotGiven;
  if (!invert_given) in.invert = rec::kInvertDefault;
  const TheoryWord* word = theory_word(s.theory);
  if (in.direct == -8) in.direct = word != nullptr && word->direct_by_default ? 1 : 0;
  // The in-memory path's solvers have fixed limits and print no natural
  // orbitals: a limit or key given for them would change nothing.
  if (theory_runs_in_memory(s.theory, in.direct, s.four)) {
    // Its fit is the exact one: a given invert=2 would not shift it, as it
    // would on the default path.
    if (invert_given && in.invert != 0)
      refuse_in("integral",
                "invert = %d is not used by the in-memory path (\"$integral direct=-2047\"): its fit is the exact one"
                " (invert=0)",
                in.invert);
    if (g.iterations[0] != -1 || g.iterations[1] != -1)
      refuse_in("scf", "iterations = %d: the in-memory path (\"$integral direct=-2047\") has fixed limits (48 SCF"
                " iterations); leave iterations out", g.iterations[0] != -1 ? g.iterations[0] : g.iterations[1]);
    // Its SCF is DIIS with the lowest orbitals of each spin occupied: the
    // keys of the default path's SCF would change nothing there.
    // A value equal to the reader's own default (ScfGroup, IntegralGroup)
    // means the same and runs.
    constexpr const char* kPath = "the in-memory path (\"$integral direct=-2047\")";
    const ScfGroup d;
    const IntegralGroup di;
    if (g.ttype != d.ttype)
      refuse_in("scf", "ttype = %d is not used by %s: its SCF occupies the lowest orbitals of each spin", g.ttype,
                kPath);
    if (g.temperature != d.temperature)
      refuse_in("scf", "temperature = %g is not used by %s: its occupations are not smeared", g.temperature, kPath);
    if (g.fraction != d.fraction)
      refuse_in("scf", "fraction = %g is not used by %s: its occupations are whole", g.fraction, kPath);
    for (int i = 0; i < nbasis; ++i)
      if (g.occupation[i] != occupied(i))
        refuse_in("scf", "occupation(%d) = %g is not used by %s: its SCF occupies the lowest orbitals of each spin",
                  i + 1, g.occupation[i], kPath);
    ucase(g.procedure);
    if (std::strcmp(g.procedure, "NR") == 0 || std::strcmp(g.procedure, "BFGS") == 0)
      refuse_in("scf", "procedure = %s is not used by %s: its SCF is DIIS", g.procedure, kPath);
    // The default path's own controls: the correlation-potential ladder,
    // the MP2 gradient's small denominators, the choice of diagonaliser.
    if (g.wv != d.wv) refuse_in("scf", "wv = %g is not used by %s: the default path alone reads it", g.wv, kPath);
    if (g.eemin != d.eemin)
      refuse_in("scf", "eemin = %g is not used by %s: the default path alone reads it", g.eemin, kPath);
    if (g.diagm != d.diagm)
      refuse_in("scf", "diagm = %d is not used by %s: the default path alone reads it", g.diagm, kPath);
    if (in.storage != di.storage)
      refuse_in("integral", "storage = %d is not used by %s: its integrals are held in memory", in.storage, kPath);
    if (in.routine != di.routine)
      refuse_in("integral", "routine = %d is not used by %s: it has one integral routine", in.routine, kPath);
    char keys[rec::kNameBytes] = {};
    disk_read(rec::kPrint, 0, keys, sizeof keys);
    keys[sizeof keys - 1] = '\0';
    // The Kohn-Sham SCF's own controls: the step bound, the iterations kept,
    // the small-density switch; and the fit of its exchange-correlation.
    if (g.xmax != (s.dft > 0 ? kXmaxDft : d.xmax))
      refuse_in("scf", "xmax = %g is not used by %s: the Kohn-Sham SCF alone reads it", g.xmax, kPath);
    if (g.n1 != d.n1) refuse_in("scf", "n1 = %d is not used by %s: the Kohn-Sham SCF alone reads it", g.n1, kPath);
    if (g.d1small != d.d1small)
      refuse_in("scf", "d1small = 7 is not used by %s: the Kohn-Sham SCF alone reads it", kPath);
    if (g.fitxc != s.fit)
      refuse_in("scf", "fitxc = %d is not used by %s: it fits no exchange-correlation potential", g.fitxc, kPath);
    // No stage reads mab; aw is the shift of the projections onto molecular
    // basis functions (print keys MBF0, MBF1, MBF2, MBF), which follow this
    // SCF too.
    if (g.mab[0] != d.mab[0] || g.mab[1] != d.mab[1])
      refuse_in("scf", "mab = %d, %d is not used by %s: no stage reads it", g.mab[0], g.mab[1], kPath);
    bool projections = false;
    for (const char* key : {"MBF0", "MBF1", "MBF2", "MBF"}) projections = projections || strkey(keys, key) > 0;
    if (g.aw != d.aw && !projections)
      refuse_in("scf", "aw = %g is not used by %s: it shifts the projections of the print keys MBF0, MBF1, MBF2 and"
                " MBF alone",
                g.aw, kPath);
    if (strkey(keys, "NATURAL") > 0)
      refuse_in("control", "print key NATURAL with theory %s: the in-memory path (\"$integral direct=-2047\") prints"
                " no natural orbitals", s.theory);
  }
  // A word of one state would report its ground state as the state asked for.
  int32_t state[3] = {0, 0, 1};
  disk_read(rec::kState, 0, state, sizeof state);
  if ((state[0] != 0 || state[2] != 1) && !theory_reads_states(s.theory, in.direct))
    stopf(" $control state=%d %d: theory %s computes the ground state alone (state=0 1)%s\n", state[0], state[2],
          s.theory, in.direct == -2047 ? " on the in-memory path" : "");
  // Nor does it average states: a weight given would change nothing.
  rec::StateGiven given{};
  disk_read(rec::kStateGiven, 0, &given, sizeof given);
  if (given.weights > 0 && !theory_reads_states(s.theory, in.direct))
    refuse_in("control", "weight(%d) = %g is not used by theory %s: it computes the ground state alone%s",
              given.weights, given.weight, s.theory, in.direct == -2047 ? " on the in-memory path" : "");

  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  f.zero[0] = std::numeric_limits<double>::quiet_NaN();  // not given
  f.zero[1] = std::numeric_limits<double>::quiet_NaN();
  char functional[rec::kWordBytes] = {};
  read_group("dft", {{"functional", kGroupText, sizeof functional, functional},
                     {"p", kGroupReal, 32, f.p},
                     {"n", kGroupInt, 5, f.n},
                     {"zero", kGroupReal, 2, f.zero}});
  ucase(functional);
  // A model that evaluates the functional alone would take the default HF
  // as no exchange at all.
  if (functional[0] == '\0' && word != nullptr && word->no_exact_exchange && s.dft == 0 && word->functional == nullptr)
    stopf("\n*** error in '$dft' : theory %s needs functional = NAME, a functional without exact exchange (PBE, BLYP"
          " ...); without it the default HF has exchange this model does not evaluate\n",
          s.theory);
  if (functional[0] == '\0')
    std::strcpy(functional, word != nullptr && word->functional != nullptr ? word->functional
                            : s.dft > 0                                  ? "PBE"
                                                                         : "HF");
  if (s.dft == 0) g.fitxc = 0;
  if (xcname(&f, functional) < 0) {
    const char* alias = xcname_alias(functional);
    const std::string note = alias != nullptr ? std::string(" (") + functional + " is functional " + alias + ")" : "";
    stopf(
        "\n*** error in '$dft' : functional = %s is no name of the table, with finite numbers in parentheses where"
        " it takes them%s; allowed %s\n",
        functional, note.c_str(), xcname_list());
  }
  // The fitted Kohn-Sham SCF of these words has no exact exchange; the
  // words whose SCF has it are named, for the hybrid to run there.
  if (word != nullptr && word->no_exact_exchange && f.hf_frac != 0.0) {
    // The words that run hybrids compute no excited states.
    if (word->excited || word->states)
      stopf(" functional '%s' has exact exchange: not with theory %s; the excited states of hybrids are not"
            " computed (theory %s takes functionals without exact exchange)\n",
            functional, s.theory, s.theory);
    std::string with;
    for (const TheoryWord* w : theory_words())
      if (w->hybrids) with += std::string(with.empty() ? "" : ", ") + w->word;
    stopf(" functional '%s' has exact exchange: not with theory %s; theories %s run hybrids\n", functional, s.theory,
          with.c_str());
  }
  settle_zero(f, s.dft);
  check_sizes(f);

  const int procedure = settle_procedure(g, s.theory);

  print_summary(m, s, n, g, in, f, functional);

  write_pair(hf::kNa, n.na);
  write_pair(hf::kNb, n.nb);
  write_pair(hf::kNcore, g.core);
  write_pair(hf::kNactive, n.active);
  disk_write_int32(control_rec::kNo, 0);
  disk_write(kFunctionalRecord, 0, &f, sizeof f);
  disk_write_int32(hf::kRestrict, g.restricted);
  disk_write_int32(hf::kClosed, closed);
  disk_write_int32(rec::kDirect, in.direct);
  disk_write_int32(hf::kVTyp, in.storage);
  disk_write_int32(hf::kVAlg, in.routine);
  disk_write_int32(atomic_rec::kFitxc, g.fitxc);
  write_scf_data(m, s, n, g, in, procedure);
  const hf::ScfGmax gmax{hf::kGmaxUnknown, 0.0};
  disk_write(hf::kScfGmax, 0, &gmax, sizeof gmax);
  disk_write_int32(control_rec::kScfIter, 0);
  disk_write_int32(hf::kScfConverged, -1);
  const int32_t diag[2] = {g.diagm, g.diagm};
  write_pair(control_rec::kScfDiag, diag);
  for (const char* r :
       {control_rec::kEnn, hf::kET, hf::kEv, hf::kEJ, hf::kEx, hf::kEc, hf::kEscf, props::kQ1, ks::kNevalF})
    write_zero8(r);
  for (const char* r : {control_rec::kID1, control_rec::kND1, control_rec::kUseD1}) disk_write_int32(r, 0);
  // Spin-orbital occupations: half the spatial ones.
  for (int i = 0; i < nbasis; ++i) g.occupation[i] *= 0.5;
  disk_write(control_rec::kOa, 0, g.occupation, 8 * static_cast<int64_t>(nbasis));
  disk_write(control_rec::kOb, 0, g.occupation, 8 * static_cast<int64_t>(nbasis));
  const int32_t grid = ntheory(s.theory, "GRID");
  for (const char* r : {rec::kGrid, rec::kGridAdapt, control_rec::kGridNew}) disk_write_int32(r, grid);
  disk_write_int32(control_rec::kNsI, -1);
  disk_write_int32(control_rec::kNsN, natom);
  write_zero8(control_rec::kNsD);
  reserve_space(s, natom);

  // The arena gives back the molecule with everything taken after it.
  arena_free(m);
}

}  // namespace qv
