// The task DYNAMIC1P: one trajectory per process on a fast model Hamiltonian
// (MM0 or the QM model), every process starting from the structure with one coordinate
// moved by 0.001 bohr, and the unique minimised snapshots of all, sorted by
// energy, each optionally also written to a file named from the "file"
// format. Snapshots whose minimisation did not converge are counted.
// Tested by the decks tests/decks/geometry/dynamic1p_* and
// tests/decks/model_energies/mm0_dynamic1p.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/dynamics/dynamics.hpp"
#include "geometry/dynamics/model_dynamics_1p.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/records.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps the structures mol_uniq keeps, compacting the store; returns the count.
int unique(double* xs, double* es, const int32_t* z, int N, int count) {
  // An empty store returns before anything is allocated or compared.
  if (count == 0) return 0;
  int32_t* list = arena_alloc<int32_t>(count);
  const int kept = mol_uniq(xs, z, list, N, count, 1e-8);
  const int64_t n = 3 * int64_t{N};
  for (int k = 0; k < kept; ++k) {
    // Compacting in place relies on list being ascending, so that list[k] >= k and no kept
    // structure is overwritten before it has been moved. With list = 0, 2, 5, slot 0 stays, 2
    // moves to 1 and 5 moves to 2, each energy going along with its geometry.
    if (list[k] == k) continue;
    std::memmove(xs + k * n, xs + list[k] * n, sizeof(double) * n);
    es[k] = es[list[k]];
  }
  arena_free(list);
  return kept;
}

// Whether a "file" format takes the structure's number and then its energy
// safely: at most one integer conversion (d or i) followed by at most one
// floating one (f, e, g, optionally l), with flags, width and precision,
// and "%%"; nothing else may follow a '%'.
bool safe_name_format(const char* f) {
  // The name is built with an int and then a double, so the conversions must come in that order.
  // "m%03d_%.4f" takes seen from 0 to 1 to 2 and passes; "%f" alone meets seen = 0 and is refused,
  // because it would read the integer's argument as a double.
  int seen = 0;  // 0 none, 1 the integer, 2 the energy
  for (const char* p = f; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    while (*p != '\0' && std::strchr("-+ 0#", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'd' || *p == 'i') {
      if (seen != 0) return false;
      seen = 1;
      continue;
    }
    if (*p == 'l') ++p;
    // strchr also matches the terminating zero, hence the test before it. A '%' at the end of the
    // string, a '*' width and "%ld" all reach the final return false.
    if (*p != '\0' && std::strchr("feEgG", *p) != nullptr) {
      if (seen != 1) return false;
      seen = 2;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

// Every process runs this in lockstep: the master reads the input and broadcasts it, each process
// follows its own trajectory and drops its own duplicates, and the master then gathers, compares
// across processes, sorts and prints. The broadcasts, sums and sends must stay in the same order
// on all processes.
void Dynamic1p() {
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int N = mol->natom;
  const int64_t n = 3 * int64_t{N};
  int32_t model = 0;
  // Negative e, v and r mean "not given" and are replaced once the group has been read.
  double t[2] = {100, 0}, e[3] = {-1, -1, -1}, dt = 0.1, vol = -1, r = -1, E1 = 0, E2 = 0, E3 = 0;
  int32_t interval = 100, nit = 32, print = 1, Nt = 0;
  char file[129] = {};
  if (master) {
    // One byte more than is read, and zeroed, so the word stays terminated even at its full 64
    // characters.
    char theory[65] = {};
    disk_read(rec::kTheory, 0, theory, 64);
    if (std::strcmp(theory, "QM") == 0)
      model = 1;
    else if (std::strcmp(theory, "MM0") != 0)
      stopf(" task DYNAMIC1P runs on theory MM0 or QM, not %s\n", theory);
    if (namelist(stdin, "dynamic",
                 {{"t", kGroupReal, 2, t},
                  {"e", kGroupReal, 3, e},
                  {"dt", kGroupReal, 1, &dt, {.lo = 0, .lo_open = true}},
                  {"v", kGroupReal, 1, &vol},
                  {"r", kGroupReal, 1, &r},
                  {"nt", kGroupInt, 1, &interval, {.lo = 1}},
                  {"nit", kGroupInt, 1, &nit, {.lo = 0}},
                  {"print", kGroupInt, 1, &print},
                  {"file", kGroupText, 128, file}}) < 0)
      stop();
    if (file[0] != '\0' && !safe_name_format(file))
      stopf(" $dynamic: file '%s': the name takes the structure's number (%%d) and then its energy (%%f)\n", file);
    // A given radius wins over a given volume. With neither, the wall grows with the structure: 10
    // atoms give 10 + cbrt(3000), about 24.4 bohr.
    if (r > 0)
      vol = 4 * kPi / 3 * r * r * r;
    else if (vol > 0)
      r = std::cbrt(3 * vol / (4 * kPi));
    else
      r = 10 + std::cbrt(300.0 * N);
    // The input energies are per atom and are scaled to the whole structure here; a missing second
    // or third value repeats the first. Ten atoms without any e get 0.03 hartree throughout.
    const double e1 = e[0] < 0 ? 0.003 : e[0];
    E1 = N * e1;
    E2 = N * (e[1] < 0 ? e1 : e[1]);
    E3 = N * (e[2] < 0 ? e1 : e[2]);
    // Both end points count as steps, so t = 100 with dt = 0.1 gives trunc(1001.25) = 1001. The
    // extra quarter keeps a quotient that rounds to just below 1000 from losing a step.
    Nt = static_cast<int32_t>(std::trunc(t[0] / dt + 1.25));
    std::printf("\n\n Dynamics:\n e=%10.8lf,%10.8lf,%10.8lf\n t=%10.1lf,%10.1lf\n dt=%8.6lf Nt=%d,%d r=%8.6lf\n", E1,
                E2, E3, t[0], t[1], dt, Nt, interval, r);
    std::fflush(stdout);
  }
  mpi_message(&model, 1, kMsgInt32, 0, 'b');
  // Only the master has read the group; the other processes still hold the defaults until they
  // unpack these arrays.
  double reals[7] = {dt, t[0], t[1], E1, E2, E3, r};
  int32_t ints[4] = {Nt, interval, nit, print};
  mpi_message(reals, 7, kMsgDouble, 0, 'b');
  mpi_message(ints, 4, kMsgInt32, 0, 'b');
  dt = reals[0];
  E1 = reals[3];
  E2 = reals[4];
  r = reals[6];
  Nt = ints[0];
  interval = ints[1];
  nit = ints[2];
  // Process p displaces coordinate p - 1, so there must be enough coordinates to give each process
  // its own start.
  if (n < Nproc) stop_together(" task DYNAMIC1P: %lld coordinates for %d processes\n", static_cast<long long>(n), Nproc);
  unsigned char* block = nullptr;
  qm_rec::QmControl* ctrl = nullptr;
  double* work = nullptr;
  if (model == 0) {
    block = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
    if (master) disk_read(mm0_rec::kParameters, 0, block, mm0b::kBytes);
    mpi_message(block, mm0b::kBytes, kMsgChar, 0, 'b');
  } else {
    char* qd = nullptr;
    qm_pread(&qd, qm_rec::kQmData);
    // The bond-index kinds give no forces: their zeros would drive no trajectory.
    const int kind = qmp::geti(qd, qmp::kModelKind);
    if (kind == -32 || kind == -36)
      stop_together(" QM: model kind %d gives bond indices only (no gradient, no second derivatives)\n", kind);
    block = reinterpret_cast<unsigned char*>(qd);
    ctrl = arena_alloc<qm_rec::QmControl>(1);
    if (master) *ctrl = qm_rec::read_qm_control();
    mpi_message(ctrl, sizeof *ctrl, kMsgChar, 0, 'b');
    const int64_t nb = qm_num0(mol->z, qd, N);
    // Holds the orbitals that m_energy_1p both reads and rewrites at each geometry; the first call
    // finds zeros.
    work = arena_alloc<double>(2 * nb * nb + 1);
    std::memset(work, 0, sizeof(double) * (2 * nb * nb + 1));
  }
  // Snapshots fall on steps 0, interval, 2 interval and so on, hence the rounding up: 1001 steps
  // at interval 100 need 11 slots. At least one slot keeps the allocation valid when there are no
  // steps.
  const int slots = (Nt + interval - 1) / interval > 0 ? (Nt + interval - 1) / interval : 1;
  // One allocation holds the position, the velocity, the snapshot geometries and then their
  // energies.
  double* x = arena_alloc<double>(2 * n + slots * n + slots);
  double* v = x + n;
  double* xs = v + n;
  double* es = xs + slots * n;
  std::memcpy(x, mol->xyz, sizeof(double) * n);
  std::memset(v, 0, sizeof(double) * n);
  // Process 0 keeps the structure as read; the small shifts make the other trajectories differ
  // from it and from one another.
  if (Iproc > 0) x[Iproc - 1] += 0.001;
  // The context only borrows these pointers, so mol, block, ctrl and work must outlive the
  // trajectory.
  ModelContext c;
  c.z = mol->z;
  c.labels = mol->atomtype;
  c.bonds = mol->bonds;
  c.bond_orders = mol->bondorder;
  c.block = block;
  c.ctrl = ctrl;
  c.work = work;
  c.model = model;
  c.charge = mol->fragcharge[0];
  c.multiplicity = mol->fragmult[0];
  c.width = mol->maxbond;
  c.n = N;
  timer("dynamics", '0');
  timer("dynamics", '-');
  // Zero tells mm_dynam_1p that no energy has been seen yet; the first one evaluated replaces it.
  double lowest = 0;
  int dropped = 0;
  int count = mm_dynam_1p(xs, es, x, v, &lowest, &dropped, r, E1, E2, dt, 1e-8, c, Nt, interval, nit,
                          master ? ints[3] : 0);
  timer("dynamics", '+');
  timer("dynamics", 'r');
  timer("unique", '0');
  timer("unique", '-');
  int32_t* table = arena_alloc<int32_t>(2 * int64_t{Nproc});
  int32_t* lost = table + Nproc;
  std::memset(table, 0, sizeof(int32_t) * 2 * Nproc);
  // Each process fills only its own entry of a zeroed table, so the sum over processes collects
  // all the counts on the master.
  table[Iproc] = count;
  lost[Iproc] = dropped;
  mpi_message(table, 2 * int64_t{Nproc}, kMsgInt32, 0, '+');
  if (master) {
    int total_lost = 0;
    for (int p = 0; p < Nproc; ++p) total_lost += lost[p];
    std::printf(" not converged: %d snapshots\n", total_lost);
    std::printf(" No=");
    primat(table, 1, Nproc, 0);
  }
  // Dropping duplicates locally first means fewer structures to send. The counts change with it,
  // so the table is summed again before the master sizes its store.
  count = unique(xs, es, mol->z, N, count);
  std::memset(table, 0, sizeof(int32_t) * Nproc);
  table[Iproc] = count;
  mpi_message(table, Nproc, kMsgInt32, 0, '+');
  if (master) {
    std::printf(" No=");
    primat(table, 1, Nproc, 0);
  }
  int total = 0;
  for (int p = 0; p < Nproc; ++p) total += master ? table[p] : 0;
  double* all = master ? arena_alloc<double>((total > 0 ? total : 1) * (n + 1)) : nullptr;
  if (master) {
    double* ae = all + total * n;
    std::memcpy(all, xs, sizeof(double) * count * n);
    std::memcpy(ae, es, sizeof(double) * count);
    int at = count;
    // The structures are laid down in process order, geometries before energies, matching the two
    // sends below. A process with nothing left neither sends nor is waited for.
    for (int p = 1; p < Nproc; ++p) {
      if (table[p] > 0) {
        mpi_message(all + at * n, table[p] * n, kMsgDouble, p, 'r');
        mpi_message(ae + at, table[p], kMsgDouble, p, 'r');
      }
      at += table[p];
    }
  }
  if (!master && count > 0) {
    mpi_message(xs, count * n, kMsgDouble, 0, 's');
    mpi_message(es, count, kMsgDouble, 0, 's');
  }
  timer("unique", '+');
  timer("unique", 'r');
  if (master) {
    double* ae = all + total * n;
    std::printf(" No=%d\n", total);
    // Unique over all, keeping energies with their structures.
    const int kept = unique(all, ae, mol->z, N, total);
    std::printf(" No=%d\n", kept);
    // Only indices are sorted; the geometries stay where they are. Energies -1, -3, -2 give the
    // order 1, 2, 0, and equal energies keep their sequence.
    int32_t* order = arena_alloc<int32_t>(kept > 0 ? kept : 1);
    for (int k = 0; k < kept; ++k) order[k] = k;
    for (int k = 1; k < kept; ++k)
      for (int j = k; j > 0 && ae[order[j]] < ae[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    for (int k = 0; k < kept; ++k) {
      const int s = order[k];
      // mol serves as a buffer for the printing routines from here on; its starting coordinates
      // are lost, but the stored record is not rewritten.
      std::memcpy(mol->xyz, all + s * n, sizeof(double) * n);
      std::printf(" E=%15.10lf DE=%13.10lf\n", ae[s], ae[s] - ae[order[0]]);
      prcoord(mol->z, mol->xyz, N, 0);
      przmat(stdout, mol, "MOL>", 1);
      std::printf("MOL> E=%15.10lf\n", ae[s]);
      if (file[0] != '\0') {
        // The structure's place in the sorted list, from 1, and its energy.
        char name[4096];
        // snprintf returns the length the full name needs, so a value reaching the buffer size
        // means the name was cut; stopping here avoids creating a file under a truncated name.
        const int len = std::snprintf(name, sizeof name, file, k + 1, ae[s]);
        if (len < 0 || len >= static_cast<int>(sizeof name)) stopf(" $dynamic: file '%s': the name is too long\n", file);
        std::printf(" > %s\n", name);
        FILE* f = std::fopen(name, "w");
        if (f == nullptr) stopf(" $dynamic: file '%s' cannot be opened for writing\n", name);
        przmat(f, mol, "", 1);
        // Buffered text may reach the disk only on closing, so a full disk can first show up here.
        if (std::fclose(f) != 0) stopf(" $dynamic: file '%s' could not be written\n", name);
      }
    }
    arena_free(all);
  }
  // Released in the reverse order of allocation.
  arena_free(x);
  arena_free(block);
  arena_free(mol);
}

}  // namespace qv
