// Process group, fatal stop and clocks.
#pragma once
#include <cstdint>

namespace qv {

// Process globals, set once by beginp. Before beginp (unit tests, tools) the
// program behaves as one process: Iproc 0, Nproc 1, master 1, Mhost 1.
extern int Iproc;   // this process, 0 .. Nproc-1
extern int Nproc;   // number of processes
extern int master;  // 1 on process 0
extern int Mhost;   // processes per host (heading only)

// Starts the MPI group; the addresses let MPI consume its own arguments.
void beginp(int* argc, char*** argv);
// Gives back the reduction buffer and ends the MPI group.
void endp();
// Processes per host, from the host names in rank order; collective.
int mhost();
// Fatal end of the whole group: flushes standard output, removes the record
// store's files, aborts the group with code 1. Every fatal error prints its
// one-line reason first.
[[noreturn]] void stop();
// A function stop() calls first, once (null: none): a driver that has sent
// standard output elsewhere for a while puts it back, so that the reason for
// the stop is seen.
void set_stop_hook(void (*hook)());
// The report's file (set when standard output is bound to one): stop() then
// gives the master's last report line, the reason, on standard error too, so
// that a refusal is seen where the report is not. Null: the report is
// standard output itself, repeated only when the shell sent it to a file.
void set_stop_echo(const char* report_path);
// A file being written under a name of its own before it is renamed into
// place (one at a time): the signal handler removes it, so that an
// interrupted run leaves no part-written file behind. drop_partial_file once
// it is renamed or removed; remove_partial_file is async-signal-safe.
void hold_partial_file(const char* name);
void drop_partial_file();
void remove_partial_file();
// True for the first caller only: a process ends once, whichever of its
// threads takes a signal first (a handler's mask holds the others on its
// own thread only). Async-signal-safe.
bool first_to_end();
// printf-style reason on standard output, then stop().
[[noreturn]] void stopf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A stop that every process reaches together, from the input or from values
// every process holds alike: the master prints the reason and ends the
// group, the others wait for that end, so the line appears once and is never
// lost to an abort from elsewhere. A stop that one process alone can reach
// must stay stopf, or the others would wait for ever.
[[noreturn]] void stop_together(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A driver that is not built yet: prints " <what> is not available yet" and stops.
[[noreturn]] void not_available(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// CPU seconds of this process, user plus system.
double cputime();
// Local date and time, 24 characters and a newline (static buffer).
const char* cdate();
// Seconds since the wall-clock origin; the first call before beginp sets it.
double walltime();
// MPI barrier on the world communicator (no-op for one process).
void barrier();

}  // namespace qv
