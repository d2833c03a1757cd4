// The common frame of the level layout's block kernels: private copies off
// the master, broadcasts of the inputs in the order given, the cleared
// buffer, and the sum of the buffer onto the master.
#include "correlation/fci/level_lists.hpp"
#include "runtime/arena.hpp"

namespace qv::fci::lvl {

Frame::Frame(double* buffer, int64_t size, const double* const* inputs, const int64_t* lengths, int ninputs)
    : out(buffer), size_(size) {
  int64_t total = size;
  for (int k = 0; k < ninputs; ++k) total += lengths[k];
  if (!master) {
    own_ = arena_alloc<double>(total > 0 ? total : 1);
    out = own_;
  }
  double* next = own_ ? own_ + size : nullptr;
  for (int k = 0; k < ninputs; ++k) {
    double* v = master ? const_cast<double*>(inputs[k]) : next;
    mpi_message(v, lengths[k], kMsgDouble, 0, 'b');
    in[k] = v;
    if (next) next += lengths[k];
  }
  for (int64_t i = 0; i < size; ++i) out[i] = 0.0;
}

Frame::~Frame() {
  if (own_) arena_free(own_);
}

void Frame::reduce() const { mpi_message(out, size_, kMsgDouble, 0, '+'); }

}  // namespace qv::fci::lvl
