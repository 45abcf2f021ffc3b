// What pindle-decode shuts itself into before it reads a parent's file: whatever a decoder's flaw
// makes it do then, it cannot write a file, read one of the user's, reach the network or another
// program, start a program, or look into, signal or slow down another process. Modelled on the
// sandbox GNOME's image loaders run in: resource limits, no file system but what the decoders
// load, a seccomp filter of what is allowed, and namespaces of its own (decoder_process.cpp).
#pragma once

namespace pindle::convert {

// Most files the helper holds open at once: its socket, its pipe, a decoder's few (a font, a
// plugin being loaded).
inline constexpr int sandboxFiles = 64;

// Threads the helper may start on top of what its user runs already (RLIMIT_NPROC counts every
// task of the user). It decodes with one libvips worker and needs a handful; this only ends a
// runaway, and the address-space limit allows far fewer thread stacks anyway.
inline constexpr int sandboxThreads = 64;

// What the sandbox could hold the helper to on this kernel.
struct SandboxLayers {
    // The Landlock ABI version the kernel has (0: none), and so whether the file system is shut
    // out but for what the decoders read (the system's libraries, fonts and their settings).
    int landlock = 0;
};

// Sets RLIMIT_NOFILE, RLIMIT_NPROC and RLIMIT_FSIZE (0: it writes no file), shuts out the file
// system with Landlock where the kernel has it, and loads a seccomp filter that allows only the
// calls the decoders were seen to make (sandbox.cpp lists each with its reason) and refuses every
// other one with EPERM (ENOSYS where a library then takes an older road), for the rest of this
// process's life and every thread it starts later. Call it while the process has one thread. A
// system call of another architecture (a 32-bit one on x86-64) ends the process, as seccomp
// filters do. Throws std::runtime_error when the kernel will not take it.
SandboxLayers enterDecoderSandbox();

}  // namespace pindle::convert
