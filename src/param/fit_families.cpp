// The rows of the fit families: their groups, binders, property routines,
// printers, plots and statistics.
#include "param/fit_families.hpp"

#include <cstdio>
#include <span>
#include <string>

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
#include "models/mm/force_field/fit_hooks.hpp"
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
#include "models/qm/energy/pairs/pair_plots.hpp"
#include "models/qm/energy/parameter_derivatives_1p.hpp"
#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_print.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/records.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "param/atom_types.hpp"
#include "param/charge_statistics.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// A fixed-size family block: read on the master, broadcast.
void* fixed_load(const char* record, int64_t bytes) {
  // Every process allocates the same size before the broadcast, since only the master has the
  // bytes from disk.
  void* b = memm(nullptr, static_cast<uint64_t>(bytes), 1);
  if (master) disk_read(record, 0, b, bytes);
  mpi_message(b, bytes, kMsgChar, 0, 'b');
  return b;
}

// --- QM

void* qm_read(const char* library, int print) {
  // The library text is parsed on the master alone; qm_pread then runs on every process, so each
  // holds its own block. The echo needs print > 0 here, while DM and BM already pass it at print
  // 0.
  if (master) inpqm(library, qm_rec::kQmData, nullptr, print > 0);
  char* qd = nullptr;
  qm_pread(&qd, qm_rec::kQmData);
  return qd;
}
int qm_bind(FitParameter* p, void* b, int n) { return qm_ppar(p, static_cast<char*>(b), n); }
void qm_print_group(void* b, const char* title) { qm_print(static_cast<const char*>(b), title); }
void qm_plot_pairs(void* b, MoleculeBlock* const* m, int n) { qm_plot(static_cast<const char*>(b), m, n); }
int qm_electrons(const MoleculeBlock& m, const void* b, const char*) {
  return qm_Ne0(m.z, static_cast<const char*>(b), m.natom);
}

void qm_properties(const PropertyCall& q) {
  const PropertyLayout& p = *q.layout;
  const TrainingMolecule* t = q.t;
  const MoleculeBlock* mol = q.mol;
  const TrainingSetEntry* e = q.entry;
  QmGparCall c;
  // v and d return null for a section of length 0, so a quantity the layout leaves out reaches the
  // model as a null pointer rather than as an address inside a neighbouring section.
  c.E = q.v(1), c.G = q.v(2), c.MX = q.v(3), c.H = q.v(4), c.prop = q.v(5), c.bond = q.v(11), c.pop = q.v(8);
  c.P = t->w, c.pts = q.v(19), c.ptxyz = t->points;
  c.h = q.step;
  // Derivative sections start at the section offset times nact, one column per active parameter;
  // without derivatives all of these are null.
  c.dE = q.d(1), c.dG = q.d(2), c.dMX = q.d(3), c.dH = q.d(4), c.dprop = q.d(5), c.dbond = q.d(11), c.dpop = q.d(8);
  c.dpts = q.d(19);
  c.status = q.status;
  c.Zat = mol->z, c.xyz = mol->xyz, c.natm = mol->natom;
  // Charge and multiplicity come from the first fragment entry. A multiplicity of 0 or less counts
  // as 1, and a multiplicity of 1 selects the restricted treatment unless the training record
  // overrides it below.
  c.charge = mol->fragcharge[0], c.mult = mol->fragmult[0] > 0 ? mol->fragmult[0] : 1;
  c.restricted = c.mult == 1 ? 1 : 0;
  // Sections 12 to 18 follow each other: the Fock copies (one or two
  // spins), the densities at level 2, the four-index blocks.
  if (q.L >= 1 && t->n > 0) {
    // When the record carries matrices, its own spin treatment replaces the one derived from the
    // multiplicity, so that the model's matrices are compared with reference data of the same
    // kind.
    c.restricted = t->restricted;
    // Only the start of section 12 is passed. The later matrices are found by offsets from it, so
    // sections 12 to 18 must stay contiguous in the layout.
    c.mat = q.v(12), c.dmat = q.d(12);
    c.V0 = static_cast<int>(packed_size(t->n));
    c.second = q.L == 2 ? 1 : 0;
    // The lengths of the four-index sections are passed as they stand, so an empty section gives
    // 0.
    c.J = static_cast<int>(p.len[16]), c.K = static_cast<int>(p.len[17]), c.L = static_cast<int>(p.len[18]);
    c.dmode = t->dmode;
    // One bit per matrix term with a nonzero weight. Weights on kWfu and kWd alone give 2 | 8 =
    // 10. Without an entry, need keeps the default of QmGparCall.
    if (e != nullptr)
      c.need = (e->w[kWff] != 0 ? 1 : 0) | (e->w[kWfu] != 0 ? 2 : 0) | (e->w[kWfz] != 0 ? 4 : 0) |
               (e->w[kWd] != 0 ? 8 : 0);
  }
  c.qd = static_cast<char*>(q.block);
  // The binder's value pointers lead into the block; the records stay as bound.
  c.fp = const_cast<FitParameter*>(q.params);
  // The signed parameter numbers, the lists per active parameter and the active set go in
  // together; nact is also the column count that d used for its offsets, so they must describe the
  // same set.
  c.sign = q.numbers, c.lists = q.lists, c.groups = q.active, c.n = q.nact;
  c.iprint = q.print;
  qm_gpar_1p(c);
}

// --- DM

void* dm_read(const char* library, int print) {
  // Only the master parses the library and stores the record; dm_load must be called on every
  // process afterwards.
  if (master) inpdm(library, dm_rec::kDmData, print >= 0);
  return dm_load(dm_rec::kDmData);
}
int dm_bind(FitParameter* p, void* b, int n) { return dm_ppar(p, static_cast<DmData*>(b), n); }
void dm_print_group(void* b, const char* title) { dm_print(static_cast<const DmData*>(b), title); }

// An element of the molecule the parameters lack is refused with its symbol,
// the atom and the elements the set has.
int dm_electrons(const MoleculeBlock& m, const void* block, const char* name) {
  const auto* dm = static_cast<const DmData*>(block);
  int32_t ne = 0;
  // The null outputs ask for the electron count alone; a negative return means that the molecule
  // cannot be counted with this parameter set.
  if (dm_num(nullptr, nullptr, &ne, m.z, dm, m.natom) < 0) {
    int a = 0;
    while (a < m.natom && dm_iq(dm, m.z[a]) >= 0) ++a;
    // The search found an entry for every atom although the count was refused, so no atom can be
    // named and the general message is used. It also keeps m.z[a] below from reading past the last
    // atom.
    if (a == m.natom) stop_together(" %s: an element has no entry in $dmdata\n", name);
    std::string have;
    // Joins the symbols of the set's elements with commas; an empty set is reported as "none" in
    // the message.
    for (int e = 0; e < dm->nelem; ++e) have += (e > 0 ? ", " : "") + std::string(atsymb(dm->n[e].z));
    stop_together(" %s: $dmdata has no element %s (Z = %d) for atom %d: its elements are %s\n", name, atsymb(m.z[a]),
                  m.z[a], a + 1, have.empty() ? "none" : have.c_str());
  }
  return ne;
}

void dm_properties(const PropertyCall& q) {
  const TrainingMolecule* t = q.t;
  // DM also receives sections 9, 10 and 14, which the QM call does not pass on their own. The
  // record's matrix size, density mode, spin treatment and weights follow the parameter lists.
  dm_gpar_1p(q.v(1), q.v(2), q.v(3), q.v(4), q.v(5), q.v(19), q.step, q.v(8), q.v(9), q.v(10), q.v(11), q.v(14),
             q.d(1), q.d(2), q.d(3), q.d(4), q.d(5), q.d(19), q.d(8), q.d(9), q.d(10), q.d(11), q.d(14), t->l,
             q.status, q.mol, t->points, static_cast<DmData*>(q.block), q.params, q.numbers, q.lists, q.active, nullptr,
             q.nact, static_cast<int>(packed_size(t->n)), t->dmode, t->restricted, t->w, q.print);
}

// --- BM

void* bm_read(const char* library, int print) {
  if (master) inpbm(library, bm_rec::kBmData, print >= 0);
  const char* record = bm_rec::kBmData;
  // The block's length is not known beforehand, so it is read twice: first the fixed head, which
  // holds size, then the whole.
  auto* b = static_cast<BmData*>(memm(nullptr, sizeof(BmData), 1));
  if (master) disk_read(record, 0, b, sizeof(BmData));
  mpi_message(b, sizeof(BmData), kMsgChar, 0, 'b');
  const int32_t size = b->size;
  // The head has been broadcast, so every process sees the same values and takes the same branch,
  // as the joint stop needs. A size below the head would make the second read shorter than the
  // structure itself.
  if (size < static_cast<int32_t>(sizeof(BmData)) || b->K < 0)
    stop_together(" BM: record '%s' holds no parameter block (%d bytes)\n", record, size);
  b = static_cast<BmData*>(memm(b, static_cast<uint64_t>(size), 1));
  // Reads again from offset 0, so the enlarged block does not depend on what the allocation kept
  // of the head.
  if (master) disk_read(record, 0, b, size);
  mpi_message(b, size, kMsgChar, 0, 'b');
  // Comes after the last broadcast, once the full block is in place on this process.
  bm_pmem(b);
  return b;
}
// Its binder returns the negated index of the first refused parameter.
int bm_bind(FitParameter* p, void* b, int n) {
  const int bound = bm_ppar(p, static_cast<BmData*>(b), n);
  // Shifts the result to the row convention of -1 minus the index: refusal of parameter 3 arrives
  // as -3 and leaves as -4. Refusal of parameter 0 arrives as 0 and becomes -1, which keeps it
  // apart from a count; with n = 0 the result 0 is a success.
  return bound == n ? bound : bound - 1;
}
void bm_print_group(void* b, const char* title) { bm_print(static_cast<const BmData*>(b), title); }

void bm_properties(const PropertyCall& q) {
  // BM takes no training record and no potential points; it is also given nfp, the number of fit
  // parameters, besides nact.
  bm_gpar_1p(q.v(1), q.v(2), q.v(3), q.v(4), q.v(5), q.v(8), q.step, q.v(11), q.d(1), q.d(2), q.d(3), q.d(4), q.d(5),
             q.d(8), q.d(11), q.mol, static_cast<BmData*>(q.block), q.params, q.numbers, q.lists, q.active, q.nfp,
             q.nact, q.print);
}

// --- IM

void* im_read(const char* library, int) {
  // Called on every process, unlike the QM, DM, BM and MM readers, which guard their parser with
  // master. The fixed block is then loaded from the record it names.
  inpim(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit);
  return fixed_load(mm_rec::kParametersFit, kImDataBytes);
}
int im_bind(FitParameter* p, void* b, int n) { return im_ppar(p, static_cast<ImData*>(b), n); }
void im_print_group(void* b, const char* title) { im_print(stdout, title, static_cast<const ImData*>(b)); }

void im_properties(const PropertyCall& q) {
  const TrainingMolecule* t = q.t;
  // The potential is passed with its points, weights and kind from the training record, next to
  // section 19, which receives the model values.
  im_gpar_1p(q.v(1), q.v(2), q.v(3), q.v(4), q.v(5), q.v(19), q.step, q.v(11), q.d(1), q.d(2), q.d(3), q.d(4),
             q.d(5), q.d(19), q.d(11), q.mol, static_cast<ImData*>(q.block), q.params, q.numbers, q.lists, q.active,
             t->points, t->w, t->kind, 0, q.nact, q.print);
}

// --- MM

// The MM block: its 560-byte head gives the whole size.
void* mm_read(const char* library, int) {
  if (master) inpmm(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit);
  const char* record = mm_rec::kParametersFit;
  auto* b = static_cast<MmData*>(memm(nullptr, kMmHeaderBytes, 1));
  if (master) disk_read(record, 0, b, kMmHeaderBytes);
  mpi_message(b, kMmHeaderBytes, kMsgChar, 0, 'b');
  // Kept aside because mm_pmem sets the size in the block anew from the counts, and the two are
  // compared next.
  const int32_t nd = b->nd;
  b = mm_pmem(b);
  // A mismatch means that the record was written with a different layout or different counts;
  // reading nd bytes into a block of another size would overrun it or leave part of it unset.
  if (b->nd != nd) stop_together(" MM: record '%s' holds a block of %d bytes, its counts give %d\n", record, nd, b->nd);
  if (master) disk_read(record, 0, b, nd);
  mpi_message(b, nd, kMsgChar, 0, 'b');
  // Called a second time because the read and the broadcast have overwritten the block from its
  // first byte, including whatever the first call stored there.
  return mm_pmem(b);
}
int mm_bind(FitParameter* p, void* b, int n) { return mm_ppar(p, static_cast<MmData*>(b), n); }
void mm_print_group(void* b, const char* title) { mm_print(stdout, title, static_cast<const MmData*>(b)); }
void mm_plot_pairs(void* b, MoleculeBlock* const* m, int n) { mm_plot(static_cast<const MmData*>(b), m, n); }

void mm_properties(const PropertyCall& q) {
  const TrainingMolecule* t = q.t;
  // Besides the potential points, MM receives the record's pw and pv arrays, which the IM and MM0
  // calls do not use.
  mm_gpar_1p(q.v(1), q.v(2), q.v(3), q.v(4), q.v(5), q.v(19), q.step, q.v(8), q.v(11), q.d(1), q.d(2), q.d(3),
             q.d(4), q.d(5), q.d(19), q.d(8), q.d(11), q.mol, static_cast<MmData*>(q.block), q.params, q.numbers,
             q.lists, q.active, t->points, t->pw, t->pv, t->w, t->kind, 0, q.nact, q.print);
}

// --- MM0

void* mm0_read(const char* library, int) {
  // Runs on every process, as for IM; fixed_load then brings in the block of mm0b::kBytes bytes.
  inpmm0(library, mm_rec::kParametersFit, mm_rec::kFragmentsFit, 0);
  return fixed_load(mm_rec::kParametersFit, mm0b::kBytes);
}
int mm0_bind(FitParameter* p, void* b, int n) { return mm0_ppar(p, static_cast<unsigned char*>(b), n); }
void mm0_print_group(void* b, const char* title) { mm0_print(stdout, static_cast<const unsigned char*>(b), title); }
void mm0_after_print(void* b) {
  const auto* mm0 = static_cast<const unsigned char*>(b);
  // The extra table is printed only for the header setting eq = -2; for other settings this hook
  // prints nothing.
  if (mm0_header(mm0)->eq == -2) mm0_print_h0(stdout, mm0);
}
// The plot depends on the block alone, so the molecules and their count are ignored.
void mm0_plot_pairs(void* b, MoleculeBlock* const*, int) { mm0_plot(static_cast<const unsigned char*>(b)); }

void mm0_properties(const PropertyCall& q) {
  const TrainingMolecule* t = q.t;
  // Its multipoles fill the fit-density coefficients only as 16 per atom.
  if (q.layout->len[9] > 0 && t->c != 16 * int64_t{t->N})
    stopf(" MM0 fit: a molecule of %d atoms has %d fit-density functions; MM0 gives 16 per atom\n", t->N, t->c);
  // Reached only if section 9 is empty or the record has 16 fit-density functions per atom, so the
  // model can fill that section in fixed steps.
  mm0_gpar_1p(q.v(1), q.v(2), q.v(3), q.v(4), q.v(5), q.v(19), q.step, q.v(9), q.v(11), q.d(1), q.d(2), q.d(3),
              q.d(4), q.d(5), q.d(19), q.d(9), q.d(11), q.mol, static_cast<const unsigned char*>(q.block), q.params,
              q.numbers, q.lists, q.active, t->points, t->w, t->kind, q.nact, q.print);
}

// --- The statistics over the molecules and their reference charges.

void nq_statistics(const FitStatistics& s) { mol_nq(s.molecules, s.records, s.names, s.count); }

void abt_statistics(const FitStatistics& s) {
  // A given sq runs the charge statistics with the reference records; without it, a negative iter
  // runs them with null records. With neither they are skipped, while the atom-type statistics
  // below run in every case.
  if (s.sq[0] != '\0')
    mol_nqs(s.molecules, s.records, s.names, s.count);
  else if (s.iter < 0)
    mol_nqs(s.molecules, nullptr, s.names, s.count);
  mol_abt(s.molecules, s.names, s.ffrag, s.count);
}

// Fields left out take the defaults of FitFamilyRow, and a null routine marks something the family
// lacks. Designators must keep the order of declaration. The work estimate for 20 atoms is 5e-5 *
// 20^3 = 0.4 for QM and 1e-6 * 20^2 = 0.0004 for rows with the default.
constexpr FitFamilyRow kFamilies[] = {
    {.code = kFamilyQM, .word = "QM", .group = "qmdata", .read = qm_read, .bind = qm_bind,
     .properties = qm_properties, .print = qm_print_group, .plot = qm_plot_pairs, .electrons = qm_electrons,
     .densities = true, .no_potential_matrix = true, .cost = 5e-5, .power = 3},
    {.code = kFamilyDM, .word = "DM", .group = "dmdata", .read = dm_read, .bind = dm_bind,
     .properties = dm_properties, .print = dm_print_group, .electrons = dm_electrons, .densities = true,
     .minimal_densities_only = true, .step = 0.000244140625},
    {.code = kFamilyBM, .word = "BM", .group = "bmdata", .read = bm_read, .bind = bm_bind,
     .properties = bm_properties, .print = bm_print_group},
    {.code = kFamilyIM, .word = "IM", .group = "imdata", .read = im_read, .bind = im_bind,
     .properties = im_properties, .print = im_print_group, .typed = true},
    {.code = kFamilyMM, .word = "MM", .group = "mmdata", .read = mm_read, .bind = mm_bind,
     .properties = mm_properties, .print = mm_print_group, .plot = mm_plot_pairs, .typed = true},
    {.code = kFamilyMM0, .word = "MM0", .group = "mm0data", .read = mm0_read, .bind = mm0_bind,
     .properties = mm0_properties, .print = mm0_print_group, .after_print = mm0_after_print, .plot = mm0_plot_pairs,
     .typed = true},
    {.code = kStatNQ, .word = "NQ", .group = "", .statistics = nq_statistics},
    {.code = kStatABT, .word = "ABT", .group = "", .statistics = abt_statistics},
};

}  // namespace

// The pointer leads into a constant static table, so it stays valid for the whole run and must not
// be freed. Callers have to handle null, which an unknown code gives.
const FitFamilyRow* fit_family(int code) {
  for (const FitFamilyRow& r : kFamilies)
    if (r.code == code) return &r;
  return nullptr;
}

}  // namespace qv
