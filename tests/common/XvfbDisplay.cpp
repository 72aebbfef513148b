// Gives every GUI test process an X display of its own: a private Xvfb started for the run and stopped at its end, or
// the server named by TESSIVAR_TEST_DISPLAY (a developer watching on a nested server). An inherited DISPLAY (the
// user's desktop, where real input would move the user's pointer and a window manager would decorate windows) is
// never used. --gtest_list_tests runs no environment, so listing the tests needs no display.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace XvfbDisplayFile
{

/** Xlib's error handler signature, without Xlib's headers (the library is loaded at run time, as JUCE loads it). */
struct XErrorEventView
{
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using ErrorHandler = int (*) (void*, XErrorEventView*);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
using GetErrorText = int (*) (void*, int, char*, int);

GetErrorText getErrorText = nullptr;

constexpr unsigned char badAtom = 5;

/** Xlib's default handler ends the whole process on the first X error; outside a standalone application JUCE
    installs none of its own. This one fails the running test with the error's text instead, except for the one error
    every window causes here: JUCE asks for the window manager's atoms without creating them, and with no window
    manager on the server it gets None (0) back and sends that. */
int failOnXError (void* display, XErrorEventView* event)
{
    if (event->error_code == badAtom && event->resourceid == 0)
        return 0;
    char text[256] = "unknown X error";
    if (getErrorText != nullptr)
        getErrorText (display, event->error_code, text, sizeof (text));
    ADD_FAILURE() << "X error: " << text << " (request " << int (event->request_code) << "." << int (event->minor_code)
                  << ", resource 0x" << std::hex << event->resourceid << ")";
    return 0;
}

class XvfbEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        installErrorHandler();

        const char* chosen = std::getenv ("TESSIVAR_TEST_DISPLAY");
        if (chosen != nullptr && *chosen != '\0')
        {
            ::setenv ("DISPLAY", chosen, 1);
            return;
        }

        // A display number of its own, never the default :0: a test that runs without DISPLAY (the processor's,
        // the probe's) makes JUCE try :0, and must not meet a server that goes away when this binary ends. Parallel
        // shards start at different numbers; a number already taken makes Xvfb exit, and the next one is tried.
        std::string number;
        for (int attempt = 0; attempt < 64 && number.empty(); ++attempt)
        {
            const std::string wanted = ":" + std::to_string (100 + (::getpid() + 13 * attempt) % 800);
            int fds[2];
            ASSERT_EQ (::pipe (fds), 0);
            const pid_t parent = ::getpid();
            server = ::fork();
            ASSERT_GE (server, 0);
            if (server == 0)
            {
                // The server goes with the test process however that ends, and holds none of its output: a crashed
                // test must not leave a server behind that keeps ctest waiting on the test's output pipe.
                ::prctl (PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent)
                    ::_exit (127);
                const int devNull = ::open ("/dev/null", O_RDWR);
                if (devNull >= 0)
                {
                    ::dup2 (devNull, STDIN_FILENO);
                    ::dup2 (devNull, STDOUT_FILENO);
                    ::dup2 (devNull, STDERR_FILENO);
                }
                ::close (fds[0]);
                const std::string fd = std::to_string (fds[1]);
                ::execlp ("Xvfb", "Xvfb", wanted.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                          "-nolisten", "tcp", static_cast<char*> (nullptr));
                ::_exit (127);
            }
            ::close (fds[1]);
            char c = 0;
            while (::read (fds[0], &c, 1) == 1 && c != '\n')
                number += c;
            ::close (fds[0]);
            if (number.empty())
            {
                ::waitpid (server, nullptr, 0);
                server = -1;
            }
        }
        ASSERT_FALSE (number.empty()) << "Xvfb did not start";
        ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override
    {
        if (server <= 0)
            return;
        ::kill (server, SIGTERM);
        ::waitpid (server, nullptr, 0);
        server = -1;
    }

private:
    static void installErrorHandler()
    {
        void* const x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
        if (x11 == nullptr)
            return;
        getErrorText = reinterpret_cast<GetErrorText> (::dlsym (x11, "XGetErrorText"));
        if (auto set = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
            set (&failOnXError);
    }

    pid_t server = -1;
};

/** JUCE opens the X and JACK libraries at run time and closes them at shut-down; their allocations, still referenced
    from the libraries' own data, would then show as leaks under the leak checker. Kept loaded, they do not. */
[[maybe_unused]] const bool librariesKept = []
{
    for (const char* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1",
                              "libXrandr.so.2", "libjack.so.0" })
        ::dlopen (name, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();

[[maybe_unused]] ::testing::Environment* const xvfb = ::testing::AddGlobalTestEnvironment (new XvfbEnvironment);

} // namespace XvfbDisplayFile
