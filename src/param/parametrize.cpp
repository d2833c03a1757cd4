// Task words QM, BM, DM, MM0, MM and IM: the set-up of
// a parametrisation run (list, settings, parameters, molecules, the family
// block bound to the parameters, the typing of the MM-type families,
// reference data, reactions, restraints, the division of the molecules), the
// fit and the fitted group; NQ and ABT stop after the reference data with
// their statistics. What differs between the families is read from their
// rows (fit_families.hpp).
// Every process runs it; the master reads, prints and decides.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "models/mm/force_field/atom_typing.hpp"
#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "param/fit_families.hpp"
#include "param/fit_iteration.hpp"
#include "param/molecule_paths.hpp"
#include "param/objective.hpp"
#include "param/param.hpp"
#include "param/parameter_list.hpp"
#include "param/property_vector.hpp"
#include "param/reactions.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// A molecule held by every process for the run.
struct HeldMolecule {
  // Sized in doubles, since a MoleculeBlock is laid directly over this storage.
  std::vector<double> bytes;  // 8-byte aligned
  MoleculeBlock* block() { return reinterpret_cast<MoleculeBlock*>(bytes.data()); }
};

// What the steps of a run hand on to each other.
struct FitSetup {
  const FitFamilyRow* row = nullptr;
  // The training set.
  int32_t K = 0;
  // Filled on the master only until size_properties sends them with their final weights.
  std::vector<TrainingSetEntry> entries;
  std::vector<char> pool;
  std::vector<char*> names, paths;
  int32_t sw[2] = {0, 0};  // fit-density switch, minimal-basis level
  // Settings.
  FitSettings set;
  int32_t plot = 0;
  double raa = 6.0;
  char fesp[kPathBytes] = "", ffrag[kPathBytes] = "", sq[32] = "";
  std::vector<int32_t> L0;
  // The fit parameters.
  int P = 0, np = 0;
  std::vector<FitParameter> params;
  // numbers holds the signed parameter number of each record; area holds the record indices that
  // lists points into, so area must not be resized once lists is set.
  std::vector<int32_t> numbers, area;
  std::vector<int32_t*> lists;
  // The molecules and the family block.
  std::vector<HeldMolecule> held;
  // Read-only views into held, in the same order; they stay valid because held is sized once,
  // before the molecules are read.
  std::vector<const MoleculeBlock*> mols;
  void* block = nullptr;
  std::vector<TrainingMolecule> tm;
  int64_t Ltot = 0;
  // Reactions: atomisation reactions first.
  int A = 0, nfun = 0, M = 0;
  // One weight for each reaction and one coefficient for each member; roffset says where the
  // members of a reaction begin and end.
  std::vector<double> rweight, rcoef;
  std::vector<int32_t> rmember, roffset;
  // Restraints.
  int nrow = 0;
  // Row-major, np coefficients for each restraint row.
  std::vector<double> Amat;
  std::vector<ParameterRestraint> rrows;
  // The division of the work.
  std::vector<double> t1, t2, t1_0, t2_0;
  // owner1 comes from the costs t1 and owner2 from t2; npi counts the parameters that act on each
  // molecule.
  std::vector<int32_t> owner1, owner2, npi, status;
  // Start values and the vectors of the objective.
  std::vector<double> x, reference, residual, wresidual;

  // Gives writable block pointers to the plot and statistics callbacks, which do not take the
  // const views in mols.
  std::vector<MoleculeBlock*> own() {
    std::vector<MoleculeBlock*> m(K);
    for (int i = 0; i < K; ++i) m[i] = held[i].block();
    return m;
  }
};

// 1, 2. The training set.
void read_training_set(FitSetup& S) {
  if (master) {
    std::printf("\n --- PARAMETRIZATION ---\n");
    S.K = param_list(stdin, nullptr, nullptr, nullptr, -1);
    if (S.K >= 0) std::printf("\n %d molecules\n", S.K);
  }
  // The count goes out before it is tested, so that all processes take the same branch and stop
  // together.
  mpi_message(&S.K, 1, kMsgInt32, 0, 'b');
  // A list error has printed its line on the master.
  if (S.K < 0) stop_together("%s", "");
  if (S.K < 1) stop_together(" $file: the training set has no molecule\n");
  const int K = S.K;
  S.entries.resize(K);
  // One buffer holds two halves of K slots each, names first and paths second. Only the first
  // pointer of each half is set here; the second reading of the list provides the others. On the
  // other processes the name pointers stay null, so later code must test master before using them.
  S.pool.resize(master ? 2 * kPathBytes * K : 1);
  S.names.resize(K + 1), S.paths.resize(K + 1);
  if (master) {
    S.names[0] = S.pool.data();
    S.paths[0] = S.pool.data() + kPathBytes * K;
    if (param_list(stdin, S.names.data(), S.paths.data(), S.entries.data(), K) != K)
      stopf(" $file: the list changed between its two readings\n");
    // The switches cover the whole set: a single entry with a positive weight is enough. Level 2
    // wins over level 1 in whatever order the entries come, because the last test never lowers it.
    for (const TrainingSetEntry& e : S.entries) {
      if (e.w[kWc] > 0) S.sw[0] = 1;
      if (e.w[kWd] > 0) S.sw[1] = 2;
      if (S.sw[1] < 2 && (e.w[kWf] > 0 || e.w[kWff] > 0 || e.w[kWfu] > 0 || e.w[kWfz] > 0)) S.sw[1] = 1;
    }
    // A family without densities gets level 0 whatever weights the list asks for.
    if (!S.row->densities) S.sw[1] = 0;
  }
  mpi_message(S.sw, 2, kMsgInt32, 0, 'b');
}

// 3. Settings.
void read_settings(FitSetup& S) {
  FitSettings& set = S.set;
  char* ffrag = S.ffrag;
  if (master) {
    if (namelist(stdin, "optimize",
                 {{"qq", kGroupInt, 1, &set.qq},
                  {"nd", kGroupInt, 1, &set.nd},
                  {"tol", kGroupReal, 1, &set.tol, at_least(0)},
                  {"max", kGroupReal, 2, set.max, above(0)},
                  {"d1", kGroupReal, 1, &set.d1},
                  {"iter", kGroupInt, 2, set.iter},
                  {"diag", kGroupInt, 1, &set.diag},
                  {"timer", kGroupInt, 1, &set.timer},
                  {"print", kGroupInt, 1, &set.print},
                  {"plot", kGroupInt, 1, &S.plot},
                  {"raa", kGroupReal, 1, &S.raa},
                  {"fesp", kGroupText, static_cast<int>(sizeof S.fesp), S.fesp},
                  {"ffrag", kGroupText, static_cast<int>(sizeof S.ffrag), ffrag},
                  {"fmol", kGroupText, static_cast<int>(sizeof S.ffrag), ffrag},
                  {"sq", kGroupText, static_cast<int>(sizeof S.sq), S.sq}}) != 0)
      stop();
    // A step that is zero or negative, given or left at its default, is replaced by the family's
    // own.
    if (set.d1 <= 0) set.d1 = S.row->step;
    // A negative count means something only to ABT (its labels cleared).
    if (!S.row->statistics && (set.iter[0] < 0 || set.iter[1] < 0))
      stopf(
          " $optimize iter=%d,%d: a fit makes 0 or more Newton iterations (0: none) and 0 or more line-search"
          " trials after the first; a negative first value is for task ABT only\n",
          set.iter[0], set.iter[1]);
    // For the typed molecules the pattern names the file: one "%s", no other "%".
    if (S.row->typed && ffrag[0] != '\0') {
      // The first '%' of the text must be the one that opens "%s", and none may follow it.
      // "out/%s.txt" passes, "a%d%s" fails because its first '%' comes earlier, and "%s%s" fails
      // on the second one. type_molecules relies on this when it cuts the pattern at that place.
      const char* at = std::strstr(ffrag, "%s");
      if (at == nullptr || std::strchr(at + 2, '%') != nullptr || std::strchr(ffrag, '%') != at)
        stopf(" $optimize: ffrag='%s': the pattern needs one %%s for the molecule name and no other %%\n", ffrag);
    }
  }
  // The order here has to match the indices used when the settings are rebuilt below; nd travels
  // last, as ints[6].
  int32_t ints[7] = {set.qq, set.diag, set.timer, set.print, set.iter[0], set.iter[1], set.nd};
  mpi_message(ints, 7, kMsgInt32, 0, 'b');
  mpi_message(&set.d1, 1, kMsgDouble, 0, 'b');
  mpi_message(set.max, 2, kMsgDouble, 0, 'b');
  mpi_message(&set.tol, 1, kMsgDouble, 0, 'b');
  // Every process rebuilds its settings from the values received. The text fesp is not sent, so it
  // stays empty except on the master.
  set = FitSettings{ints[0], ints[6], {ints[4], ints[5]},       ints[1], ints[2],
                    ints[3], set.tol, {set.max[0], set.max[1]}, set.d1,  S.fesp};
  S.L0.resize(103);
  qm_L0(S.L0.data(), 102);
}

// 4. The fit parameters.
void read_parameters(FitSetup& S) {
  // The first call only counts; the second, after the arrays have been sized, fills them. Both are
  // collective, so every process has to make both.
  param_inpp(stdin, nullptr, nullptr, nullptr, &S.P, &S.np);
  if (master) std::printf(" %d,%d parameters\n\n", S.P, S.np);
  // The extra element keeps data() from being null when there are no parameters. Null pointers
  // would turn the second call into another counting call and leave the lists unset.
  S.params.resize(S.P + 1);
  S.numbers.resize(S.P + 1), S.area.resize(S.P + 1);
  S.lists.resize(S.np + 1);
  S.lists[0] = S.area.data();
  param_inpp(stdin, S.params.data(), S.numbers.data(), S.lists.data(), &S.P, &S.np);
}

// 5. The molecules, held by every process.
void hold_molecules(FitSetup& S) {
  const int K = S.K;
  timer("mol", '0');
  timer("mol", '-');
  S.held.resize(K);
  S.mols.resize(K);
  for (int i = 0; i < K; ++i) {
    int64_t size = 0;
    MoleculeBlock* m = nullptr;
    if (master) {
      m = mol_input(S.paths[i], "molecule", 1, 0);
      if (m == nullptr) stopf("'%s'\n", S.paths[i]);
      size = m->size;
    }
    mpi_message(&size, 1, kMsgInt64, 0, 'b');
    // Rounds up to whole doubles: a block of 20 bytes takes 3 doubles, 24 bytes. The size must
    // arrive first, since the other processes need the storage before the block itself is sent.
    S.held[i].bytes.assign(static_cast<size_t>(size + 7) / 8, 0.0);
    if (master) {
      // The master moves its block out of the arena into the same kind of storage as the others,
      // so the molecules hold no arena space during the later allocations.
      std::memcpy(S.held[i].bytes.data(), m, static_cast<size_t>(size));
      arena_free(m);
    }
    mpi_message(S.held[i].bytes.data(), size, kMsgChar, 0, 'b');
    // mol_mem follows each raw byte copy of a block, here and after typing, because such a copy
    // brings another process's bytes to a new address.
    mol_mem(S.held[i].block());
    S.mols[i] = S.held[i].block();
    if (master) {
      const TrainingSetEntry& e = S.entries[i];
      // An entry marked as an atom must refer to a file with exactly one atom.
      if (e.atom != 0 && S.mols[i]->natom != 1) stopf("! %s\n", S.names[i]);
      if (S.set.print >= -1)
        std::printf(
            " %-24s N=%2d we=%7.1lf,%7.1lf wg=%6.3lf wr=%6.4lf wh=%6.3lf wq=%6.4lf wa=%8.6lf wc6=%6.4lf wv=%6.3lf "
            "wu=%6.3lf wp=%6.3lf wc=%6.3lf wcc=%6.3lf wb=%6.3lf wf=%6.3lf wd=%6.3lf:%d wff=%6.3lf,%6.3lf,%6.3lf "
            "h0=%7.5lf ew=%7.5lf eo=%7.7lf\n",
            S.names[i], e.atom != 0 ? -1 : S.mols[i]->natom, e.w[kWe], e.w[kWea], e.w[kWg], e.w[kWr], e.w[kWh],
            e.w[kWq], e.w[kWa], e.w[kWc6], e.w[kWv], e.w[kWu], e.w[kWp], e.w[kWc], e.w[kWcc], e.w[kWb], e.w[kWf],
            e.w[kWd], e.dnum, e.w[kWff], e.w[kWfu], e.w[kWfz], e.h0, e.ew, e.eo);
    }
  }
  if (master) std::printf(" %d molecules\n", K);
  timer("mol", '+');
  timer("mol", 'r');
}

// 6. The family block, bound to the fit parameters.
void bind_block(FitSetup& S) {
  char library[rec::kNameBytes] = "";
  if (master) disk_read(rec::kBfName, 0, library, sizeof library);
  const FitFamilyRow& row = *S.row;
  // A family without a reader has no block; S.block then stays null and release skips it.
  if (row.read == nullptr) return;
  S.block = row.read(library, S.set.print);
  // The result is the number of records when all of them were bound, otherwise -1 - k for the
  // record k that failed: -4 points to record 3. start_values needs the binding, because it
  // dereferences the value pointers that param_inpp left null.
  const int bound = row.bind(S.params.data(), S.block, S.P);
  if (bound != S.P)
    stop_together(" $parameter '%s': names no value of $%s (task %s)\n", S.params[-1 - bound].name, row.group,
                  row.word);
}

// 7. The MM-type families type the molecules whose entry asks for it.
void type_molecules(FitSetup& S) {
  const int K = S.K;
  const char* ffrag = S.ffrag;
  int32_t typed = 0;
  if (master) {
    // Only the master loads the library and types; the other processes get the result as finished
    // blocks.
    auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
    disk_read(mm_rec::kFragmentsFit, 0, lib, kFragLibBytes);
    // A molecule that asks for typing is never passed over untyped.
    for (int i = 0; i < K && lib->count <= 0; ++i)
      if (S.entries[i].b != 0)
        stopf(" $file: %s asks for atom typing (b=%d), but the library has no fragments ($mmfrag)\n", S.names[i],
              S.entries[i].b);
    if (lib->count > 0) {
      std::printf("\n mmfrag: %d\n", lib->count);
      for (int i = 0; i < K; ++i) {
        if (S.entries[i].b == 0) continue;
        MoleculeBlock* m = S.held[i].block();
        if (S.set.print >= 0) std::printf("mol: %s\n", S.names[i]);
        int untyped[2] = {0, 0};
        // On result 1, untyped[1] is the 0-based index of the atom that matched nothing; the
        // message prints it 1-based.
        const int result = mm_type(m, lib, S.entries[i].b, S.set.print >= 0, untyped);
        // A molecule left untyped would stop the model at its first atom.
        if (result == 1)
          stopf(" %s: atom %d (Z = %d) matches no fragment of the library\n", S.names[i], untyped[1] + 1,
                m->z[untyped[1]]);
        // Remembers that at least one block changed, so the blocks are sent again only when
        // needed.
        typed = 1;
        if (S.set.print >= 0) {
          FILE* out = stdout;
          char file[2 * kPathBytes];
          if (ffrag[0] != '\0') {
            const char* at = std::strstr(ffrag, "%s");
            // The name is put together from pieces, with the user's pattern never used as a
            // format. For "lib/%s.txt" and the molecule "water" the first 4 characters, the name
            // and the rest after "%s" give "lib/water.txt".
            std::snprintf(file, sizeof file, "%.*s%s%s", static_cast<int>(at - ffrag), ffrag, S.names[i], at + 2);
            out = std::fopen(file, "w");
            if (out == nullptr) stopf(" $optimize: ffrag: '%s' cannot be written\n", file);
          }
          przmat(out, m, "", 1);
          if (out != stdout) std::fclose(out);
        }
      }
    }
    arena_free(lib);
  }
  // The other processes have to know whether the broadcasts below will take place, or they would
  // not join them.
  mpi_message(&typed, 1, kMsgInt32, 0, 'b');
  // Typing fills the label field and the bond lists inside each block.
  if (typed != 0)
    for (int i = 0; i < K; ++i) {
      // All K blocks are sent, including those whose entry did not ask for typing. The sizes
      // already agree on every process from hold_molecules.
      mpi_message(S.held[i].bytes.data(), S.held[i].block()->size, kMsgChar, 0, 'b');
      mol_mem(S.held[i].block());
    }
}

// 8. Reference data of every molecule.
void read_references(FitSetup& S) {
  timer("mol", '-');
  const int K = S.K;
  S.tm.resize(K + 1);
  for (int i = 0; i < K; ++i) {
    const MoleculeBlock* m = S.mols[i];
    TrainingMolecule& t = S.tm[i];
    t = TrainingMolecule{};
    if (S.row->electrons != nullptr) {
      // Names exist only on the master, so the others pass an empty text.
      const int ne = S.row->electrons(*m, S.block, master ? S.names[i] : "");
      // A multiplicity that is not positive counts as 1.
      const int Q = m->fragcharge[0], M = m->fragmult[0] > 0 ? m->fragmult[0] : 1;
      // Splits the electrons so that alpha exceeds beta by M - 1. With ne = 10, Q = 1 and M = 2,
      // nbeta is (10 - 1 - 2 + 1) / 2 = 4 and nalpha is 5, together the 9 electrons left.
      t.nbeta = (ne - Q - M + 1) / 2;
      t.nalpha = t.nbeta + M - 1;
    }
    param_inpmol(master ? S.paths[i] : nullptr, &t, m, &S.entries[i], S.sq, S.L0.data(), S.entries[i].h0, 1);
    if (!master) continue;
    TrainingSetEntry& e = S.entries[i];
    // Without a reference value the term is switched off, so that a zero is not fitted as if it
    // were data.
    if (t.e2r6 == 0) e.w[kWc6] = 0;
    double factor = 1, de = 0;
    // A positive ew fades the weights of high-energy structures by exp(-(E - eo) / ew): the factor
    // is 1 at E = eo and about 0.37 one ew above it, and it exceeds 1 below eo. All weights of the
    // entry are scaled alike, which keeps their ratios.
    if (e.ew > 0) {
      de = t.energy - e.eo;
      factor = std::exp(-de / e.ew);
      for (double& w : e.w) w *= factor;
    }
    if (S.set.print >= -1) {
      double glen = 0;
      for (int q = 0; q < 3 * m->natom; ++q) glen += t.gradient[q] * t.gradient[q];
      // Index of the last of 3N - 6 values, so N = 3 gives 2; one or two atoms fall back to index
      // 0.
      const int third = 3 * m->natom > 6 ? 3 * m->natom - 7 : 0;
      std::printf(
          " %-24s N=%2d E=%15.8lf g=%11.9lf h=%7.4lf,%6.4lf No=%4d,%d ne=%2d,%2d M=%3d nw=%d nr=%4d ku=%d it=%d",
          S.names[i], m->natom, t.energy, std::sqrt(glen), t.heig[0], t.heig[third], t.n, t.F[0] != 0, t.nalpha,
          t.nbeta, t.c, t.kw, t.w, t.kind, e.scf_int);
      if (e.ew > 0)
        std::printf(" we=%12.10lf de=%11.8lf\n", factor, de);
      else
        std::printf("\n");
    }
  }
}

// 9. The derivative order of every molecule and the length of its vector.
void size_properties(FitSetup& S) {
  const int K = S.K;
  // Sent only now because read_references may have changed the weights on the master. Every
  // process must derive the same orders and lengths from them.
  mpi_message(S.entries.data(), static_cast<int64_t>(K) * sizeof(TrainingSetEntry), kMsgChar, 0, 'b');
  for (int i = 0; i < K; ++i) {
    const TrainingSetEntry& e = S.entries[i];
    // The highest derivative that a positive weight needs: 2 for h, q or a, 1 for g alone,
    // otherwise 0. divide_work charges order 2 with an extra factor N.
    S.tm[i].k = e.w[kWh] > 0 || e.w[kWq] > 0 || e.w[kWa] > 0 ? 2 : e.w[kWg] > 0 ? 1 : 0;
    S.tm[i].dmode = e.dnum;
    // With null outputs the call only returns the length of this molecule's vector; the sum fixes
    // where the reactions begin in the residual arrays.
    S.Ltot += param_fmol(nullptr, nullptr, nullptr, S.mols[i], &S.tm[i], &e, S.set.d1, nullptr, nullptr, nullptr,
                         nullptr, nullptr, 0, 0, S.row->code, S.sw[0], S.sw[1], 0);
  }
  if (master) std::printf(" %lld functions\n", static_cast<long long>(S.Ltot));
  timer("mol", '+');
  timer("mol", 'r');
}

// 10. Reactions.
void read_reactions(FitSetup& S) {
  const int K = S.K;
  int32_t counts[3] = {0, 0, 0};  // ordinary reactions, members, atomisation reactions
  // Stays negative unless the group gives a value, and a negative value means no atomisation
  // reactions.
  double wa = -1;
  int32_t MA = 0;
  if (master) {
    counts[0] = inp_react(stdin, nullptr, nullptr, &wa, nullptr, &counts[1], S.names.data(), 0, K, 0);
    if (counts[0] > 0) std::printf(" react  = %5d\n", counts[0]);
    if (wa >= 0) {
      std::printf(" wa = %9.2lf\n", wa);
      // The null arrays make this a counting call, which also returns the number of members in MA.
      counts[2] = at_react(nullptr, nullptr, nullptr, &MA, S.mols.data(), S.entries.data(), wa, S.names.data(), K);
      std::printf(" atomiz = %5d\n", counts[2]);
    }
  }
  mpi_message(counts, 3, kMsgInt32, 0, 'b');
  mpi_message(&MA, 1, kMsgInt32, 0, 'b');
  // The atomisation reactions take the first A places and their members the first MA. With A = 3
  // and MA = 7 the first ordinary reaction is number 3 and its members start at 7.
  const int A = S.A = counts[2], nfun = S.nfun = A + counts[0], M = S.M = MA + counts[1];
  S.rweight.resize(nfun + 1), S.rcoef.resize(M + 1);
  S.rmember.resize(M + 1), S.roffset.resize(nfun + 1);
  if (master) {
    double wa2;
    // The ordinary reactions are written behind the room kept for the atomisation ones: the
    // weights and offsets are shifted by A, and MA is passed as the start of the members. wa2
    // takes the repeated value, so wa stays as first read.
    inp_react(stdin, S.rcoef.data(), S.rweight.data() + A, &wa2, S.rmember.data(), S.roffset.data() + A,
              S.names.data(), MA, K, counts[0]);
    if (A > 0)
      at_react(S.rcoef.data(), S.rweight.data(), S.rmember.data(), S.roffset.data(), S.mols.data(), S.entries.data(),
               wa, nullptr, K);
    // The atomisation reactions are listed only from print level 1; the ordinary ones are always
    // listed.
    for (int j = S.set.print >= 1 ? 0 : A; j < nfun; ++j) {
      if (j < A)
        std::printf(" atomiz %4d", j + 1);
      else
        std::printf(" react. %4d", j - A + 1);
      std::printf(" w=%9.2lf ", S.rweight[j]);
      print_react(S.names.data(), S.rcoef.data() + S.roffset[j], S.rmember.data() + S.roffset[j],
                  S.roffset[j + 1] - S.roffset[j]);
      std::printf("\n");
    }
  }
  mpi_message(S.rweight.data(), nfun, kMsgDouble, 0, 'b');
  // One more offset than reactions, since the end of the last one is needed as well.
  mpi_message(S.roffset.data(), nfun + 1, kMsgInt32, 0, 'b');
  mpi_message(S.rmember.data(), M, kMsgInt32, 0, 'b');
  mpi_message(S.rcoef.data(), M, kMsgDouble, 0, 'b');
}

// 11. Restraints (master).
void read_restraints(FitSetup& S) {
  // Restraints live on the master alone; one element keeps the pointers handed to the objective
  // valid elsewhere.
  S.Amat.resize(1);
  S.rrows.resize(1);
  if (!master) return;
  S.nrow = param_inpf(stdin, nullptr, nullptr, S.params.data(), S.numbers.data(), S.np, S.P);
  // param_inpf has already printed the offending token, so nothing is added here.
  if (S.nrow < 0) stop();
  S.Amat.assign(static_cast<size_t>(S.nrow) * S.np + 1, 0.0);
  S.rrows.resize(S.nrow + 1);
  if (S.nrow > 0) param_inpf(stdin, S.Amat.data(), S.rrows.data(), S.params.data(), S.numbers.data(), S.np, S.P);
}

// 12. Plots: the raa plot, or the family's own.
void draw_plots(FitSetup& S) {
  if (!master) return;
  // Value 2 selects the raa plot; other nonzero values go to the family's own plot if it has one.
  if (S.plot == 2) plot_raa(S.mols.data(), S.names.data(), S.K, S.raa);
  if (S.plot != 0 && S.plot != 2 && S.row->plot != nullptr) S.row->plot(S.block, S.own().data(), S.K);
}

// 13. Division of the work.
void divide_work(FitSetup& S) {
  const int K = S.K;
  S.t1.assign(K, 0.0), S.t2.assign(K, 0.0), S.t1_0.assign(K, 0.0), S.t2_0.assign(K, 0.0);
  S.owner1.assign(K, 0), S.owner2.assign(K, 0), S.npi.assign(K, 0), S.status.assign(K, 0);
  if (master) {
    for (int i = 0; i < K; ++i) {
      const MoleculeBlock* m = S.mols[i];
      // A parameter counts once for a molecule however many of its tied records match, hence the
      // break. Records whose keys are all -1, as Parametrize sets them for qq = 0, match every
      // molecule.
      for (int q = 0; q < S.np; ++q)
        for (const int32_t* k = S.lists[q]; k < S.lists[q + 1]; ++k)
          if (param_qcheck(m->z, S.params[*k].keys, m->natom) != 0) {
            ++S.npi[i];
            break;
          }
      const double N = m->natom;
      double cost = S.row->cost;
      // The estimate is cost times N to the family's power. With power 3 and N = 4 that is 64
      // cost, and 256 cost when second derivatives are needed. With npi = 2, t2 is then 5 times as
      // much, 1280 cost.
      for (int p = 0; p < S.row->power; ++p) cost *= N;
      S.t1[i] = cost * (S.tm[i].k > 1 ? N : 1);
      S.t2[i] = (2 * S.npi[i] + 1) * S.t1[i];
      // The unchanged first estimates go to param_fit next to t1 and t2.
      S.t1_0[i] = S.t1[i];
      S.t2_0[i] = S.t2[i];
    }
    std::vector<double> l1(Nproc), l2(Nproc);
    // Two divisions are made because the two costs rank the molecules differently: t2 grows with
    // the number of active parameters, t1 does not.
    param_sched(l1.data(), S.t1.data(), S.owner1.data(), K, Nproc);
    param_sched(l2.data(), S.t2.data(), S.owner2.data(), K, Nproc);
    std::printf("\n\n");
    if (S.set.print >= 0)
      for (int i = 0; i < K; ++i)
        std::printf(" %-24s g=%d np=%4d t=%10.1lf,%10.1lf n=%2d,%2d\n", S.names[i], S.tm[i].k, S.npi[i], S.t1[i],
                    S.t2[i], S.owner1[i], S.owner2[i]);
    for (int p = 0; p < Nproc; ++p) std::printf(" n=%3d t=%10.1lf,%10.1lf\n", p, l1[p], l2[p]);
  }
  // Only the owners are sent; the costs, loads and parameter counts stay on the master.
  mpi_message(S.owner1.data(), K, kMsgInt32, 0, 'b');
  mpi_message(S.owner2.data(), K, kMsgInt32, 0, 'b');
}

// 14. Start values: a record tied to the one before it takes its value.
void start_values(FitSetup& S) {
  S.x.assign(S.np + 1, 0.0);
  if (!master) return;
  std::vector<FitParameter>& params = S.params;
  // Runs forward so that a value passes along a chain of ties. Numbers 1, -1, -1 with a first
  // value of 0.5 give 0.5, -0.5, -0.5. Comparing neighbours is enough, because param_inpp lets a
  // record tie only to the one just before it.
  for (int k = 1; k < S.P; ++k) {
    if (S.numbers[k] == S.numbers[k - 1]) *params[k].value = *params[k - 1].value;
    if (S.numbers[k] == -S.numbers[k - 1]) *params[k].value = -*params[k - 1].value;
  }
  for (int k = 0; k < S.P; ++k) {
    const int q = S.numbers[k];
    // The sign is taken out again, so x holds the value of the parameter itself: a record numbered
    // -2 with value -0.5 gives x[1] = 0.5. Tied records agree after the loop above, so it does not
    // matter which one writes last.
    if (q != 0) S.x[std::abs(q) - 1] = q > 0 ? *params[k].value : -*params[k].value;
  }
  std::printf("\n %d parameters\n", S.P);
  for (int k = 0; k < S.P; ++k) {
    const int32_t* q = params[k].keys;
    std::printf(" %5d  %-32s  p=%14.8lf d=%12.8lf q=%2d:%2d,%2d:%2d,%2d:%2d,%2d:%2d\n", S.numbers[k], params[k].name,
                *params[k].value, params[k].scale, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
  }
  std::printf(" d = %10.8lf\n", S.set.d1);
}

// 15. Reference values.
void reference_values(FitSetup& S) {
  // The molecules fill the first Ltot places; the nfun places behind them belong to the reactions
  // and keep their zeros here.
  const size_t n = master ? S.Ltot + S.nfun + 1 : 1;
  S.reference.assign(n, 0.0), S.residual.assign(n, 0.0), S.wresidual.assign(n, 0.0);
  if (!master) return;
  int64_t at = 0;
  for (int i = 0; i < S.K; ++i) at += param_f0mol(S.reference.data() + at, &S.tm[i], S.sw[0], S.sw[1]);
  // param_fmol and param_f0mol work out the layout separately. A difference in length would shift
  // the reference of later molecules against their residuals, so the run stops.
  if (at != S.Ltot) stopf(" L=%lld,%lld\n", static_cast<long long>(S.Ltot), static_cast<long long>(at));
}

// 16. The fit, and the fitted group.
void fit(FitSetup& S) {
  // The run holds only pointers into S, so none of these vectors may be resized while it is in
  // use.
  FitRun run;
  run.nmol = S.K, run.np = S.np, run.nfp = S.P, run.nfun = S.nfun, run.nrow = S.nrow, run.family = S.row->code;
  run.s = S.sw[0], run.L = S.sw[1], run.Rtot = S.Ltot, run.d1 = S.set.d1;
  run.molecules = S.mols.data(), run.tm = S.tm.data(), run.entries = S.entries.data(), run.names = S.names.data();
  run.block = S.block, run.params = S.params.data(), run.numbers = S.numbers.data(), run.lists = S.lists.data();
  // The run starts with the division made from t2; both divisions reach param_fit through the
  // schedule.
  run.owner = S.owner2.data();
  run.rweight = S.rweight.data(), run.rcoef = S.rcoef.data(), run.rmember = S.rmember.data();
  run.roffset = S.roffset.data();
  run.reference = S.reference.data(), run.residual = S.residual.data(), run.wresidual = S.wresidual.data();
  run.A = S.Amat.data(), run.rows = S.rrows.data(), run.status = S.status.data();

  const FitFamilyRow& row = *S.row;
  auto print_group = [&](const char* title) { row.print(S.block, title); };
  // The title with a star goes to param_fit for its own printing, the one with a dollar to the
  // final group.
  const std::string star = std::string("*") + row.group, dollar = std::string("$") + row.group;
  // With zero iterations the fit is skipped and the group is printed from the start values, with
  // the ties already applied on the master.
  if (S.set.iter[0] > 0) {
    FitSchedule sched{S.t1.data(),     S.t2.data(),     S.t1_0.data(), S.t2_0.data(),
                      S.owner1.data(), S.owner2.data(), S.npi.data()};
    param_fit(S.x.data(), run, S.set, sched, S.A, print_group, star.c_str());
  }
  if (master) {
    print_group(dollar.c_str());
    if (row.after_print != nullptr) row.after_print(S.block);
    std::fflush(stdout);
  }
}

// Release in the arena's order: the reference data, then the block.
void release(FitSetup& S) {
  // The reference blocks were allocated after the family block, so they are freed first and from
  // the last molecule back.
  for (int i = S.K - 1; i >= 0; --i)
    if (S.tm[i].block != nullptr) arena_free(S.tm[i].block);
  if (S.block != nullptr) arena_free(S.block);
}

}  // namespace

// The order of the steps matters: the parameters must be bound before their values are read,
// typing comes before the reference data, and the weights are final before the entries are sent
// and the vectors sized. Statistics families leave after the reference data, so their path needs
// its own release.
void Parametrize(int family) {
  FitSetup S;
  S.row = fit_family(family);
  if (S.row == nullptr) stop_together(" parametrisation of the model family %d?\n", family);

  read_training_set(S);
  read_settings(S);
  read_parameters(S);
  hold_molecules(S);
  bind_block(S);
  if (S.set.qq == 0)
    for (FitParameter& p : S.params)
      for (int32_t& k : p.keys) k = -1;
  if (S.row->typed) type_molecules(S);
  read_references(S);
  if (S.row->statistics != nullptr) {
    // No fit follows: the statistics over the molecules and their reference charges.
    if (master) {
      const std::vector<MoleculeBlock*> own = S.own();
      // iter[0] may be negative here, which read_settings allows only for families with
      // statistics.
      S.row->statistics({own.data(), S.tm.data(), S.names.data(), S.K, S.sq, S.set.iter[0], S.ffrag});
    }
    release(S);
    return;
  }
  size_properties(S);
  read_reactions(S);
  read_restraints(S);
  draw_plots(S);
  divide_work(S);
  start_values(S);
  reference_values(S);
  fit(S);
  release(S);
}

}  // namespace qv
