// What pindle-decode shuts itself into before it reads a parent's file: whatever a decoder's flaw
// makes it do then, it cannot write a file, reach the network or another program, start a program,
// or look into or signal another process. Modelled on the sandbox GNOME's image loaders run in:
// resource limits plus a seccomp filter.
#pragma once

namespace pindle::convert {

// Most files the helper holds open at once: its socket, its pipe, a decoder's few (a font, a
// plugin being loaded).
inline constexpr int sandboxFiles = 64;

// Threads the helper may start on top of what its user runs already (RLIMIT_NPROC counts every
// task of the user). It decodes with one libvips worker and needs a handful; this only ends a
// runaway, and the address-space limit allows far fewer thread stacks anyway.
inline constexpr int sandboxThreads = 64;

// Sets RLIMIT_NOFILE, RLIMIT_NPROC and RLIMIT_FSIZE (0: it writes no file) and loads the filter,
// for the rest of this process's life and every thread it starts later. Call it while the process
// has one thread. The filter refuses (EPERM, or ENOSYS where a library then takes an older road):
// opening a file for writing or creating one; renaming, linking, removing, changing a file's
// mode, owner, times or attributes; creating a socket of any family (the helper's own socket is
// already open); execve and execveat; a new process (clone without CLONE_THREAD, fork, vfork;
// clone3, whose flags it cannot see, says ENOSYS so glibc uses clone); ptrace and reading or
// writing another process's memory; signals to other processes; io_uring, which would do the
// same behind the filter's back; a terminal's TIOCSTI; new namespaces and the kernel keyring.
// A system call of another architecture (a 32-bit one on x86-64) ends the process, as seccomp
// filters do. Throws std::runtime_error when the kernel will not take it.
void enterDecoderSandbox();

}  // namespace pindle::convert
