#include "utils/ProfileImageCache.h"

#include <algorithm>
#include <utility>

ProfileImageCache::~ProfileImageCache()
{
    // The tasks leave the table under the mutex and are destroyed outside it: destroying a download task ends its
    // download and waits for its thread, whose last act may be a call of finished() waiting for that mutex (it then
    // finds nothing). Only then can no thread be making a weak reference to the cache any more.
    decltype (mPendingDownloads) tasks;
    {
        const std::lock_guard<std::mutex> lock (mDownloadsMutex);
        tasks.swap (mPendingDownloads);
    }
    tasks.clear();
    masterReference.clear();
}

void ProfileImageCache::finished (juce::URL::DownloadTask* task, bool success)
{
    const std::lock_guard<std::mutex> lock (mDownloadsMutex);
    const auto entry = std::find_if (mPendingDownloads.begin(), mPendingDownloads.end(),
                                     [task] (const auto& pending) { return pending.second.get() == task; });
    if (entry == mPendingDownloads.end())
        return;

    std::string key = entry->first;
    if (success)
        sendActionMessage (juce::String::fromUTF8 (key.data(), static_cast<int> (key.size())));

    // The task stays until the removal runs: it is never destroyed inside its own completion.
    juce::WeakReference<ProfileImageCache> cache (this);
    juce::MessageManager::callAsync (
        [cache, key = std::move (key)]
        {
            if (auto* living = cache.get())
                living->removePendingDownload (key);
        });
}

void ProfileImageCache::removePendingDownload (const std::string& key)
{
    const std::lock_guard<std::mutex> lock (mDownloadsMutex);
    mPendingDownloads.erase (key);
}

bool ProfileImageCache::startDownloadForTesting (const std::string& key, const juce::URL& url, const juce::File& target)
{
    // The task goes into the table before its completion can look for it: finished() waits for the mutex.
    const std::lock_guard<std::mutex> lock (mDownloadsMutex);
    if (mPendingDownloads.count (key) != 0)
        return false;
    juce::URL address (url);
    auto task = address.downloadToFile (target, juce::URL::DownloadTaskOptions().withListener (this));
    if (task == nullptr)
        return false;
    mPendingDownloads.emplace (key, std::move (task));
    return true;
}

bool ProfileImageCache::addPendingDownloadForTesting (const std::string& key,
                                                      std::unique_ptr<juce::URL::DownloadTask> task)
{
    {
        const std::lock_guard<std::mutex> lock (mDownloadsMutex);
        if (mPendingDownloads.count (key) == 0)
        {
            mPendingDownloads.emplace (key, std::move (task));
            return true;
        }
    }
    return false; // the task is destroyed here, outside the mutex
}

bool ProfileImageCache::hasPendingDownloadForTesting (const std::string& key) const
{
    const std::lock_guard<std::mutex> lock (mDownloadsMutex);
    return mPendingDownloads.count (key) != 0;
}

std::size_t ProfileImageCache::pendingDownloadCountForTesting() const
{
    const std::lock_guard<std::mutex> lock (mDownloadsMutex);
    return mPendingDownloads.size();
}
