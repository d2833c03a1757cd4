// Task words QM, BM, DM, MM0, MM and IM: the set-up of
// a parametrisation run (list, settings, parameters, molecules, the family
// block bound to the parameters, the typing of the MM-type families,
// reference data, reactions, restraints, the division of the molecules), the
// fit and the fitted group.
// Every process runs it; the master reads, prints and decides.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/namelist.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "control/runtime/timer.hpp"
#include "models/bm/bm.hpp"
#include "models/bm/bm_fit.hpp"
#include "models/bm/bm_text.hpp"
#include "models/bm/records.hpp"
#include "models/dm/dm.hpp"
#include "models/dm/drivers/dm_fit.hpp"
#include "models/dm/drivers/dm_text.hpp"
#include "models/dm/electronic/dm_data.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/records.hpp"
#include "models/mm/force_field/atom_typing.hpp"
#include "models/mm/force_field/fit_hooks.hpp"
#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/force_field/im_loader.hpp"
#include "models/mm/force_field/parameter_block.hpp"
#include "models/mm/force_field/parameter_text.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/mm/im/im_data.hpp"
#include "models/mm/im/im_fit.hpp"
#include "models/mm/im/im_text.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_fit.hpp"
#include "models/mm/mm0/mm0_plot.hpp"
#include "models/mm/mm0/mm0_text.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/pair_plots.hpp"
#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_print.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/records.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "param/atom_types.hpp"
#include "param/charge_statistics.hpp"
#include "param/fit_iteration.hpp"
#include "param/molecule_paths.hpp"
#include "param/objective.hpp"
#include "param/param.hpp"
#include "param/parameter_list.hpp"
#include "param/property_vector.hpp"
#include "param/reactions.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"

namespace qv {

namespace {

constexpr int kStatNQ = -4, kStatABT = -5;  // the statistics, no fit

// The family rows this program fits.
struct FamilyRow {
  int code;
  const char* word;
  const char* group;  // the printed group, after "*" (every iteration) or "$"
};
constexpr FamilyRow kFamilies[] = {{kFamilyQM, "QM", "qmdata"}, {kFamilyDM, "DM", "dmdata"},
                                   {kFamilyBM, "BM", "bmdata"},  {kFamilyIM, "IM", "imdata"},
                                   {kFamilyMM, "MM", "mmdata"},  {kFamilyMM0, "MM0", "mm0data"},
                                   {kStatNQ, "NQ", ""},          {kStatABT, "ABT", ""}};

bool mm_type_family(int family) { return family == kFamilyMM0 || family == kFamilyMM || family == kFamilyIM; }

// A fixed-size family block: read on the master, broadcast.
void* fixed_load(const char* record, int64_t bytes) {
  void* b = memm(nullptr, static_cast<uint64_t>(bytes), 1);
  if (master) disk_read(record, 0, b, bytes);
  mpi_message(b, bytes, kMsgChar, 0, 'b');
  return b;
}

// The MM block: its 560-byte head gives the whole size.
MmData* mm_load(const char* record) {
  auto* b = static_cast<MmData*>(memm(nullptr, kMmHeaderBytes, 1));
  if (master) disk_read(record, 0, b, kMmHeaderBytes);
  mpi_message(b, kMmHeaderBytes, kMsgChar, 0, 'b');
  const int32_t nd = b->nd;
  b = mm_pmem(b);
  if (b->nd != nd) stop_together(" MM: record '%s' holds a block of %d bytes, its counts give %d\n", record, nd, b->nd);
  if (master) disk_read(record, 0, b, nd);
  mpi_message(b, nd, kMsgChar, 0, 'b');
  return mm_pmem(b);
}

BmData* bm_load(const char* record) {
  auto* b = static_cast<BmData*>(memm(nullptr, sizeof(BmData), 1));
  if (master) disk_read(record, 0, b, sizeof(BmData));
  mpi_message(b, sizeof(BmData), kMsgChar, 0, 'b');
  const int32_t size = b->size;
  if (size < static_cast<int32_t>(sizeof(BmData)) || b->K < 0)
    stop_together(" BM: record '%s' holds no parameter block (%d bytes)\n", record, size);
  b = static_cast<BmData*>(memm(b, static_cast<uint64_t>(size), 1));
  if (master) disk_read(record, 0, b, size);
  mpi_message(b, size, kMsgChar, 0, 'b');
  bm_pmem(b);
  return b;
}

// A molecule held by every process for the run.
struct HeldMolecule {
  std::vector<double> bytes;  // 8-byte aligned
  MoleculeBlock* block() { return reinterpret_cast<MoleculeBlock*>(bytes.data()); }
};

}  // namespace

void Parametrize(int family) {
  const FamilyRow* row = nullptr;
  for (const FamilyRow& r : kFamilies)
    if (r.code == family) row = &r;
  if (row == nullptr) stop_together(" parametrisation of the model family %d?\n", family);
  const bool statistics = family < 0;

  // 1, 2. The training set.
  int32_t K = 0;
  if (master) {
    std::printf("\n --- PARAMETRIZATION ---\n");
    K = param_list(stdin, nullptr, nullptr, nullptr, -1);
    if (K >= 0) std::printf("\n %d molecules\n", K);
  }
  mpi_message(&K, 1, kMsgInt32, 0, 'b');
  // A list error has printed its line on the master.
  if (K < 0) stop_together("%s", "");
  if (K < 1) stop_together(" $file: the training set has no molecule\n");
  std::vector<TrainingSetEntry> entries(K);
  std::vector<char> pool(master ? 2 * kPathBytes * K : 1);
  std::vector<char*> names(K + 1), paths(K + 1);
  int32_t sw[2] = {0, 0};  // fit-density switch, minimal-basis level
  if (master) {
    names[0] = pool.data();
    paths[0] = pool.data() + kPathBytes * K;
    if (param_list(stdin, names.data(), paths.data(), entries.data(), K) != K)
      stopf(" $file: the list changed between its two readings\n");
    for (const TrainingSetEntry& e : entries) {
      if (e.w[kWc] > 0) sw[0] = 1;
      if (e.w[kWd] > 0) sw[1] = 2;
      if (sw[1] < 2 && (e.w[kWf] > 0 || e.w[kWff] > 0 || e.w[kWfu] > 0 || e.w[kWfz] > 0)) sw[1] = 1;
    }
    if (family != kFamilyDM && family != kFamilyQM) sw[1] = 0;
  }
  mpi_message(sw, 2, kMsgInt32, 0, 'b');

  // 3. Settings.
  FitSettings set;
  int32_t plot = 0;
  double raa = 6.0;
  char fesp[kPathBytes] = "", ffrag[kPathBytes] = "", sq[32] = "";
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
                  {"plot", kGroupInt, 1, &plot},
                  {"raa", kGroupReal, 1, &raa},
                  {"fesp", kGroupText, static_cast<int>(sizeof fesp), fesp},
                  {"ffrag", kGroupText, static_cast<int>(sizeof ffrag), ffrag},
                  {"fmol", kGroupText, static_cast<int>(sizeof ffrag), ffrag},
                  {"sq", kGroupText, static_cast<int>(sizeof sq), sq}}) != 0)
      stop();
    if (set.d1 <= 0) set.d1 = family == kFamilyDM ? 0.000244140625 : 1e-4;
    // A negative count means something only to ABT (its labels cleared).
    if (!statistics && (set.iter[0] < 0 || set.iter[1] < 0))
      stopf(
          " $optimize iter=%d,%d: a fit makes 0 or more Newton iterations (0: none) and 0 or more line-search"
          " trials after the first; a negative first value is for task ABT only\n",
          set.iter[0], set.iter[1]);
    // For the typed molecules the pattern names the file: one "%s", no other "%".
    if (mm_type_family(family) && ffrag[0] != '\0') {
      const char* at = std::strstr(ffrag, "%s");
      if (at == nullptr || std::strchr(at + 2, '%') != nullptr || std::strchr(ffrag, '%') != at)
        stopf(" $optimize: ffrag='%s': the pattern needs one %%s for the molecule name and no other %%\n", ffrag);
    }
  }
  int32_t ints[7] = {set.qq, set.diag, set.timer, set.print, set.iter[0], set.iter[1], set.nd};
  mpi_message(ints, 7, kMsgInt32, 0, 'b');
  mpi_message(&set.d1, 1, kMsgDouble, 0, 'b');
  mpi_message(set.max, 2, kMsgDouble, 0, 'b');
  mpi_message(&set.tol, 1, kMsgDouble, 0, 'b');
  set = FitSettings{ints[0], ints[6], {ints[4], ints[5]},       ints[1], ints[2],
                    ints[3], set.tol, {set.max[0], set.max[1]}, set.d1,  fesp};
  std::vector<int32_t> L0(103);
  qm_L0(L0.data(), 102);

  // 4. The fit parameters.
  int P = 0, np = 0;
  param_inpp(stdin, nullptr, nullptr, nullptr, &P, &np);
  if (master) std::printf(" %d,%d parameters\n\n", P, np);
  std::vector<FitParameter> params(P + 1);
  std::vector<int32_t> numbers(P + 1), area(P + 1);
  std::vector<int32_t*> lists(np + 1);
  lists[0] = area.data();
  param_inpp(stdin, params.data(), numbers.data(), lists.data(), &P, &np);

  // 5. The molecules, held by every process.
  timer("mol", '0');
  timer("mol", '-');
  std::vector<HeldMolecule> held(K);
  std::vector<const MoleculeBlock*> mols(K);
  for (int i = 0; i < K; ++i) {
    int64_t size = 0;
    MoleculeBlock* m = nullptr;
    if (master) {
      m = mol_input(paths[i], "molecule", 1, 0);
      if (m == nullptr) stopf("'%s'\n", paths[i]);
      size = m->size;
    }
    mpi_message(&size, 1, kMsgInt64, 0, 'b');
    held[i].bytes.assign(static_cast<size_t>(size + 7) / 8, 0.0);
    if (master) {
      std::memcpy(held[i].bytes.data(), m, static_cast<size_t>(size));
      arena_free(m);
    }
    mpi_message(held[i].bytes.data(), size, kMsgChar, 0, 'b');
    mol_mem(held[i].block());
    mols[i] = held[i].block();
    if (master) {
      const TrainingSetEntry& e = entries[i];
      if (e.atom != 0 && mols[i]->natom != 1) stopf("! %s\n", names[i]);
      if (set.print >= -1)
        std::printf(
            " %-24s N=%2d we=%7.1lf,%7.1lf wg=%6.3lf wr=%6.4lf wh=%6.3lf wq=%6.4lf wa=%8.6lf wc6=%6.4lf wv=%6.3lf "
            "wu=%6.3lf wp=%6.3lf wc=%6.3lf wcc=%6.3lf wb=%6.3lf wf=%6.3lf wd=%6.3lf:%d wff=%6.3lf,%6.3lf,%6.3lf "
            "h0=%7.5lf ew=%7.5lf eo=%7.7lf\n",
            names[i], e.atom != 0 ? -1 : mols[i]->natom, e.w[kWe], e.w[kWea], e.w[kWg], e.w[kWr], e.w[kWh], e.w[kWq],
            e.w[kWa], e.w[kWc6], e.w[kWv], e.w[kWu], e.w[kWp], e.w[kWc], e.w[kWcc], e.w[kWb], e.w[kWf], e.w[kWd],
            e.dnum, e.w[kWff], e.w[kWfu], e.w[kWfz], e.h0, e.ew, e.eo);
    }
  }
  if (master) std::printf(" %d molecules\n", K);
  timer("mol", '+');
  timer("mol", 'r');

  // 6. The family block, bound to the fit parameters.
  char library[rec::kNameBytes] = "";
  if (master) disk_read(rec::kBfName, 0, library, sizeof library);
  BmData* bm = nullptr;
  DmData* dm = nullptr;
  ImData* im = nullptr;
  MmData* mm = nullptr;
  unsigned char* mm0 = nullptr;
  char* qd = nullptr;
  void* block = nullptr;
  int bound = 0, failed = 0;
  if (statistics) {
  } else if (family == kFamilyQM) {
    if (master) inpqm(library, qm_rec::kQmData, nullptr, set.print > 0);
    qm_pread(&qd, qm_rec::kQmData);
    block = qd;
    bound = qm_ppar(params.data(), qd, P);
    failed = -1 - bound;
  } else if (family == kFamilyBM) {
    if (master) inpbm(library, bm_rec::kBmData, set.print >= 0);
    bm = bm_load(bm_rec::kBmData);
    block = bm;
    bound = bm_ppar(params.data(), bm, P);
    failed = -bound;
  } else if (family == kFamilyDM) {
    if (master) inpdm(library, dm_rec::kDmData, set.print >= 0);
    dm = dm_load(dm_rec::kDmData);
    block = dm;
    bound = dm_ppar(params.data(), dm, P);
    failed = -1 - bound;
  } else if (family == kFamilyIM) {
    inpim(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit);
    im = static_cast<ImData*>(fixed_load(mm_rec::kParametersFit, kImDataBytes));
    block = im;
    bound = im_ppar(params.data(), im, P);
    failed = -1 - bound;
  } else if (family == kFamilyMM) {
    if (master) inpmm(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit);
    mm = mm_load(mm_rec::kParametersFit);
    block = mm;
    bound = mm_ppar(params.data(), mm, P);
    failed = -1 - bound;
  } else {
    inpmm0(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit, 0);
    mm0 = static_cast<unsigned char*>(fixed_load(mm_rec::kParametersFit, mm0b::kBytes));
    block = mm0;
    bound = mm0_ppar(params.data(), mm0, P);
    failed = -1 - bound;
  }
  if (!statistics && bound != P)
    stop_together(" $parameter '%s': names no value of $%s (task %s)\n", params[failed].name, row->group, row->word);
  if (set.qq == 0)
    for (FitParameter& p : params)
      for (int32_t& k : p.keys) k = -1;

  // 7. The MM-type families type the molecules whose entry asks for it.
  if (mm_type_family(family)) {
    int32_t typed = 0;
    if (master) {
      auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
      disk_read(mm_rec::kFragmentsFit, 0, lib, kFragLibBytes);
      // A molecule that asks for typing is never passed over untyped.
      for (int i = 0; i < K && lib->count <= 0; ++i)
        if (entries[i].b != 0)
          stopf(" $file: %s asks for atom typing (b=%d), but the library has no fragments ($mmfrag)\n", names[i],
                entries[i].b);
      if (lib->count > 0) {
        std::printf("\n mmfrag: %d\n", lib->count);
        for (int i = 0; i < K; ++i) {
          if (entries[i].b == 0) continue;
          MoleculeBlock* m = held[i].block();
          if (set.print >= 0) std::printf("mol: %s\n", names[i]);
          int untyped[2] = {0, 0};
          const int result = mm_type(m, lib, entries[i].b, set.print >= 0, untyped);
          // A molecule left untyped would stop the model at its first atom.
          if (result == 1)
            stopf(" %s: atom %d (Z = %d) matches no fragment of the library\n", names[i], untyped[1] + 1,
                  m->z[untyped[1]]);
          typed = 1;
          if (set.print >= 0) {
            FILE* out = stdout;
            char file[2 * kPathBytes];
            if (ffrag[0] != '\0') {
              const char* at = std::strstr(ffrag, "%s");
              std::snprintf(file, sizeof file, "%.*s%s%s", static_cast<int>(at - ffrag), ffrag, names[i], at + 2);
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
    mpi_message(&typed, 1, kMsgInt32, 0, 'b');
    // Typing fills the label field and the bond lists inside each block.
    if (typed != 0)
      for (int i = 0; i < K; ++i) {
        mpi_message(held[i].bytes.data(), held[i].block()->size, kMsgChar, 0, 'b');
        mol_mem(held[i].block());
      }
  }

  // 8, 9. Reference data and the derivative order of every molecule.
  timer("mol", '-');
  std::vector<TrainingMolecule> tm(K + 1);
  for (int i = 0; i < K; ++i) {
    const MoleculeBlock* m = mols[i];
    TrainingMolecule& t = tm[i];
    t = TrainingMolecule{};
    if (family == kFamilyQM) {
      const int ne = qm_Ne0(m->z, qd, m->natom);
      const int Q = m->fragcharge[0], M = m->fragmult[0] > 0 ? m->fragmult[0] : 1;
      t.nbeta = (ne - Q - M + 1) / 2;
      t.nalpha = t.nbeta + M - 1;
    }
    if (family == kFamilyDM) {
      int32_t ne = 0;
      if (dm_num(nullptr, nullptr, &ne, m->z, dm, m->natom) < 0) {
        int a = 0;
        while (a < m->natom && dm_iq(dm, m->z[a]) >= 0) ++a;
        if (a == m->natom) stop_together(" %s: an element has no entry in $dmdata\n", master ? names[i] : "");
        std::string have;
        for (int e = 0; e < dm->nelem; ++e) have += (e > 0 ? ", " : "") + std::string(atsymb(dm->n[e].z));
        stop_together(" %s: $dmdata has no element %s (Z = %d) for atom %d: its elements are %s\n",
                      master ? names[i] : "", atsymb(m->z[a]), m->z[a], a + 1, have.empty() ? "none" : have.c_str());
      }
      const int Q = m->fragcharge[0], M = m->fragmult[0] > 0 ? m->fragmult[0] : 1;
      t.nbeta = (ne - Q - M + 1) / 2;
      t.nalpha = t.nbeta + M - 1;
    }
    param_inpmol(master ? paths[i] : nullptr, &t, m, &entries[i], sq, L0.data(), entries[i].h0, 1);
    if (master) {
      TrainingSetEntry& e = entries[i];
      if (t.e2r6 == 0) e.w[kWc6] = 0;
      double factor = 1, de = 0;
      if (e.ew > 0) {
        de = t.energy - e.eo;
        factor = std::exp(-de / e.ew);
        for (double& w : e.w) w *= factor;
      }
      if (set.print >= -1) {
        double glen = 0;
        for (int q = 0; q < 3 * m->natom; ++q) glen += t.gradient[q] * t.gradient[q];
        const int third = 3 * m->natom > 6 ? 3 * m->natom - 7 : 0;
        std::printf(
            " %-24s N=%2d E=%15.8lf g=%11.9lf h=%7.4lf,%6.4lf No=%4d,%d ne=%2d,%2d M=%3d nw=%d nr=%4d ku=%d it=%d",
            names[i], m->natom, t.energy, std::sqrt(glen), t.heig[0], t.heig[third], t.n, t.F[0] != 0, t.nalpha,
            t.nbeta, t.c, t.kw, t.w, t.kind, e.scf_int);
        if (e.ew > 0)
          std::printf(" we=%12.10lf de=%11.8lf\n", factor, de);
        else
          std::printf("\n");
      }
    }
  }
  if (statistics) {
    // No fit follows: the statistics over the molecules and their reference charges.
    if (master) {
      std::vector<MoleculeBlock*> own(K);
      for (int i = 0; i < K; ++i) own[i] = held[i].block();
      if (family == kStatNQ)
        mol_nq(own.data(), tm.data(), names.data(), K);
      else if (sq[0] != '\0')
        mol_nqs(own.data(), tm.data(), names.data(), K);
      else if (set.iter[0] < 0)
        mol_nqs(own.data(), nullptr, names.data(), K);
      if (family == kStatABT) mol_abt(own.data(), names.data(), ffrag, K);
    }
    for (int i = K - 1; i >= 0; --i)
      if (tm[i].block != nullptr) arena_free(tm[i].block);
    return;
  }
  mpi_message(entries.data(), static_cast<int64_t>(K) * sizeof(TrainingSetEntry), kMsgChar, 0, 'b');
  int64_t Ltot = 0;
  std::vector<int64_t> Li(K);
  for (int i = 0; i < K; ++i) {
    const TrainingSetEntry& e = entries[i];
    tm[i].k = e.w[kWh] > 0 || e.w[kWq] > 0 || e.w[kWa] > 0 ? 2 : e.w[kWg] > 0 ? 1 : 0;
    tm[i].dmode = e.dnum;
    Li[i] = param_fmol(nullptr, nullptr, nullptr, mols[i], &tm[i], &e, set.d1, nullptr, nullptr, nullptr, nullptr,
                       nullptr, 0, 0, family, sw[0], sw[1], 0);
    Ltot += Li[i];
  }
  if (master) std::printf(" %lld functions\n", static_cast<long long>(Ltot));
  timer("mol", '+');
  timer("mol", 'r');

  // 10. Reactions.
  int32_t counts[3] = {0, 0, 0};  // ordinary reactions, members, atomisation reactions
  double wa = -1;
  int32_t MA = 0;
  if (master) {
    counts[0] = inp_react(stdin, nullptr, nullptr, &wa, nullptr, &counts[1], names.data(), 0, K, 0);
    if (counts[0] > 0) std::printf(" react  = %5d\n", counts[0]);
    if (wa >= 0) {
      std::printf(" wa = %9.2lf\n", wa);
      counts[2] = at_react(nullptr, nullptr, nullptr, &MA, mols.data(), entries.data(), wa, names.data(), K);
      std::printf(" atomiz = %5d\n", counts[2]);
    }
  }
  mpi_message(counts, 3, kMsgInt32, 0, 'b');
  mpi_message(&MA, 1, kMsgInt32, 0, 'b');
  const int A = counts[2], nfun = A + counts[0], M = MA + counts[1];
  std::vector<double> rweight(nfun + 1), rcoef(M + 1);
  std::vector<int32_t> rmember(M + 1), roffset(nfun + 1);
  if (master) {
    double wa2;
    inp_react(stdin, rcoef.data(), rweight.data() + A, &wa2, rmember.data(), roffset.data() + A, names.data(), MA, K,
              counts[0]);
    if (A > 0)
      at_react(rcoef.data(), rweight.data(), rmember.data(), roffset.data(), mols.data(), entries.data(), wa, nullptr,
               K);
    for (int j = set.print >= 1 ? 0 : A; j < nfun; ++j) {
      if (j < A)
        std::printf(" atomiz %4d", j + 1);
      else
        std::printf(" react. %4d", j - A + 1);
      std::printf(" w=%9.2lf ", rweight[j]);
      print_react(names.data(), rcoef.data() + roffset[j], rmember.data() + roffset[j], roffset[j + 1] - roffset[j]);
      std::printf("\n");
    }
  }
  mpi_message(rweight.data(), nfun, kMsgDouble, 0, 'b');
  mpi_message(roffset.data(), nfun + 1, kMsgInt32, 0, 'b');
  mpi_message(rmember.data(), M, kMsgInt32, 0, 'b');
  mpi_message(rcoef.data(), M, kMsgDouble, 0, 'b');

  // 11. Restraints (master).
  int nrow = 0;
  std::vector<double> Amat(1);
  std::vector<ParameterRestraint> rrows(1);
  if (master) {
    nrow = param_inpf(stdin, nullptr, nullptr, params.data(), numbers.data(), np, P);
    if (nrow < 0) stop();
    Amat.assign(static_cast<size_t>(nrow) * np + 1, 0.0);
    rrows.resize(nrow + 1);
    if (nrow > 0) param_inpf(stdin, Amat.data(), rrows.data(), params.data(), numbers.data(), np, P);
  }

  // 12. Plots: the raa plot, or the family's own (MM has none, BM, DM and IM
  // draw nothing).
  if (master && plot == 2) plot_raa(mols.data(), names.data(), K, raa);
  if (master && plot != 0 && plot != 2) {
    if (mm != nullptr) mm_plot(mm, mols.data(), K);
    if (mm0 != nullptr) mm0_plot(mm0);
    if (qd != nullptr) {
      std::vector<MoleculeBlock*> own(K);
      for (int i = 0; i < K; ++i) own[i] = held[i].block();
      qm_plot(qd, own.data(), K);
    }
  }

  // 13. Division of the work.
  std::vector<double> t1(K), t2(K), t1_0(K), t2_0(K);
  std::vector<int32_t> owner1(K, 0), owner2(K, 0), npi(K, 0), status(K, 0);
  if (master) {
    for (int i = 0; i < K; ++i) {
      const MoleculeBlock* m = mols[i];
      for (int q = 0; q < np; ++q)
        for (const int32_t* k = lists[q]; k < lists[q + 1]; ++k)
          if (param_qcheck(m->z, params[*k].keys, m->natom) != 0) {
            ++npi[i];
            break;
          }
      const double N = m->natom;
      t1[i] = (family == kFamilyQM ? 5e-5 * N * N * N : 1e-6 * N * N) * (tm[i].k > 1 ? N : 1);
      t2[i] = (2 * npi[i] + 1) * t1[i];
      t1_0[i] = t1[i];
      t2_0[i] = t2[i];
    }
    std::vector<double> l1(Nproc), l2(Nproc);
    param_sched(l1.data(), t1.data(), owner1.data(), K, Nproc);
    param_sched(l2.data(), t2.data(), owner2.data(), K, Nproc);
    std::printf("\n\n");
    if (set.print >= 0)
      for (int i = 0; i < K; ++i)
        std::printf(" %-24s g=%d np=%4d t=%10.1lf,%10.1lf n=%2d,%2d\n", names[i], tm[i].k, npi[i], t1[i], t2[i],
                    owner1[i], owner2[i]);
    for (int p = 0; p < Nproc; ++p) std::printf(" n=%3d t=%10.1lf,%10.1lf\n", p, l1[p], l2[p]);
  }
  mpi_message(owner1.data(), K, kMsgInt32, 0, 'b');
  mpi_message(owner2.data(), K, kMsgInt32, 0, 'b');

  // 14. Start values: a record tied to the one before it takes its value.
  std::vector<double> x(np + 1, 0.0);
  if (master) {
    for (int k = 1; k < P; ++k) {
      if (numbers[k] == numbers[k - 1]) *params[k].value = *params[k - 1].value;
      if (numbers[k] == -numbers[k - 1]) *params[k].value = -*params[k - 1].value;
    }
    for (int k = 0; k < P; ++k) {
      const int q = numbers[k];
      if (q != 0) x[std::abs(q) - 1] = q > 0 ? *params[k].value : -*params[k].value;
    }
    std::printf("\n %d parameters\n", P);
    for (int k = 0; k < P; ++k) {
      const int32_t* q = params[k].keys;
      std::printf(" %5d  %-32s  p=%14.8lf d=%12.8lf q=%2d:%2d,%2d:%2d,%2d:%2d,%2d:%2d\n", numbers[k], params[k].name,
                  *params[k].value, params[k].scale, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    }
    std::printf(" d = %10.8lf\n", set.d1);
  }

  // 15. Reference values.
  std::vector<double> reference(master ? Ltot + nfun + 1 : 1, 0.0), residual(reference.size(), 0.0),
      wresidual(reference.size(), 0.0);
  if (master) {
    int64_t at = 0;
    for (int i = 0; i < K; ++i) at += param_f0mol(reference.data() + at, &tm[i], sw[0], sw[1]);
    if (at != Ltot) stopf(" L=%lld,%lld\n", static_cast<long long>(Ltot), static_cast<long long>(at));
  }

  FitRun run;
  run.nmol = K;
  run.np = np;
  run.nfp = P;
  run.nfun = nfun;
  run.nrow = nrow;
  run.family = family;
  run.s = sw[0];
  run.L = sw[1];
  run.Rtot = Ltot;
  run.d1 = set.d1;
  run.molecules = mols.data();
  run.tm = tm.data();
  run.entries = entries.data();
  run.names = names.data();
  run.block = block;
  run.params = params.data();
  run.numbers = numbers.data();
  run.lists = lists.data();
  run.owner = owner2.data();
  run.rweight = rweight.data();
  run.rcoef = rcoef.data();
  run.rmember = rmember.data();
  run.roffset = roffset.data();
  run.reference = reference.data();
  run.residual = residual.data();
  run.wresidual = wresidual.data();
  run.A = Amat.data();
  run.rows = rrows.data();
  run.status = status.data();

  auto print_group = [&](const char* title) {
    if (qd != nullptr) qm_print(qd, title);
    if (bm != nullptr) bm_print(bm, title);
    if (dm != nullptr) dm_print(dm, title);
    if (im != nullptr) im_print(stdout, title, im);
    if (mm != nullptr) mm_print(stdout, title, mm);
    if (mm0 != nullptr) mm0_print(stdout, mm0, title);
  };
  const std::string star = std::string("*") + row->group, dollar = std::string("$") + row->group;
  if (set.iter[0] > 0) {
    FitSchedule sched{t1.data(), t2.data(), t1_0.data(), t2_0.data(), owner1.data(), owner2.data(), npi.data()};
    param_fit(x.data(), run, set, sched, A, print_group, star.c_str());
  }
  if (master) {
    print_group(dollar.c_str());
    if (mm0 != nullptr && mm0_header(mm0)->eq == -2) mm0_print_h0(stdout, mm0);
    std::fflush(stdout);
  }

  // Release in the arena's order: the reference data, then the block.
  for (int i = K - 1; i >= 0; --i)
    if (tm[i].block != nullptr) arena_free(tm[i].block);
  arena_free(block);
}

}  // namespace qv
