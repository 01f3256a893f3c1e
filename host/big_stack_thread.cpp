/*
 * Runs one callable on a freshly created thread with a requested stack size and blocks until that
 * thread ends, with a Windows branch built on _beginthreadex and a POSIX branch built on pthread
 * attributes. Both branches hand the thread entry the address of the caller's std::function. That
 * address stays valid because start_and_join returns only after the join. run_on_big_stack
 * forwards to whichever start_and_join was compiled.
 */
#include "big_stack_thread.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace corvexa::host {
namespace {

#ifdef _WIN32
unsigned __stdcall thread_entry(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return 0;
}

// The size is only reserved, not committed, because of STACK_SIZE_PARAM_IS_A_RESERVATION; a zero
// handle means the thread was not created and the work never ran.
BigStackOutcome start_and_join(std::size_t stack_size, const std::function<void()>& work) {
    // The const_cast only fits the pointer into the void* argument; thread_entry casts it back to
    // const before calling.
    auto* arg = const_cast<std::function<void()>*>(&work);
    const auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_entry,
                                       arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        return BigStackOutcome::ThreadNotCreated;
    }
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return BigStackOutcome::Ran;
}
#else
void* thread_entry(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

// Owns one pthread_attr_t and destroys it only if initialisation succeeded; it is neither copyable
// nor movable because get() hands out the attribute's address.
class ThreadAttributes {
  public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attr_) == 0; }
    ~ThreadAttributes() {
        if (ok_) {
            pthread_attr_destroy(&attr_);
        }
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    ThreadAttributes(ThreadAttributes&&) = delete;
    ThreadAttributes& operator=(ThreadAttributes&&) = delete;

    [[nodiscard]] bool set_stack_size(std::size_t size) {
        // False when initialisation failed or the size is refused, for example one below
        // PTHREAD_STACK_MIN, and run_on_big_stack then reports ThreadNotCreated.
        return ok_ && pthread_attr_setstacksize(&attr_, size) == 0;
    }
    [[nodiscard]] const pthread_attr_t* get() const { return &attr_; }

  private:
    pthread_attr_t attr_{};
    bool ok_ = false;
};

BigStackOutcome start_and_join(std::size_t stack_size, const std::function<void()>& work) {
    ThreadAttributes attributes;
    if (!attributes.set_stack_size(stack_size)) {
        return BigStackOutcome::ThreadNotCreated;
    }
    pthread_t thread{};
    auto* arg = const_cast<std::function<void()>*>(&work);
    if (pthread_create(&thread, attributes.get(), thread_entry, arg) != 0) {
        return BigStackOutcome::ThreadNotCreated;
    }
    // Joining before returning keeps `work`, which the thread reads by address, alive for the
    // thread's whole run.
    pthread_join(thread, nullptr);
    return BigStackOutcome::Ran;
}
#endif

}  // namespace

BigStackOutcome run_on_big_stack(std::size_t stack_size, const std::function<void()>& work) {
    return start_and_join(stack_size, work);
}

}  // namespace corvexa::host
