// Hands items from one thread to the next in order. The renderer reads,
// processes and writes on three threads, so file work overlaps the plug-in's.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace hollowtap {

template <typename T> class HandOff {
public:
    void push(T* item)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fItems.push_back(item);
        }
        fReady.notify_one();
    }

    // The next item; null once the hand-off is closed and empty.
    T* pop()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fReady.wait(lock, [&] { return !fItems.empty() || fClosed; });
        if (fItems.empty())
            return nullptr;
        T* item = fItems.front();
        fItems.pop_front();
        return item;
    }

    // No more items will come; waiting takers wake up.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fClosed = true;
        }
        fReady.notify_all();
    }

private:
    std::mutex fMutex;
    std::condition_variable fReady;
    std::deque<T*> fItems;
    bool fClosed = false;
};

} // namespace hollowtap
