#pragma once

// The loopback stand-in for the preset-sharing service (service_stub.py) as a test fixture: starts the stub as a
// child process on 127.0.0.1, points the service address override of the current HOME at it, changes its answers
// at run time and reads its request log.

#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tessivar::test
{

/** The service address override file under the current HOME (the user's documents folder as JUCE finds it). */
inline juce::File serviceOverrideFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Zarn/Velmora/Brannoch/swapfield_service_url.txt");
}

/** Writes the text, byte for byte, as the override file of the current HOME. */
inline void writeServiceOverride (const std::string& text)
{
    const juce::File file = serviceOverrideFile();
    if (!file.getParentDirectory().createDirectory())
        throw std::runtime_error ("cannot create " + file.getParentDirectory().getFullPathName().toStdString());
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error ("cannot write the override file");
}

/** A port on 127.0.0.1 where nothing listens (bound, then released). */
inline int closedLoopbackPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    ::close (fd);
    return ntohs (address.sin_port);
}

/** A throwaway self-signed certificate for "localhost", made once per run of the test executable. */
struct ThrowawayCertificate
{
    std::string certificate;
    std::string key;
};

inline const ThrowawayCertificate& throwawayCertificate()
{
    static TemporaryFolder folder;
    static const ThrowawayCertificate made = []
    {
        ThrowawayCertificate files{ folder.file ("cert.pem"), folder.file ("key.pem") };
        const auto result = runCommand ("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
                                        " -keyout '" +
                                        files.key + "' -out '" + files.certificate + "' 2>/dev/null");
        if (result.exitCode != 0)
            throw std::runtime_error ("openssl could not make a certificate");
        return files;
    }();
    return made;
}

/** One running stub. Its answers are changed through addSteps and reset (plain HTTP only); steps are JSON objects
    as service_stub.py describes them. The process is killed, by its pid, with the object. */
class ServiceStub
{
public:
    struct Options
    {
        std::optional<std::string> scenarioJson; // path -> steps, in force from the start
        bool tls = false;                        // serve HTTPS with the throwaway certificate
        int tokenLifetimeSeconds = 3600;
    };

    ServiceStub() : ServiceStub (Options{}) {}

    explicit ServiceStub (const Options& options) : tls (options.tls)
    {
        const std::string portFile = folder.file ("port");
        std::vector<std::string> arguments{
            pythonExecutable(), "-B",          TESSIVAR_TEST_DATA_DIR "/service_stub.py",
            "--port-file",      portFile,      "--log",
            logFile(),          "--token-exp", std::to_string (options.tokenLifetimeSeconds)
        };
        if (options.scenarioJson)
        {
            std::ofstream (folder.file ("scenario.json")) << *options.scenarioJson;
            arguments.insert (arguments.end(), { "--scenario", folder.file ("scenario.json") });
        }
        if (options.tls)
        {
            const auto& files = throwawayCertificate();
            arguments.insert (arguments.end(), { "--tls", files.certificate, files.key });
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, folder.file ("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);
        const int spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
            throw std::runtime_error ("cannot start the service stub");

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        for (;;)
        {
            std::ifstream in (portFile);
            if (in >> listeningPort)
                break;
            int status = 0;
            if (::waitpid (child, &status, WNOHANG) == child)
            {
                child = -1;
                throw std::runtime_error ("the service stub ended: " + output());
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error ("the service stub did not listen within 10 s");
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    ~ServiceStub()
    {
        if (child > 0)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, nullptr, 0);
        }
    }

    ServiceStub (const ServiceStub&) = delete;
    ServiceStub& operator= (const ServiceStub&) = delete;

    int port() const { return listeningPort; }
    std::string baseUrl() const
    {
        return std::string (tls ? "https" : "http") + "://127.0.0.1:" + std::to_string (port());
    }

    /** Points the override file of the current HOME at this stub. */
    void writeOverride() const { writeServiceOverride (baseUrl()); }

    /** Queues answers for a path: stepsJson is a JSON array of steps. */
    void addSteps (const std::string& path, const std::string& stepsJson) const
    {
        control (R"({"path":)" + juce::JSON::toString (juce::String (path)).toStdString() + R"(,"steps":)" + stepsJson +
                 "}");
    }

    /** Empties every queue and the log. */
    void reset() const { control (R"({"reset":true})"); }

    /** Every line of the log, parsed. */
    std::vector<juce::var> logLines() const
    {
        std::vector<juce::var> lines;
        std::ifstream in (logFile());
        std::string line;
        while (std::getline (in, line))
        {
            if (!line.empty())
                lines.push_back (
                    juce::JSON::parse (juce::String::fromUTF8 (line.data(), static_cast<int> (line.size()))));
        }
        return lines;
    }

    /** The logged requests (the lines that are no event). */
    std::vector<juce::var> requests() const
    {
        std::vector<juce::var> found;
        for (auto& line : logLines())
        {
            if (!line.hasProperty ("event"))
                found.push_back (line);
        }
        return found;
    }

    /** The number of failed TLS handshakes logged. */
    int handshakeFailures() const
    {
        int count = 0;
        for (auto& line : logLines())
            count += line.getProperty ("event", {}).toString() == "tls-handshake-failed" ? 1 : 0;
        return count;
    }

    /** Polls the log until it holds at least count lines; false when the time ran out first. */
    bool waitForLogLines (size_t count, std::chrono::milliseconds limit = std::chrono::seconds (10)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (logLines().size() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    /** What the stub printed. */
    std::string output() const
    {
        std::ifstream in (folder.file ("output"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string logFile() const { return folder.file ("log"); }

    /** POST /__control over a plain socket, independent of the code under test. */
    void control (const std::string& body) const
    {
        if (tls)
            throw std::logic_error ("the TLS stub takes no control requests");
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (listeningPort));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        timeval timeout{ 10, 0 };
        ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            throw std::runtime_error ("cannot reach the service stub");
        }
        const std::string request = "POST /__control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " +
                                    std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        for (size_t sent = 0; sent < request.size();)
        {
            const auto n = ::send (fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t> (n);
        }
        std::string answer;
        char buffer[4096];
        for (ssize_t n; (n = ::recv (fd, buffer, sizeof (buffer), 0)) > 0;)
            answer.append (buffer, static_cast<size_t> (n));
        ::close (fd);
        if (answer.rfind ("HTTP/1.1 200", 0) != 0)
            throw std::runtime_error ("the service stub refused a control request: " + answer.substr (0, 100));
    }

    TemporaryFolder folder;
    bool tls;
    pid_t child = -1;
    int listeningPort = 0;
};

} // namespace tessivar::test
