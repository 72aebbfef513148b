#pragma once

// What the tests of the account service and the auto-login manager share: minted tokens, the account file written
// as a whole, a plug-in interface that hands out the account service, a listener that records notifications, waits
// with a time limit, and the capture of the process's standard output and error.

#include "SwapfieldPluginImpl/SwapfieldPluginImpl.h"
#include "api/SwapfieldClient.h"
#include "usage_reporting/AccountIdentityService.h"
#include "usage_reporting/LocalAccountIdentityService.h"
#include "usage_reporting/SessionFile.h"
#include "utils/ApplicationSettingsFile.h"

#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Where the sanitizers write their reports (present only in the sanitizer builds): a report must reach the real
// standard error, not the capture below, which is lost when the sanitizer ends the process.
extern "C" void __sanitizer_set_report_fd (void* fd) __attribute__ ((weak));

namespace tessivar::test
{

/** base64url without padding, as tokens carry their parts. */
inline std::string accountBase64Url (const std::string& bytes)
{
    std::string text = juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
    for (char& c : text)
        c = c == '+' ? '-' : (c == '/' ? '_' : c);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

/** Every token the tests minted, so that the captured output can be searched for them. */
inline std::vector<std::string>& mintedSecrets()
{
    static std::vector<std::string> secrets;
    return secrets;
}

/** An unsigned JSON Web Token with the subject and, when given, the "exp" (seconds since the Unix epoch). */
inline juce::String mintToken (const std::string& subject, std::optional<std::int64_t> expSeconds)
{
    std::string payload = R"({"sub":")" + subject + "\"";
    if (expSeconds)
        payload += ",\"exp\":" + std::to_string (*expSeconds);
    payload += "}";
    const std::string token = accountBase64Url (R"({"alg":"none","typ":"JWT"})") + "." + accountBase64Url (payload) +
                              "." + accountBase64Url ("signature of " + subject);
    mintedSecrets().push_back (token);
    return juce::String (token);
}

inline std::int64_t secondsFromNow (std::int64_t seconds)
{
    return juce::Time::currentTimeMillis() / 1000 + seconds;
}

/** The account file of the current HOME (the stand-in's, as long as HOME has not changed since it was made). */
inline juce::File accountFile()
{
    return ApplicationSettingsFile::folder().getChildFile ("account.json");
}

/** Replaces the account file as a whole (a new file renamed over the old one) with the bytes and mode. */
inline void writeAccountBytes (const std::string& bytes, mode_t mode = 0600)
{
    const juce::File file = accountFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const std::string path = file.getFullPathName().toStdString();
    const std::string temporary = path + ".new";
    const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, bytes.data(), bytes.size()), static_cast<ssize_t> (bytes.size()));
    ASSERT_EQ (::fchmod (fd, mode), 0);
    ::close (fd);
    ASSERT_EQ (::rename (temporary.c_str(), path.c_str()), 0);
}

/** The account file of a signed-in account. */
inline void writeAccount (const juce::String& email, const juce::String& token, mode_t mode = 0600)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("email", email);
    object->setProperty ("token", token);
    writeAccountBytes (juce::JSON::toString (juce::var (object), true).toStdString(), mode);
}

/** The plug-in side as the tests give it: the service configuration of the current HOME and the account service,
    of which it holds a share. */
class AccountTestPluginInterface : public SwapfieldPluginInterface
{
public:
    AccountTestPluginInterface() : service (LocalAccountIdentityService::getInstance())
    {
        service->setPollPeriodForTesting (std::chrono::milliseconds (20));
    }

    SwapfieldClient::Config getSwapfieldClientConfig() const override { return makeSwapfieldClientConfig(); }
    AccountIdentityService* getAccountIdentityService() override { return service.get(); }
    std::optional<std::uint8_t> getEntityType (const ProgramInterface&) const override { return {}; }
    std::string getPresetName (const ProgramInterface&) const override { return {}; }
    juce::DynamicObject* getPresetMetadata (const ProgramInterface&) const override
    {
        return new juce::DynamicObject();
    }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const override { return {}; }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) override
    {
        return {};
    }
    juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) override
    {
        return juce::Result::fail ("NOT SUPPORTED!");
    }
    std::vector<std::string> getExistingFolderChoices (std::string) const override { return {}; }
    std::string getMetadataText (const juce::var&, std::string) const override { return {}; }
    bool isViewInListMode() const override { return false; }
    void setViewInListMode (bool) override {}

    std::shared_ptr<LocalAccountIdentityService> service;
};

/** Records the notifications it hears, with the thread each came on. */
class RecordingAccountListener : public AccountIdentityService::Listener
{
public:
    RecordingAccountListener() = default;
    ~RecordingAccountListener() override { stopListening(); } // the callback uses the members below

    /** Takes the listener off its services, waiting for a callback still running on the watcher. */
    using AccountIdentityService::Listener::stopListening;

    void onAccountMessage (const AccountIdentityService*, const AccountIdentityService::Message& message) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            kinds.push_back (message.kind);
            threads.push_back (std::this_thread::get_id());
        }
        changed.notify_all();
    }

    /** Waits until count notifications have come; false when the time ran out first. */
    bool waitFor (std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds (5))
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, limit, [&] { return kinds.size() >= count; });
    }

    std::vector<AccountIdentityService::Message::Kind> received()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return kinds;
    }

    std::vector<std::thread::id> receivedOn()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return threads;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AccountIdentityService::Message::Kind> kinds;
    std::vector<std::thread::id> threads;
};

/** Polls the condition until it holds; false when the time ran out first. */
inline bool waitUntil (const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds (5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** Sends the process's standard output and error into a file while it lives, then gives the text back to them with
    every minted token and the given texts masked, and fails the test if any of those appeared. */
class AccountOutputCapture
{
public:
    explicit AccountOutputCapture (std::vector<std::string> alsoSecret = {}) : extraSecrets (std::move (alsoSecret))
    {
        flushAll();
        // A sanitizer that ends the process leaves the text there (UndefinedBehaviorSanitizer writes its reports
        // to standard error whatever the report descriptor says).
        std::cout << "(standard output and error captured in " << folder.file ("output")
                  << " until the end of the test)" << std::endl;
        savedOut = ::dup (1);
        savedErr = ::dup (2);
        if (__sanitizer_set_report_fd != nullptr)
            __sanitizer_set_report_fd (reinterpret_cast<void*> (static_cast<std::intptr_t> (savedErr)));
        const int fd = ::open (folder.file ("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2 (fd, 1);
        ::dup2 (fd, 2);
        ::close (fd);
    }

    ~AccountOutputCapture()
    {
        std::string captured = text();
        ::dup2 (savedOut, 1);
        ::dup2 (savedErr, 2);
        if (__sanitizer_set_report_fd != nullptr)
            __sanitizer_set_report_fd (reinterpret_cast<void*> (static_cast<std::intptr_t> (2)));
        ::close (savedOut);
        ::close (savedErr);

        bool leaked = false;
        std::vector<std::string> secrets = mintedSecrets();
        secrets.insert (secrets.end(), extraSecrets.begin(), extraSecrets.end());
        for (const auto& secret : secrets)
        {
            for (auto at = captured.find (secret); !secret.empty() && at != std::string::npos;
                 at = captured.find (secret, at))
            {
                leaked = true;
                captured.replace (at, secret.size(), "<secret>");
            }
        }
        std::cout << captured << std::flush;
        EXPECT_FALSE (leaked) << "a token or an e-mail reached standard output or error";
    }

    AccountOutputCapture (const AccountOutputCapture&) = delete;
    AccountOutputCapture& operator= (const AccountOutputCapture&) = delete;

    /** What was written so far. */
    std::string text() const
    {
        flushAll();
        std::FILE* file = std::fopen (folder.file ("output").c_str(), "rb");
        std::string result;
        if (file == nullptr)
            return result;
        char buffer[4096];
        for (std::size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
            result.append (buffer, n);
        std::fclose (file);
        return result;
    }

    /** How often the line appears in what was written so far. */
    int countLine (const std::string& line) const
    {
        const std::string all = "\n" + text();
        int count = 0;
        for (auto at = all.find ("\n" + line + "\n"); at != std::string::npos;
             at = all.find ("\n" + line + "\n", at + 1))
            ++count;
        return count;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush (nullptr);
    }

    TemporaryFolder folder;
    std::vector<std::string> extraSecrets;
    int savedOut = -1;
    int savedErr = -1;
};

} // namespace tessivar::test
