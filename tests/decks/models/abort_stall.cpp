// An MPI_Abort that never returns, preloaded by the deck of a stop whose
// abort stalls: the program must still end the group, with its status.
#include <mpi.h>
#include <unistd.h>

extern "C" int MPI_Abort(MPI_Comm, int) {
  for (;;) pause();
}
