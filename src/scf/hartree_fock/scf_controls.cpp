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

template <class T>
T field(const unsigned char* bytes, int offset) {
  T v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

int32_t second(const char* record) {
  int32_t v[2] = {0, 0};
  disk_read(record, 0, v, sizeof v);
  return v[1];
}

void read_control(ScfControl& c) {
  disk_read(rec::kState, 0, c.state, sizeof c.state);
  int32_t natom[2];
  disk_read(rec::kNatom, 0, natom, sizeof natom);
  c.dual = disk_read_int32(rec::kDual);
  c.nb1 = disk_read_int32(basis_rec::kNbasis1);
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
  c.keys[sizeof c.keys - 1] = '\0';
}

}  // namespace

ScfData read_scf_controls(ScfControl& c) {
  unsigned char scf[rec::scf_data::kBytes] = {};
  if (master) {
    disk_read(rec::kScfData, 0, scf, rec::scf_data::kBytes);
    read_control(c);
    if (std::max({std::fabs(c.field[0]), std::fabs(c.field[1]), std::fabs(c.field[2])}) > 0.0)
      std::printf("\n field=%9.6lf,%9.6lf,%9.6lf\n\n", c.field[0], c.field[1], c.field[2]);
  }
  mpi_message(scf, rec::scf_data::kBytes, kMsgChar, 0, 'b');
  mpi_message(&c, sizeof c, kMsgChar, 0, 'b');
  namespace o = rec::scf_data;
  ScfData d;
  d.n = field<int32_t>(scf, o::kNbf);
  d.nfit = field<int32_t>(scf, o::kNfit);
  d.na = field<int32_t>(scf, o::kNa);
  d.nb = field<int32_t>(scf, o::kNb);
  d.nc = field<int32_t>(scf, o::kCore);
  d.natom = field<int32_t>(scf, o::kAtoms);
  d.four = field<int32_t>(scf, o::kHamiltonian);
  d.necp = field<int32_t>(scf, o::kNecp);
  d.restricted = field<int32_t>(scf, o::kRestricted);
  d.iterations = field<int32_t>(scf, o::kIterations);
  d.procedure = field<int32_t>(scf, o::kProcedure);
  d.invert = field<int32_t>(scf, o::kInvert);
  d.cut = field<double>(scf, o::kCutoffs);
  d.threshold = field<double>(scf, o::kConvergence);
  d.vcut = field<double>(scf, o::kFitCutoff);
  d.eemin = field<double>(scf, o::kEemin);
  d.wv = field<double>(scf, o::kWv);
  return d;
}

}  // namespace qv
