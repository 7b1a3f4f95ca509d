// posix_spawn for the static program, plainly: musl's (1.7 KB with its error pipe) handles every
// attribute and file action; the program starts its commands with none but the signals to put
// back to their defaults (POSIX_SPAWN_SETSIGDEF) and, for completeness, a signal mask
// (POSIX_SPAWN_SETSIGMASK). Anything else is refused with ENOSYS rather than ignored. musl's own
// attribute type is read by its fields, so this file is musl's alone.
#include <cerrno>
#include <csignal>
#include <sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "platform/posix/runtime/system_call.h"

namespace {

using tarvel::plain::SystemCall;

constexpr int kSignals = 64;
constexpr long kMaskBytes = 8; // the kernel's signal mask

// The kernel's signal action.
struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

struct Start {
    const char* path;
    char* const* arguments;
    char* const* environment;
    const posix_spawnattr_t* attributes;
    const sigset_t* parentMask;
    volatile int error;
};

// The child, in the parent's memory until it executes the program (the parent waits): raw system
// calls only, no errno. A signal that has a handler in the parent, or that the attributes name,
// takes its default action, so that no handler of the parent runs here; then the mask is set and
// the program executed.
int Child(void* argument) {
    auto* start = static_cast<Start*>(argument);
    const posix_spawnattr_t* attributes = start->attributes;
    int flags = attributes != nullptr ? attributes->__flags : 0;
    for (int signal = 1; signal <= kSignals; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        KernelAction action{};
        SystemCall(SYS_rt_sigaction, signal, 0, reinterpret_cast<long>(&action), kMaskBytes);
        bool named =
            (flags & POSIX_SPAWN_SETSIGDEF) != 0 && sigismember(&attributes->__def, signal);
        bool handled = action.handler != SIG_DFL && action.handler != SIG_IGN;
        if (!named && !handled) continue;
        KernelAction standard{};
        standard.handler = SIG_DFL;
        SystemCall(SYS_rt_sigaction, signal, reinterpret_cast<long>(&standard), 0, kMaskBytes);
    }
    const sigset_t* mask =
        (flags & POSIX_SPAWN_SETSIGMASK) != 0 ? &attributes->__mask : start->parentMask;
    SystemCall(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(mask), 0, kMaskBytes);
    long result = SystemCall(SYS_execve, reinterpret_cast<long>(start->path),
                             reinterpret_cast<long>(start->arguments),
                             reinterpret_cast<long>(start->environment));
    start->error = static_cast<int>(-result);
    SystemCall(SYS_exit, 127);
    return 127;
}

} // namespace

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const arguments[],
                           char* const environment[]) {
    int flags = attributes != nullptr ? attributes->__flags : 0;
    if (actions != nullptr || (flags & ~(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) != 0)
        return ENOSYS;
    // No signal may reach the child before it has put its handlers right.
    sigset_t all, parentMask;
    sigfillset(&all);
    SystemCall(SYS_rt_sigprocmask, SIG_BLOCK, reinterpret_cast<long>(&all),
               reinterpret_cast<long>(&parentMask), kMaskBytes);
    Start start{path, arguments, environment, attributes, &parentMask, 0};
    alignas(16) static char stack[4096]; // the child's, while the parent waits for it
    int child = clone(Child, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    int error = child < 0 ? errno : start.error;
    SystemCall(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&parentMask), 0, kMaskBytes);
    if (error != 0) {
        if (child > 0) waitpid(child, nullptr, 0); // it ended without executing the program
        return error;
    }
    if (pid != nullptr) *pid = child;
    return 0;
}
