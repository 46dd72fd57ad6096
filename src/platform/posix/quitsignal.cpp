#include "platform/quitsignal.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

// What a forked child and this process both see: a page shared across fork (and dropped by exec).
struct Shared {
    int quit;      // set by the signal handler; a child forked just before it tests it
    pid_t child;   // the guarded child, written by the child itself right after the fork
};

Shared* shared = nullptr;
int wake[2] = {-1, -1};               // the pipe made readable by the first quit signal
sem_t watch;                          // posted by the first quit signal, for the watch's thread
volatile sig_atomic_t guarding = 0;   // a ForkedChildGuard lives
pid_t guardParent = 0;                // this process, as a guarded child's parent

void onQuitSignal(int)
{
    const int saved = errno;
    if (!__atomic_exchange_n(&shared->quit, 1, __ATOMIC_SEQ_CST)) {
        const char byte = 'q';
        if (write(wake[1], &byte, 1) < 0) {
            // Nothing to do in a signal handler; quitSignalled() still answers true.
        }
        sem_post(&watch);
    }
    // The box's call waits for its child: ending the child ends the wait at once.
    const pid_t child = __atomic_load_n(&shared->child, __ATOMIC_SEQ_CST);
    if (child > 0) kill(child, SIGKILL);
    errno = saved;
}

void inForkedChild()
{
    if (!guarding) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != guardParent) _exit(0);   // the parent died before the line above
    // The child's own quit signals end only the child; they must not wake the parent's watch.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    __atomic_store_n(&shared->child, getpid(), __ATOMIC_SEQ_CST);
    // A quit signal that came between the fork and the store above did not see this child.
    if (__atomic_load_n(&shared->quit, __ATOMIC_SEQ_CST)) _exit(0);
}

void setUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        static Shared fallback{};   // without a shared page only the parent's side works
        shared = (page == MAP_FAILED) ? &fallback : static_cast<Shared*>(page);
        pthread_atfork(nullptr, nullptr, inForkedChild);
    });
}

}  // namespace

void watchQuitSignals(void (*deliver)())
{
    setUp();
    static std::once_flag once;
    std::call_once(once, [deliver] {
        if (pipe2(wake, O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
        if (sem_init(&watch, 0, 0) != 0) return;
        // Taken even when the starter left them ignored (a script's background job ignores
        // SIGINT): they are how a session asks this program to end, in every mode.
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        std::thread([deliver] {
            while (sem_wait(&watch) != 0 && errno == EINTR) {
            }
            deliver();
            timespec wait{kQuitDeadlineMs / 1000, (kQuitDeadlineMs % 1000) * 1000000L};
            timespec rest;
            while (nanosleep(&wait, &rest) != 0 && errno == EINTR) wait = rest;
            _exit(0);
        }).detach();
    });
}

bool quitSignalled()
{
    return shared && __atomic_load_n(&shared->quit, __ATOMIC_SEQ_CST);
}

int quitSignalDescriptor()
{
    return wake[0];
}

ForkedChildGuard::ForkedChildGuard()
{
    setUp();
    guardParent = getpid();
    __atomic_store_n(&shared->child, 0, __ATOMIC_SEQ_CST);
    guarding = 1;
}

ForkedChildGuard::~ForkedChildGuard()
{
    guarding = 0;
    __atomic_store_n(&shared->child, 0, __ATOMIC_SEQ_CST);
}
