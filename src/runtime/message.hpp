// Message passing: one typed operation over a thin layer of MPI wrappers.
#pragma once
#include <cstdint>

namespace qv {

// Type codes of mpi_message.
constexpr int kMsgChar = 0;    // 1 byte
constexpr int kMsgInt32 = 1;   // 4 bytes
constexpr int kMsgDouble = 2;  // 8 bytes
constexpr int kMsgInt64 = 3;   // 8 bytes

// What operation 'i' stores and parstat sends: 32 bytes.
struct MessageStats {
  int32_t sent;         // messages sent
  int32_t received;     // messages received
  int32_t kb_sent;      // bytes sent / 1024
  int32_t kb_received;  // bytes received / 1024
  double send_seconds;
  double receive_seconds;
};

// count elements of type at buffer; proc is the partner of 's'/'r' and the
// root of 'b', '+', '<', '>'. Operations: 's' send, 'r' receive, 'b'
// broadcast, '+' sum, '<' minimum, '>' maximum onto the root, 'i' store
// statistics, 0 set piece sizes (buffer: two int32), -1 give back the
// reduction buffer. With one process every operation returns at once.
void mpi_message(void* buffer, int64_t count, int type, int proc, int op);
// Traced form for debugging.
void mpi_message_print(void* buffer, int64_t count, int type, int proc, int op,
                       const char* source, int line);
// Statistics table of the usage report; collective.
void parstat();
// v as the master holds it, on every process, so that all take one branch
// (collective).
inline int32_t master_value(int32_t v) {
  mpi_message(&v, 1, kMsgInt32, 0, 'b');
  return v;
}
inline double master_value(double v) {
  mpi_message(&v, 1, kMsgDouble, 0, 'b');
  return v;
}

// Bytes that every process of the group sees (the same memory, mapped by
// each): with one process ordinary memory, with several only when they all
// run on one host, else null. same_address: mapped at one address in every
// process, so that pointers into the block hold in all of them (null also
// when some process has that address taken). Not cleared. Collective, as is
// its release. Writes become visible to the others at the next barrier().
void* mpi_shared_alloc(int64_t bytes, bool same_address = false);
void mpi_shared_free(void* block);

// Element size of a type code (0 for an invalid code).
int mpi_type_size(int type);

// The only MPI calls of the program. A process started without a launcher
// (no process manager's variables) never starts MPI: it is a group of one.
void mpi_init(int* argc, char*** argv);
void mpi_init_thread(int* argc, char*** argv, int* level);
void mpi_comm_size(int* size);
void mpi_comm_rank(int* rank);
void mpi_send(const void* buffer, int count, int type, int destination);
void mpi_recv(void* buffer, int count, int type, int source);
void mpi_bcast(void* buffer, int count, int type, int root);
void mpi_reduce(const void* send, void* receive, int count, int type, int op, int root);
void mpi_barrier();
void mpi_finalize();
[[noreturn]] void mpi_abort();
// Ends this process with status 1 after a signal (signal_number), and with
// it the other processes of its host, each with status 1, so that the status
// the launcher reports does not depend on the order it sees them end in.
// Each of the others first runs the hook (this process's number and the
// signal). Safe in a signal handler.
[[noreturn]] void mpi_end_host(int signal_number);
void set_host_end_hook(void (*hook)(int proc, int signal_number));
double mpi_wtime();
void mpi_bsiz(int sizes[2]);
// True between MPI initialisation and finalisation.
bool mpi_active();

}  // namespace qv
