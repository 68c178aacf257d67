/* Runs a command where ptrace and personality fail with EPERM, as under a
 * container's default seccomp profile, or with -p personality alone:
 *
 *   notrace [-p] COMMAND [ARGUMENT...]
 *
 * The filter is inherited by every process the command starts, and cannot
 * be lifted. It knows the system call numbers of x86_64 only: a build for
 * another machine stops, and a process that calls through another calling
 * convention (i386's or x32's), whose numbers mean other calls, is killed
 * rather than let through. */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(__x86_64__) || defined(__ILP32__)
#error "notrace knows the system calls of x86_64 only"
#endif

#define REFUSE (SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA))

int main(int argc, char** argv)
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        /* -1, the call a tracer has skipped, as strace does to inject a fault */
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffff, 5, 0),
        /* x32's calls carry this bit */
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ptrace, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_personality, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, REFUSE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {sizeof filter / sizeof filter[0], filter};
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "-p") == 0) {
        filter[7].k = __NR_personality; /* the test for ptrace tests personality again */
        first = 2;
    }
    if (argc <= first) {
        fprintf(stderr, "usage: notrace [-p] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    /* without privileges to gain, an unprivileged process may set a filter */
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
        perror("notrace: seccomp");
        return 2;
    }
    execvp(argv[first], argv + first);
    fprintf(stderr, "notrace: %s: ", argv[first]);
    perror("");
    return 127;
}
