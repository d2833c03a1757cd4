// The in-memory path for small molecules (the record "direct" = -2047): the
// integrals, the SCF from the orbitals in the record store, the orbitals
// written back, then the correlated method the theory word names.
//
// Refused before any integral: more than one process, a word the path does
// not run (or a CI(K), UCI(K) not read whole), a gradient (the path has
// none), Nb > Na for an open shell, "$scf restrict=1" on an open shell (its
// SCF is RHF or UHF), a CI level below 1 and a state beyond
// what the method follows, and a word on a reference it does not take (the
// spin-orbital words on a restricted one, RIMP2 on an open shell), a field,
// and a key the path never uses (refuse_unused_keys). The correlated words
// leave out the "$scf core" orbitals ("Ncore"), RIMP2 among them. "Energy"
// holds the total of what ran; "$control save" gets the converged orbitals.
// An SCF at its limit gives no result; it ends at its own gradient or at a
// tighter one of "$scf convergence".
// Test: tests/decks/correlation/in_memory_*.in.
#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/ao_integrals.hpp"
#include "correlation/in_memory/ci_drivers.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/doubles_drivers.hpp"
#include "correlation/in_memory/fitted_builds.hpp"
#include "correlation/in_memory/hf_scf.hpp"
#include "correlation/in_memory/in_core_words.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "correlation/in_memory/mo_transformation.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "correlation/in_memory/unrestricted_ci_driver.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

struct Controls {
  char theory[rec::kWordBytes];
  int32_t state, count, closed, Na, Nb, Ncore;  // count: the n of "state=k n"
  rec::StateGiven given;  // the n as given (-1 left out), the last weight given
  double convergence;  // the first "$scf convergence" value
  double field[3];      // "$control field", a.u.
};

Controls read_controls() {
  Controls c{};
  disk_read(rec::kTheory, 0, c.theory, sizeof c.theory);
  c.theory[sizeof c.theory - 1] = '\0';
  int32_t state[3];
  disk_read(rec::kState, 0, state, sizeof state);
  c.state = state[0];
  c.count = state[2];
  disk_read(rec::kStateGiven, 0, &c.given, sizeof c.given);
  c.closed = disk_read_int32(hf::kClosed);
  c.Na = disk_read_int32(hf::kNa);
  c.Nb = disk_read_int32(hf::kNb);
  c.Ncore = disk_read_int32(hf::kNcore);
  rec::read_scf_setting(offsetof(rec::ScfSettings, convergence), &c.convergence, sizeof c.convergence);
  disk_read(rec::kField, 0, c.field, sizeof c.field);
  return c;
}

// What cannot run is refused before the integrals.
void refuse(const Controls& c, const InCoreMethod& m, int level) {
  constexpr const char* kRuns = "HF, RIHF, RIMP2, CIS, CID, CCD, CISD, CISDT, CI(K) and UCI(K) run there";
  switch (m.word) {
    case InCoreWord::kNone:
      stop_together(" theory %s has no method on the in-memory path (\"$integral direct=-2047\"): %s\n", c.theory,
                    kRuns);
    case InCoreWord::kMalformed:
      stop_together(" $control theory=%s: the level K of %s must be digits closed by \")\" ending the word\n", c.theory,
                    c.theory[0] == 'U' ? "UCI(K)" : "CI(K)");
    case InCoreWord::kUnrestrictedCI:
    case InCoreWord::kSpinOrbitalCI:
      if (m.level < 1)
        stop_together(" $control theory=%s: the excitation level after \"CI(\" must be at least 1\n", c.theory);
      break;
    default:
      break;
  }
  if (level >= 1)
    stop_together(" theory %s: the in-memory path (\"$integral direct=-2047\") has no gradient\n", c.theory);
  // Its CI words count the ground state as state 0 of n: a k at n or above
  // would solve roots that were not asked for. "state=k" alone, the count
  // left out, asks for the k + 1 lowest; a given count of 1 asks for one.
  if (in_core_follows_states(m.word) && m.word != InCoreWord::kCIS && c.given.count != -1 && c.state >= c.count) {
    if (c.count == 1)
      stop_together(" $control state=%d 1: %s reports its one state here (0); \"state=%d\" alone gives the %d"
                    " lowest\n",
                    c.state, c.theory, c.state, c.state + 1);
    stop_together(" $control state=%d %d: %s reports one of its %d states here (0 to %d)\n", c.state, c.count,
                  c.theory, c.count, c.count - 1);
  }
  // Its integrals hold no field term: the energy would be the zero-field one.
  if (c.field[0] != 0.0 || c.field[1] != 0.0 || c.field[2] != 0.0)
    stop_together(" $control field=%g,%g,%g: the in-memory path (\"$integral direct=-2047\") has no field term;"
                  " direct=0 (stored) or 1 (direct) runs theory %s in a field\n",
                  c.field[0], c.field[1], c.field[2], c.theory);
  if (c.closed == 0 && c.Nb > c.Na)
    stop_together(" theory %s: the in-memory SCF needs Nb <= Na, not Na=%d, Nb=%d\n", c.theory, c.Na, c.Nb);
  // Its SCF is RHF or UHF: a restricted open shell would run as UHF. A
  // closed shell given restrict=1 is the RHF it runs, and so is UHF with no
  // beta electron the ROHF. A ttype sets restrict (task RIOPT reaches here
  // with it, whatever "direct" is). Read for such an open shell alone: the
  // other runs move the bytes they did.
  if (c.closed == 0 && c.Nb > 0 && disk_read_int32(hf::kRestrict) == 1) {
    int32_t ttype = 0;
    rec::read_scf_setting(offsetof(rec::ScfSettings, ttype), &ttype, sizeof ttype);
    if (ttype != 0)
      stop_together(" $scf ttype=%d with Na=%d, Nb=%d: its SCF is restricted, and the in-memory SCF of theory %s has"
                    " no restricted open shell: leave ttype out\n",
                    ttype, c.Na, c.Nb, c.theory);
    stop_together(" $scf restrict=1 with Na=%d, Nb=%d: the in-memory path (\"$integral direct=-2047\") has no"
                  " restricted open-shell SCF, its open shell is UHF: write \"$scf restrict=0\"\n",
                  c.Na, c.Nb);
  }
  // Run on the other reference, the SCF alone would stand as the method's result.
  if (in_core_spin_orbital(m.word) && c.closed != 0)
    stop_together(" theory %s needs an unrestricted reference on the in-memory path (\"$integral direct=-2047\"):"
                  " write \"$scf restrict=0\"\n",
                  c.theory);
  if (m.word == InCoreWord::kFittedMP2 && c.closed == 0)
    stop_together(" theory %s needs a restricted closed-shell reference on the in-memory path (\"$integral"
                  " direct=-2047\"), not Na=%d, Nb=%d: as many alpha as beta electrons and \"$scf restrict\" 1 or"
                  " left out\n",
                  c.theory, c.Na, c.Nb);
}

// The keys read by the input groups that the path's integrals, SCF and
// methods never consult: given, each would change nothing. A value equal to
// its group's default (the readers' own, declared in runtime/records.hpp and
// scf/hartree_fock/records.hpp) cannot be told from one left out in the
// settled records and means the same; any other is refused. A given
// "$integral invert" is refused where it is read (input_scf.cpp), which
// can tell a given 2 from the default; a given "$control weight" is told
// from none by the record "state_given".
constexpr const char* kPath = "the in-memory path (\"$integral direct=-2047\")";

void refuse_unused_keys(const Controls& c, const InCoreMethod& m) {
  const rec::ScfSettings scf = rec::read_scf_settings();
  // The SCF ends on its DIIS gradient and the first value alone; the second
  // (the density threshold) is the reader's 1000 times the first, at least
  // 1e-3, unless given.
  if (scf.convergence[1] != rec::density_threshold(scf.convergence[0]))
    refuse_in("scf",
              "convergence(2) = %g is not used by %s: its SCF ends at its DIIS gradient (1e-6, 1e-9 for RIHF"
              " and RIMP2) or a smaller first value",
              scf.convergence[1], kPath);
  // No DFT here: the second cut-off is the plain factor times the first.
  if (scf.cutoffs[0] != rec::kCutijDefault || scf.cutoffs[1] != rec::kCutijFactor * rec::kCutijDefault)
    refuse_in("integral", "cutij = %g, %g is not used by %s: its integrals are every one, screened at 1e-20 alone",
              scf.cutoffs[0], scf.cutoffs[1], kPath);
  if (scf.fit_cutoffs[0] != rec::kVcutDefault || scf.fit_cutoffs[1] != rec::kVcutDefault)
    refuse_in("integral", "vcut = %g, %g is not used by %s: its fit is the exact one (invert=0), with no shift",
              scf.fit_cutoffs[0], scf.fit_cutoffs[1], kPath);
  const int32_t fit = disk_read_int32(rec::kFit);
  const bool fitted = m.word == InCoreWord::kFittedHF || m.word == InCoreWord::kFittedMP2;
  if (fit != 0 && !fitted)
    refuse_in("control", "fit = %c is not used by %s: theory %s runs there without fit functions (RIHF and RIMP2 fit)",
              static_cast<char>(fit), kPath, c.theory);
  if (disk_read_int32(rec::kFour) == 1)
    refuse_in("control", "four = 1 is not used by %s: its one-electron integrals are non-relativistic", kPath);
  double a137 = 0.0;
  disk_read(rec::kA137, 0, &a137, sizeof a137);
  if (a137 != rec::kA137Old)
    refuse_in("control", "a137 = %.10g is not used by %s: its Hamiltonian is non-relativistic", a137, kPath);
  // No word there averages states: the energy is that of state k alone.
  if (c.given.weights > 0)
    refuse_in("control", "weight(%d) = %g is not used by %s: no word there averages states; it reports state %d alone",
              c.given.weights, c.given.weight, kPath, c.state);
  if (const int32_t nwave = disk_read_int32(rec::kNwave); nwave > 0)
    refuse_in("control", "wavelength (%d given) is not used by %s: it computes no response to a field", nwave, kPath);
  int32_t ndiis[2];
  disk_read(hf::kCiNdiis, 0, ndiis, sizeof ndiis);
  if (ndiis[0] != hf::kCiNdiisDefault[0] || ndiis[1] != hf::kCiNdiisDefault[1])
    refuse_in("ci", "ndiis = %d, %d is not used by %s: its CI and amplitude solvers take no key of $ci", ndiis[0],
              ndiis[1], kPath);
  if (const int32_t v4 = disk_read_int32(hf::kCiV4); v4 != 0)
    refuse_in("ci", "v4 = %d is not used by %s: its CI and amplitude solvers take no key of $ci", v4, kPath);
  double ecut = 0.0;
  disk_read(hf::kCiEcut, 0, &ecut, sizeof ecut);
  if (ecut != hf::kCiEcutDefault)
    refuse_in("ci", "ecut = %g is not used by %s: its CI and amplitude solvers take no key of $ci", ecut, kPath);
  // The grid record is written from the group for every word; nothing of
  // the path integrates on it.
  std::rewind(stdin);
  if (keyword(stdin, "grid", 1) != 0) refuse_in("grid", "the group is not used by %s: it integrates on no grid", kPath);
}

// Checks that need the number of basis functions, before the integrals.
void refuse_sizes(const Controls& c, const InCoreMethod& m, int n) {
  if (m.word == InCoreWord::kUnrestrictedCI) {
    const long long oa = c.Na - c.Ncore, ob = c.Nb - c.Ncore, va = n - c.Na, vb = n - c.Nb;
    if (m.level > kMaxStringOrbitals)
      stop_together(" $control theory=%s: the excitation level is at most %d\n", c.theory, kMaxStringOrbitals);
    if (c.state + 1 > 1 + oa * va + ob * vb)
      stop_together(" $control state=%d: %s follows the states of the reference and the singles (state 0 to %lld)\n",
                    c.state, c.theory, oa * va + ob * vb);
    if (c.count > 1 + oa * va + ob * vb)
      stop_together(" $control state=%d %d: %s follows %lld states here\n", c.state, c.count, c.theory,
                    1 + oa * va + ob * vb);
    if (oa > kMaxStringOrbitals || va > kMaxStringOrbitals || ob > kMaxStringOrbitals || vb > kMaxStringOrbitals)
      stop_together(" theory %s: more than %d occupied or virtual orbitals of one spin\n", c.theory,
                    kMaxStringOrbitals);
    return;
  }
  if (!in_core_spin_orbital(m.word) || c.closed != 0) return;
  const int64_t No = c.Na + c.Nb - 2 * c.Ncore, Nv = 2 * (n - c.Ncore) - No;
  const long long o = No, v = Nv;
  if (m.word == InCoreWord::kCIS && c.state > No * Nv)
    stop_together(" $control state=%d: CIS has %lld excited states here (%lld occupied, %lld virtual spin orbitals)\n",
                  c.state, o * v, o, v);
  if (m.word == InCoreWord::kCISD && c.state >= cisd_states(No * Nv))
    stop_together(" $control state=%d: CISD follows %lld states here (state 0 to %lld)\n", c.state,
                  cisd_states(No * Nv), cisd_states(No * Nv) - 1);
  if (m.word == InCoreWord::kCISD && c.count > cisd_states(No * Nv))
    stop_together(" $control state=%d %d: CISD follows %lld states here\n", c.state, c.count, cisd_states(No * Nv));
  if (m.word == InCoreWord::kSpinOrbitalCI && c.state + 1 > No * Nv + 1)
    stop_together(
        " $control state=%d: %s has %lld states of the reference and the singles to follow (state 0 to %lld)\n",
        c.state, c.theory, o * v + 1, o * v);
  if (m.word == InCoreWord::kSpinOrbitalCI && c.count > No * Nv + 1)
    stop_together(" $control state=%d %d: %s follows %lld states here\n", c.state, c.count, c.theory, o * v + 1);
  const bool strings =
      m.word == InCoreWord::kCISD || m.word == InCoreWord::kCISDT || m.word == InCoreWord::kSpinOrbitalCI;
  if (strings && (No > kMaxStringOrbitals || Nv > kMaxStringOrbitals))
    stop_together(" theory %s: %lld occupied and %lld virtual spin orbitals; the strings hold at most %d of each\n",
                  c.theory, o, v, kMaxStringOrbitals);
}

// The spin-orbital blocks of the reference, then the method; returns the
// total energy for "Energy".
double spin_orbital_method(const Controls& c, const InCoreMethod& m, double Enuc, const double* Ca, const double* Cb,
                           const double* H, const double* ERI, int n) {
  const int NoA = c.Na - c.Ncore, NoB = c.Nb - c.Ncore;
  const int No = NoA + NoB, Nv = 2 * (n - c.Ncore) - No;
  const int64_t Poo = static_cast<int64_t>(No) * (No - 1) / 2, Pvv = static_cast<int64_t>(Nv) * (Nv - 1) / 2;
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  const int64_t sizes[9] = {static_cast<int64_t>(No) * (No + 1) / 2,
                            static_cast<int64_t>(Nv) * (Nv + 1) / 2,
                            nov,
                            Poo * (Poo + 1) / 2,
                            Poo * Pvv,
                            nov * (nov + 1) / 2,
                            Pvv * (Pvv + 1) / 2,
                            Poo * nov,
                            Pvv * nov};
  double* b[9];
  double* block = arena_carve(b, 9, [&sizes](int k) { return sizes[k]; });
  double *Foo = b[0], *Fvv = b[1], *Fov = b[2], *oooo = b[3], *oovv = b[4], *ovov = b[5], *vvvv = b[6], *ooov = b[7],
         *ovvv = b[8];
  double E = Enuc;
  const int64_t skip = static_cast<int64_t>(c.Ncore) * n;
  sRNNNNmem(&E, Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, Ca + skip, Cb + skip, H, ERI, c.Ncore, NoA, NoB, n);
  double total = E;
  int converged = 1;
  int limit = kDoublesIterations;
  const char* what = nullptr;
  switch (m.word) {
    case InCoreWord::kCIS:
      total = EsCISmem(&E, Foo, Fvv, ovov, No, Nv, c.state);
      break;
    case InCoreWord::kCID:
      total = EsCIDmem(&E, Foo, Fvv, oooo, oovv, ovov, vvvv, No, Nv, &converged);
      what = "CID";
      break;
    case InCoreWord::kCCD:
      total = EsCCDmem(&E, Foo, Fvv, oooo, oovv, ovov, vvvv, No, Nv, &converged);
      what = "CCD";
      break;
    case InCoreWord::kCISD:
      total = EsCISDmem(&E, Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv, c.state, c.count, &converged);
      what = "CISD";
      limit = kCisdIterations;
      break;
    case InCoreWord::kCISDT:
      EsCISmem(&E, Foo, Fvv, ovov, No, Nv);
      total = EsCISDTmem(&E, Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv, &converged);
      what = "CISDT";
      limit = kCisdtIterations;
      break;
    case InCoreWord::kSpinOrbitalCI:
      total =
          EsCINmem(&E, Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv, m.level, c.state, c.count, &converged);
      what = "a level of the spin-orbital CI";
      limit = kCiLevelIterations;
      break;
    default:
      break;
  }
  if (!converged) stop_at_limit(what, limit, "iterations", nullptr, nullptr);
  arena_free(block);
  return total;
}

// The unrestricted integrals over the active orbitals, then the CI.
double unrestricted_ci(const Controls& c, const InCoreMethod& m, double Enuc, const double* Ca, const double* Cb,
                       const double* H, const double* ERI, int n) {
  const int nact = n - c.Ncore;
  const int64_t t = static_cast<int64_t>(nact) * (nact + 1) / 2;
  double* block = arena_alloc<double>(2 * t + t * (t + 1) + t * t + ci_asked_roots(c.state, c.count));
  double *fA = block, *fB = fA + t, *AA = fB + t, *BB = AA + t * (t + 1) / 2, *AB = BB + t * (t + 1) / 2,
         *R = AB + t * t;
  double E = Enuc;
  const int64_t skip = static_cast<int64_t>(c.Ncore) * n;
  uRNNNNmem(&E, fA, fB, AA, BB, AB, Ca + skip, Cb + skip, H, ERI, c.Ncore, nact, c.Na - c.Ncore, c.Nb - c.Ncore, n);
  int converged = 1;
  const double total = EuCINmem(&E, fA, fB, AA, BB, AB, R, c.Na - c.Ncore, c.Nb - c.Ncore, n - c.Na, n - c.Nb, m.level,
                                c.state, c.count, &converged);
  if (!converged) stop_at_limit("a level of the unrestricted CI", kUciLevelIterations, "iterations", nullptr, nullptr);
  arena_free(block);
  return total;
}

}  // namespace

void InCoreCheck(int level) {
  im_one_process("the in-memory path (\"$integral direct=-2047\")");
  const Controls c = read_controls();
  const InCoreMethod m = in_core_method(c.theory);
  refuse(c, m, level);
  // Task RIOPT runs the path's SCF for its own ends, whatever "direct" is.
  if (disk_read_int32(rec::kDirect) == -2047) refuse_unused_keys(c, m);
}

void InCore(int level) {
  InCoreCheck(level);
  const Controls c = read_controls();
  const InCoreMethod method = in_core_method(c.theory);

  MoleculeBlock* molecule = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, molecule);
  const int n = basis->nbf;
  refuse_sizes(c, method, n);
  const int64_t a = packed_size(n);
  const int64_t nn = static_cast<int64_t>(n) * n;

  const bool fitted = method.word == InCoreWord::kFittedHF || method.word == InCoreWord::kFittedMP2;
  BasisBlock* fit = fitted ? rdbas(1, basis_rec::kBasis2, molecule) : nullptr;
  const int nfit = fitted ? fit->nbf : 0;
  const int64_t fit_pairs = static_cast<int64_t>(nfit) * (nfit + 1) / 2;
  double* integrals = arena_alloc<double>(3 * a + (fitted ? fit_pairs + a * nfit : im_integral_count(n)));
  double* S = integrals;
  double* T = S + a;
  double* H = T + a;
  double* ERI = H + a;   // the plain path's list
  double* factor = H + a;  // the fitted path's metric factor, then B
  double* B = factor + fit_pairs;
  double Enuc = 0.0;
  if (fitted)
    riSTVmem(molecule, basis, fit, &Enuc, S, T, H, factor, B);
  else
    STVmem(molecule, basis, &Enuc, S, T, H, ERI);

  const int nspin = c.closed != 0 ? 1 : 2;
  double* orbitals = arena_alloc<double>(nspin * (nn + n));
  double* Ca = orbitals;
  double* Cb = c.closed != 0 ? Ca : Ca + nn;
  double* ea = orbitals + nspin * nn;
  double* eb = c.closed != 0 ? ea : ea + n;
  read_doubles(hf::kCa, 0, Ca, nn);
  if (c.closed == 0) read_doubles(hf::kCb, 0, Cb, nn);

  double E = 0.0;
  const int converged = fitted ? EHFAmem(S, H, B, Ca, Cb, ea, eb, &E, n, c.Na, c.Nb, c.closed, nfit, c.convergence)
                               : EHFmem(S, H, ERI, Ca, Cb, ea, eb, &E, n, c.Na, c.Nb, c.closed, c.convergence);
  const double Escf = Enuc + E;
  std::printf(" E = %16.8lf\n", Escf);
  prvec(Ca, ea, n, n);
  if (c.closed == 0) prvec(Cb, eb, n, n);
  write_doubles(hf::kCa, 0, Ca, nn);
  write_doubles(hf::kEa, 0, ea, n);
  if (c.closed == 0) {
    write_doubles(hf::kCb, 0, Cb, nn);
    write_doubles(hf::kEb, 0, eb, n);
  }
  if (!converged) stop_at_limit("in-memory SCF", kHfMemIterations, "iterations", nullptr, nullptr);
  if (master) {
    char save[rec::kNameBytes] = {};
    disk_read(rec::kScfSave, 0, save, sizeof save);
    save[sizeof save - 1] = '\0';
    const char* b = c.closed != 0 ? hf::kCa : hf::kCb;
    saveCnn(save, hf::kCa, b, hf::kEa, c.closed != 0 ? hf::kEa : hf::kEb, n);
  }
  double total = Escf;
  if (method.word == InCoreWord::kUnrestrictedCI) total = unrestricted_ci(c, method, Enuc, Ca, Cb, H, ERI, n);
  if (method.word == InCoreWord::kFittedMP2) {
    double E2 = 0.0;
    ErMP2Amem(B, Ca, ea, &E2, n, c.Ncore, c.Na, nfit);
    total = Escf + E2;
  }
  if (in_core_spin_orbital(method.word)) total = spin_orbital_method(c, method, Enuc, Ca, Cb, H, ERI, n);
  write_double(rec::kEnergy, total);

  arena_free(orbitals);
  arena_free(integrals);
  if (fit != nullptr) arena_free(fit);
  arena_free(basis);
  arena_free(molecule);
}

}  // namespace qv
