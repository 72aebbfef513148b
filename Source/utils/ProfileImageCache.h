#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

/** The process-wide holder of the service's profile pictures: images by image key, the running download of each key,
    and a broadcast of each key whose download finished successfully. Reached through
    juce::SharedResourcePointer<ProfileImageCache>; made and dropped on the message thread, which must exist. */
class ProfileImageCache : public juce::ActionBroadcaster, public juce::URL::DownloadTaskListener
{
public:
    ProfileImageCache() = default;
    ~ProfileImageCache() override;

    ProfileImageCache (const ProfileImageCache&) = delete;
    ProfileImageCache& operator= (const ProfileImageCache&) = delete;

    /** Called by a download task when it ends, on any thread. A task the cache does not hold is ignored; otherwise a
        success broadcasts the task's key, and the entry's removal is posted to the message thread. */
    void finished (juce::URL::DownloadTask* task, bool success) override;

    /** For tests: downloads the URL into the file under the key, with the cache as the task's listener (connects on
        the calling thread). False when the key is taken or no connection was made. */
    bool startDownloadForTesting (const std::string& key, const juce::URL& url, const juce::File& target);

    /** For tests: holds a task the test made under the key. False, and the task dropped, when the key is taken. */
    bool addPendingDownloadForTesting (const std::string& key, std::unique_ptr<juce::URL::DownloadTask> task);

    bool hasPendingDownloadForTesting (const std::string& key) const;
    std::size_t pendingDownloadCountForTesting() const;
    std::size_t imageCountForTesting() const { return mImages.size(); }

private:
    /** On the message thread: drops the key's entry and its task, if it is still there. */
    void removePendingDownload (const std::string& key);

    std::unordered_map<std::string, juce::Image> mImages;
    std::unordered_map<std::string, std::unique_ptr<juce::URL::DownloadTask>> mPendingDownloads;
    mutable std::mutex mDownloadsMutex;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProfileImageCache)
};
