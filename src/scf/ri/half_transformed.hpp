// Reading the per-process half-transformed three-index records (and the
// index records whose header they copy): the header, the inverse metric on
// every process, the batch size of the orbital loops, and the scatter of a
// batch of orbitals into dense fit vectors. Positions as in
// integrals/two_electron/fit_integral_records.hpp.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::fitted {

struct Header {
  std::vector<int32_t> words;  // the whole header
  int ns = 0, nfs = 0, owned = 0;
  const int32_t* off() const;     // first function of each orbital shell
  const int32_t* fitoff() const;  // first function of each fit shell
  int shell(int b) const;         // the b-th owned shell
  int N() const;
  int M() const;
  int64_t bytes() const;  // header bytes
  int L() const;          // functions of the owned shells
};

Header read_header(const char* name);
// The master's packed inverse metric (M x M, offset 0), broadcast; formed
// from the factor where the record holds one (metric_factor.hpp). Collective.
std::vector<double> shared_metric(const char* metric, int M);
// Orbitals per batch: free arena bytes / (8 M L factor), within 1 .. no,
// the minimum over the processes; a process with L = 0 proposes no.
int agree_batch(int64_t M, int64_t L, int64_t factor, int no);
// Orbitals k0 .. k0+n-1 of a record of no orbitals and comps components:
// component comp of orbital k into dense[(k - k0) comps_stride + nu_local M
// + m] (M x L per orbital, zero outside the listed fit functions). stride:
// doubles per orbital in dense.
void scatter_batch(const char* record, const Header& h, int no, int comps, int comp, int k0, int n, double* dense,
                   int64_t stride);

}  // namespace qv::fitted
