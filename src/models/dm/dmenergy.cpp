// The door of the DM model: the parameter input, and the energy entry that
// loads the molecule and the parameter block on every process, lets the
// master evaluate and writes the result records.
#include <cstdio>
#include <cstring>
#include <string>

#include "models/dm/dm.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_text.hpp"
#include "models/dm/electronic/dm_data.hpp"
#include "models/dm/records.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// The library file named in the input, for the messages.
void library_name(char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%s", "the library file");
  if (disk_inquire(rec::kBfName) == 0) return;
  char name[128] = {};
  disk_read(rec::kBfName, 0, name, sizeof name);
  name[sizeof name - 1] = '\0';
  if (name[0] != '\0') std::snprintf(out, static_cast<size_t>(size), "'%s'", name);
}

// Master: an element of the molecule the parameters lack is refused with its
// symbol, the atom and the elements the set has.
void refuse_missing_elements(const DmData* b, const MoleculeBlock* m) {
  for (int a = 0; a < m->natom; ++a) {
    if (dm_iq(b, m->z[a]) >= 0) continue;
    char lib[160];
    library_name(lib, sizeof lib);
    std::string have;
    for (int e = 0; e < b->nelem; ++e) have += (e > 0 ? ", " : "") + std::string(atsymb(b->n[e].z));
    stopf(" $dmdata of %s has no element %s (Z = %d) for atom %d: its elements are %s\n", lib, atsymb(m->z[a]), m->z[a],
          a + 1, have.empty() ? "none" : have.c_str());
  }
}

}  // namespace

// Every process reads the file; the master alone names it (as inpbm).
void inpdm(const char* path, const char* record, int echo) {
  if (master) std::printf(":%s\n", path);
  FILE* f = stdin;
  if (path != nullptr && path[0] != '\0') {
    f = std::fopen(path, "r");
    if (f == nullptr) {
      std::printf("'%s' ?\n", path);
      stop();
    }
  }
  DmData* b = dm_input(f, record, echo);
  if (f != stdin) std::fclose(f);
  if (b == nullptr) stop();
  disk_write(record, 0, b, b->nd);
  arena_free(b);
}

DmData* dm_load(const char* record) {
  auto* b = static_cast<DmData*>(memm(nullptr, sizeof(DmData), 1));
  if (master) disk_read(record, 0, b, sizeof(DmData));
  mpi_message(b, sizeof(DmData), kMsgChar, 0, 'b');
  // Every section address follows from the counts: a size that disagrees
  // with them is refused before the block is read.
  const int64_t size = dm_psize(b->nelem, b->ntype, b->npat, b->ncode);
  if (size != b->nd) stop_together("nd=%d!=%lld\n", b->nd, static_cast<long long>(size));
  b = static_cast<DmData*>(memm(b, static_cast<uint64_t>(b->nd), 1));
  if (master) disk_read(record, 0, b, b->nd);
  mpi_message(b, b->nd, kMsgChar, 0, 'b');
  dm_pmem(b);
  return b;
}

void dmEnergy(int level, int mode) {
  if (mode != 0) stop_together(" DM: mode %d of the energy entry, only 0\n", mode);
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  DmData* b = dm_load(dm_rec::kDmData);
  // A reduced code has no energy: only ENERGY runs it, for its listings.
  const char* reduced = dm_reduced_code(b->me);
  if (reduced != nullptr && level != 0) stop_together(" DM: model code %d computes %s only\n", b->me, reduced);
  // Refused before any work: an element the parameters lack.
  if (master) refuse_missing_elements(b, m);
  if (master && reduced != nullptr) {
    const int n = m->natom;
    int32_t status = kDmGood;
    dm_energy_1p(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, m->xyz, m->z, nullptr, &status, b, m->fragcharge[0], n, 0, 0, 1);
    if (status == kDmUnconverged)
      std::printf(" DM warning: a charge matrix is not positive definite or an optimiser did not converge\n");
    stopf(" DM: model code %d computes %s only, no energy\n", b->me, reduced);
  }
  if (master) {
    const int n = m->natom;
    const int64_t K = 3 * int64_t{n};
    const bool second = level >= 2;
    // Refused before any work: coincident atoms.
    dm_refuse_coincident(m->xyz, n);
    const int64_t nh = second ? K * (K + 1) / 2 : 0, nx = second ? 9 * int64_t{n} : 0;
    double* g = arena_alloc<double>(K + nh + nx + 1);
    std::memset(g, 0, static_cast<size_t>(K + nh + nx + 1) * sizeof(double));
    double* H = second ? g + K : nullptr;
    double* dX = second ? g + K + nh : nullptr;
    double E = 0, dipole[3] = {}, field[3] = {};
    disk_read(rec::kField, 0, field, sizeof field);
    int32_t status = kDmGood;
    dm_energy_1p(&E, g, dipole, H, dX, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, field,
                 m->xyz, m->z, nullptr, &status, b, m->fragcharge[0], n, 0, 0, level == 0 ? 1 : 0);
    if (status == kDmUntyped) stopf(" DM: the atoms listed with '!' have no typing pattern in '$dmdata'\n");
    // The dd1 and DDb1 variants name the solve that failed themselves.
    if (status == kDmUnconverged && b->me != 1 && b->me != -8)
      std::printf(" DM warning: the response matrix is not positive definite; the results are not a minimum\n");
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kGradient, 0, g, K * int64_t{sizeof(double)});
    disk_write(rec::kHessian, 0, H, nh * int64_t{sizeof(double)});
    disk_write(rec::kDipoleX, 0, dX, nx * int64_t{sizeof(double)});
    if (level < 0) dm_test_E_1p(field, m->xyz, m->z, b, m->fragcharge[0], n);
    arena_free(g);
  }
  arena_free(m);
}

}  // namespace qv
