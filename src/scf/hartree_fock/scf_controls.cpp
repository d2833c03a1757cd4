// One reading of the SCF control records for the plain and the
// density-fitted drivers.
#include "scf/hartree_fock/scf_controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "molecule/molecule_basis/records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// Reads two int32 values from the start of the record and returns the later one, so a record
// starting {5, 7} gives 7.
int32_t second(const char* record) {
  int32_t v[2] = {0, 0};
  disk_read(record, 0, v, sizeof v);
  return v[1];
}

// Runs on the master only and sets each member of ScfControl. A member added to the struct needs
// its own read here, otherwise the broadcast spreads an unset value to the other processes.
void read_control(ScfControl& c) {
  disk_read(rec::kState, 0, c.state, sizeof c.state);
  int32_t natom[2];
  disk_read(rec::kNatom, 0, natom, sizeof natom);
  c.dual = disk_read_int32(rec::kDual);
  c.nb1 = disk_read_int32(basis_rec::kNbasis1);
  // The byte offset skips natom[1] int32 entries: with natom[1] = 3 the read starts at byte 12 and
  // takes the fourth entry.
  disk_read(basis_rec::kAtomFunctions, 4 * int64_t{natom[1]}, &c.n_lead, sizeof c.n_lead);
  c.nactive = disk_read_int32(hf::kNactive);
  c.na_lead = second(hf::kNa);
  c.nb_lead = second(hf::kNb);
  c.ncore_lead = second(hf::kNcore);
  c.v_typ = disk_read_int32(hf::kVTyp);
  c.v_alg = disk_read_int32(hf::kVAlg);
  c.direct = disk_read_int32(rec::kDirect);
  disk_read(rec::kField, 0, c.field, sizeof c.field);
  c.esp_n = disk_read_int32(hf::kEspN);
  disk_read(hf::kEspD, 0, c.esp_d, sizeof c.esp_d);
  c.magnetic = disk_read_int32(rec::kMagnetic);
  c.ci_v4 = disk_read_int32(hf::kCiV4);
  c.ci_niter = disk_read_int32(hf::kCiNiter);
  disk_read(hf::kCiNdiis, 0, c.ci_ndiis, sizeof c.ci_ndiis);
  disk_read(hf::kCiEcut, 0, &c.ci_ecut, sizeof c.ci_ecut);
  disk_read(rec::kPrint, 0, c.keys, sizeof c.keys);
  // Ends the text inside the array even when the record fills it completely; the last byte is
  // given up for this.
  c.keys[sizeof c.keys - 1] = '\0';
}

}  // namespace

ScfData read_scf_controls(ScfControl& c) {
  rec::ScfSettings scf{};
  if (master) {
    scf = rec::read_scf_settings();
    read_control(c);
    // Absolute values let a negative component count too: (0, 0, -0.001) is printed, while three
    // zeros print nothing.
    if (std::max({std::fabs(c.field[0]), std::fabs(c.field[1]), std::fabs(c.field[2])}) > 0.0)
      std::printf("\n field=%9.6lf,%9.6lf,%9.6lf\n\n", c.field[0], c.field[1], c.field[2]);
  }
  // Both structs travel as raw bytes, so their members must stay plain values: a pointer would
  // mean nothing on another process. Each process must reach these two broadcasts in the same
  // order.
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(&c, sizeof c, kMsgChar, 0, 'b');
  ScfData d;
  d.n = scf.nbf;
  d.nfit = scf.nfit;
  d.na = scf.na;
  d.nb = scf.nb;
  d.nc = scf.core;
  d.natom = scf.atoms;
  d.four = scf.hamiltonian;
  d.necp = scf.necp;
  d.restricted = scf.restricted;
  d.iterations = scf.iterations[0];
  d.procedure = scf.procedure;
  d.invert = scf.invert;
  d.cut = scf.cutoffs[0];
  d.threshold = scf.convergence[0];
  d.vcut = scf.fit_cutoffs[0];
  d.eemin = scf.eemin;
  d.wv = scf.wv;
  return d;
}

}  // namespace qv
