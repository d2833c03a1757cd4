// A signal to one process alone, preloaded by the deck of a stop it makes:
// process 1 sends itself SIGTERM in its first send after the program has put
// its handlers in place (the host list it sends process 0), while process 0
// waits for that message. The other processes must end with it, status 1.
#include <mpi.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

extern "C" int MPI_Isend(const void* buffer, int count, MPI_Datatype type, int destination, int tag, MPI_Comm comm,
                         MPI_Request* request) {
  const char* rank = getenv("PMI_RANK");
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  if (rank != nullptr && strcmp(rank, "1") == 0 && now.sa_handler != SIG_DFL) raise(SIGTERM);
  return PMPI_Isend(buffer, count, type, destination, tag, comm, request);
}
