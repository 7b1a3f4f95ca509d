// Runs numbered tasks on a pool of threads and hands their results back in task order, on the
// calling thread, so that what is written from them is the same whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sfxmake {

// The threads to use when none are asked for: one per processor this process may run on.
unsigned DefaultThreads();

// Runs work(i) for every i below count on up to `threads` threads and calls consume(i, result) for
// each in increasing i on the calling thread. Tasks are taken in order; one is started only while
// the tasks taken and not yet consumed cost at most `budget` together (cost(i), bytes of memory,
// say), or when nothing else is in flight, so that memory stays bounded however far the workers
// get ahead. An exception from work(i) is rethrown by this call when task i's turn to be
// consumed comes; one from consume stops the workers and is rethrown. With one thread every task
// runs on the calling thread, in order.
template <typename Result, typename Cost, typename Work, typename Consume>
void RunInOrder(size_t count, unsigned threads, uint64_t budget, Cost cost, Work work,
                Consume consume) {
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            Result result = work(i);
            consume(i, result);
        }
        return;
    }
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    std::mutex lock;
    std::condition_variable taskDone, roomMade;
    std::map<size_t, Slot> done;
    size_t nextTask = 0, nextToConsume = 0;
    uint64_t inFlight = 0;
    bool stopping = false;

    auto worker = [&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            roomMade.wait(guard, [&] {
                return stopping || nextTask == count || inFlight == 0 ||
                       inFlight + cost(nextTask) <= budget;
            });
            if (stopping || nextTask == count) return;
            size_t task = nextTask++;
            inFlight += cost(task);
            guard.unlock();
            Slot slot;
            try {
                slot.result.emplace(work(task));
            } catch (...) {
                slot.failure = std::current_exception();
            }
            guard.lock();
            done.emplace(task, std::move(slot));
            taskDone.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads && i < count; ++i)
        pool.emplace_back(worker);
    auto stop = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        roomMade.notify_all();
        for (std::thread& thread : pool)
            thread.join();
    };
    try {
        for (; nextToConsume < count; ++nextToConsume) {
            Slot slot;
            {
                std::unique_lock<std::mutex> guard(lock);
                taskDone.wait(guard, [&] { return done.count(nextToConsume) != 0; });
                slot = std::move(done.at(nextToConsume));
                done.erase(nextToConsume);
            }
            if (slot.failure) std::rethrow_exception(slot.failure);
            consume(nextToConsume, *slot.result);
            {
                std::lock_guard<std::mutex> guard(lock);
                inFlight -= cost(nextToConsume);
            }
            roomMade.notify_all();
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

} // namespace sfxmake
