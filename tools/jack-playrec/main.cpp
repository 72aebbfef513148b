// jack-playrec: a JACK client for the end-to-end tests. Plays a mono WAV file into one port and records two ports,
// sample-aligned, into a stereo 32-bit float WAV file:
//
//     jack-playrec --play in.wav --to PORT --record PORT1,PORT2 --out rec.wav --frames N
//
// The client registers the output "out_1" and the inputs "in_1" and "in_2", connects out_1 to PORT, PORT1 to in_1 and
// PORT2 to in_2, and from the first process cycle after the connections are in place writes the file (then silence)
// to out_1 and records in_1 and in_2 in the same cycles until N frames are recorded. A port may be one of the
// client's own, for a loopback. It prints one JSON line on standard output,
//
//     {"frames": N, "rate": 48000, "xrunCount": K, "xruns": [f1, f2, ...]}
//
// where K is the number of xruns the server reported during the recording and each f the number of frames recorded
// at one of them (the first 4096), and exits 0. Any failure (bad
// arguments, unreadable file, no server, unknown port, a rate that differs from the file's, the server shutting down,
// a recording that does not finish) prints one line on standard error and exits 1; no output file is written then.
//
// The server is the default one, or the one named by JACK_DEFAULT_SERVER; it is never started by this client.

#include "WavFile.h"
#include "vantor_audio/files/AudioFile.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* clientName = "jack-playrec";
constexpr const char* usage =
    "usage: jack-playrec --play in.wav --to PORT --record PORT1,PORT2 --out rec.wav --frames N";
// 2^26 frames: 23 minutes at 48 kHz, 512 MiB of recording.
constexpr unsigned long maxFrames = 1ul << 26;
constexpr int recordedChannels = 2;

struct Failure
{
    std::string message;
};

struct Arguments
{
    std::string play, to, out;
    std::array<std::string, recordedChannels> record;
    unsigned long frames = 0;
};

Arguments parseArguments (int argc, char** argv)
{
    Arguments arguments;
    bool seen[5] = {};
    const char* names[5] = { "--play", "--to", "--record", "--out", "--frames" };
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        int which = 0;
        while (which < 5 && option != names[which])
            ++which;
        if (which == 5)
            throw Failure{ "unknown argument '" + option + "'; " + usage };
        if (i + 1 >= argc)
            throw Failure{ option + " needs a value; " + usage };
        if (seen[which])
            throw Failure{ option + " given twice; " + usage };
        seen[which] = true;
        const std::string value = argv[i + 1];
        if (value.empty())
            throw Failure{ option + " needs a value; " + usage };

        switch (which)
        {
        case 0:
            arguments.play = value;
            break;
        case 1:
            arguments.to = value;
            break;
        case 2:
        {
            const size_t comma = value.find (',');
            arguments.record[0] = value.substr (0, comma);
            arguments.record[1] = comma == std::string::npos ? std::string() : value.substr (comma + 1);
            if (arguments.record[0].empty() || arguments.record[1].empty() ||
                arguments.record[1].find (',') != std::string::npos)
                throw Failure{ "--record needs two ports separated by a comma, not '" + value + "'" };
            break;
        }
        case 3:
            arguments.out = value;
            break;
        default:
        {
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull (value.c_str(), &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || n == 0 || n > maxFrames)
                throw Failure{ "--frames needs a whole number from 1 to " + std::to_string (maxFrames) + ", not '" +
                               value + "'" };
            arguments.frames = static_cast<unsigned long> (n);
            break;
        }
        }
    }
    for (int which = 0; which < 5; ++which)
        if (!seen[which])
            throw Failure{ std::string ("missing ") + names[which] + "; " + usage };
    return arguments;
}

std::vector<float> readMonoWav (const std::string& path, unsigned& rate)
{
    Vantor::AudioFile file;
    const int result = file.Load (path.c_str(), 0, 0, false);
    if (result != Vantor::AudioFile::success)
        throw Failure{ "cannot read '" + path + "' as a WAV file (error " + std::to_string (result) + ")" };
    if (file.GetChannels() != 1)
        throw Failure{ "'" + path + "' has " + std::to_string (file.GetChannels()) + " channels; only mono is played" };
    rate = file.GetRate();
    const float* samples = file.GetSafePt (0, false);
    return samples == nullptr ? std::vector<float>() : std::vector<float> (samples, samples + file.GetSize());
}

/** Everything the process and xrun callbacks touch. The buffers are sized before the client is activated; the
    callbacks never allocate, lock or call the system, and hand over through the atomics alone. */
struct Session
{
    jack_port_t* output = nullptr;
    std::array<jack_port_t*, recordedChannels> inputs{};

    std::vector<float> play;
    std::array<std::vector<float>, recordedChannels> recording;
    unsigned long framesWanted = 0;

    // Set by the main thread once the connections are made.
    std::atomic<bool> armed{ false };
    // Frames recorded so far; also what an xrun notes.
    std::atomic<unsigned long> recorded{ 0 };
    std::atomic<bool> started{ false };
    std::atomic<bool> finished{ false };
    std::atomic<bool> serverGone{ false };

    // The xruns during the recording: their count and the recorded frame at each of the first ones.
    static constexpr size_t xrunCapacity = 4096;
    std::array<std::atomic<unsigned long>, xrunCapacity> xrunFrames{};
    std::atomic<size_t> xrunCount{ 0 };

    // Owned by the process callback.
    enum class Phase
    {
        waiting,
        settling,
        running,
        done
    };
    Phase phase = Phase::waiting;
    size_t playPosition = 0;
};

int processCallback (jack_nframes_t frames, void* argument)
{
    auto& session = *static_cast<Session*> (argument);
    auto* out = static_cast<float*> (jack_port_get_buffer (session.output, frames));
    const auto silence = [&] (size_t from) { std::fill (out + from, out + frames, 0.0f); };

    switch (session.phase)
    {
    case Session::Phase::waiting:
        // A connection made while this cycle ran may take effect only from the next cycle on; the first cycle that
        // sees the connections made is left out, so that nothing played is lost.
        if (session.armed.load (std::memory_order_acquire))
            session.phase = Session::Phase::settling;
        silence (0);
        return 0;
    case Session::Phase::settling:
        session.phase = Session::Phase::running;
        session.started.store (true, std::memory_order_release);
        break;
    case Session::Phase::running:
        break;
    case Session::Phase::done:
        silence (0);
        return 0;
    }

    // The inputs are copied before the output is written: with a loopback an input may share the output's buffer.
    const unsigned long recorded = session.recorded.load (std::memory_order_relaxed);
    const unsigned long count = std::min<unsigned long> (frames, session.framesWanted - recorded);
    for (int c = 0; c < recordedChannels; ++c)
    {
        const auto* in =
            static_cast<const float*> (jack_port_get_buffer (session.inputs[static_cast<size_t> (c)], frames));
        std::copy (in, in + count, session.recording[static_cast<size_t> (c)].data() + recorded);
    }

    const size_t playable = std::min<size_t> (frames, session.play.size() - session.playPosition);
    std::copy (session.play.data() + session.playPosition, session.play.data() + session.playPosition + playable, out);
    silence (playable);
    session.playPosition += playable;

    session.recorded.store (recorded + count, std::memory_order_release);
    if (recorded + count == session.framesWanted)
    {
        session.phase = Session::Phase::done;
        session.finished.store (true, std::memory_order_release);
    }
    return 0;
}

int xrunCallback (void* argument)
{
    auto& session = *static_cast<Session*> (argument);
    if (!session.started.load (std::memory_order_acquire) || session.finished.load (std::memory_order_acquire))
        return 0;
    const size_t index = session.xrunCount.fetch_add (1, std::memory_order_acq_rel);
    if (index < Session::xrunCapacity)
        session.xrunFrames[index].store (session.recorded.load (std::memory_order_acquire), std::memory_order_release);
    return 0;
}

void shutdownCallback (void* argument)
{
    static_cast<Session*> (argument)->serverGone.store (true, std::memory_order_release);
}

// libjack reports its own failures on standard error in several lines; each of ours is reported in one instead.
void quietJackMessage (const char*) {}

/** Closes the client on every way out. */
struct Client
{
    jack_client_t* handle = nullptr;
    bool active = false;

    ~Client() { close(); }

    /** After this no callback runs any more. */
    void close()
    {
        if (handle == nullptr)
            return;
        if (active)
            jack_deactivate (handle);
        jack_client_close (handle);
        handle = nullptr;
        active = false;
    }
};

jack_port_t* findPort (jack_client_t* client, const std::string& name, unsigned long direction, const char* role)
{
    jack_port_t* port = jack_port_by_name (client, name.c_str());
    if (port == nullptr)
        throw Failure{ "no JACK port '" + name + "'" };
    if ((jack_port_flags (port) & direction) == 0)
        throw Failure{ "JACK port '" + name + "' is not " + role };
    return port;
}

void connect (jack_client_t* client, const std::string& source, const std::string& destination)
{
    const int result = jack_connect (client, source.c_str(), destination.c_str());
    if (result != 0 && result != EEXIST)
        throw Failure{ "cannot connect JACK port '" + source + "' to '" + destination + "'" };
}

std::string jsonLine (unsigned long frames, unsigned rate, const Session& session)
{
    const size_t xruns = session.xrunCount.load (std::memory_order_acquire);
    std::string line = "{\"frames\": " + std::to_string (frames) + ", \"rate\": " + std::to_string (rate) +
                       ", \"xrunCount\": " + std::to_string (xruns) + ", \"xruns\": [";
    for (size_t i = 0; i < std::min (xruns, Session::xrunCapacity); ++i)
        line += (i == 0 ? "" : ", ") + std::to_string (session.xrunFrames[i].load (std::memory_order_acquire));
    return line + "]}";
}

int run (int argc, char** argv)
{
    if (argc == 2 && (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0))
    {
        std::printf ("%s\n", usage);
        return 0;
    }
    const Arguments arguments = parseArguments (argc, argv);

    Session session;
    unsigned fileRate = 0;
    session.play = readMonoWav (arguments.play, fileRate);
    session.framesWanted = arguments.frames;
    for (auto& channel : session.recording)
        channel.assign (arguments.frames, 0.0f);

    jack_set_error_function (quietJackMessage);
    jack_set_info_function (quietJackMessage);
    Client client;
    jack_status_t status{};
    client.handle = jack_client_open (clientName, JackNoStartServer, &status);
    if (client.handle == nullptr)
    {
        const char* server = std::getenv ("JACK_DEFAULT_SERVER");
        throw Failure{ "cannot connect to the JACK server '" + std::string (server != nullptr ? server : "default") +
                       "'" };
    }

    const unsigned rate = jack_get_sample_rate (client.handle);
    if (rate != fileRate)
        throw Failure{ "'" + arguments.play + "' is at " + std::to_string (fileRate) + " Hz, the JACK server at " +
                       std::to_string (rate) + " Hz" };

    session.output = jack_port_register (client.handle, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (int c = 0; c < recordedChannels; ++c)
        session.inputs[static_cast<size_t> (c)] = jack_port_register (
            client.handle, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (session.output == nullptr || session.inputs[0] == nullptr || session.inputs[1] == nullptr)
        throw Failure{ "cannot register the JACK ports" };

    if (jack_set_process_callback (client.handle, processCallback, &session) != 0 ||
        jack_set_xrun_callback (client.handle, xrunCallback, &session) != 0)
        throw Failure{ "cannot set the JACK callbacks" };
    jack_on_shutdown (client.handle, shutdownCallback, &session);
    if (jack_activate (client.handle) != 0)
        throw Failure{ "cannot activate the JACK client" };
    client.active = true;

    // The port names are checked after activation, so that the client's own ports can be named for a loopback.
    findPort (client.handle, arguments.to, JackPortIsInput, "an input");
    for (const auto& name : arguments.record)
        findPort (client.handle, name, JackPortIsOutput, "an output");
    connect (client.handle, jack_port_name (session.output), arguments.to);
    for (int c = 0; c < recordedChannels; ++c)
        connect (client.handle, arguments.record[static_cast<size_t> (c)],
                 jack_port_name (session.inputs[static_cast<size_t> (c)]));
    session.armed.store (true, std::memory_order_release);

    // A server that stops calling the client must not hang the caller: the recording's own length plus ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10) +
                          std::chrono::milliseconds (1000ull * arguments.frames / (rate > 0 ? rate : 1));
    while (!session.finished.load (std::memory_order_acquire))
    {
        if (session.serverGone.load (std::memory_order_acquire))
            throw Failure{ "the JACK server shut down during the recording" };
        if (std::chrono::steady_clock::now() > deadline)
            throw Failure{ "the recording did not finish: " +
                           std::to_string (session.recorded.load (std::memory_order_acquire)) + " of " +
                           std::to_string (arguments.frames) + " frames" };
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // The xrun notes are read once no callback can add to them.
    client.close();

    probe::Audio audio;
    audio.sampleRate = static_cast<int> (rate);
    for (const auto& channel : session.recording)
        audio.samples.emplace_back (channel.begin(), channel.end());
    std::string error;
    if (!probe::writeWav (arguments.out, audio, error))
        throw Failure{ error };

    std::printf ("%s\n", jsonLine (arguments.frames, rate, session).c_str());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        return run (argc, argv);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "jack-playrec: %s\n", failure.message.c_str());
    }
    catch (const std::exception& exception)
    {
        std::fprintf (stderr, "jack-playrec: %s\n", exception.what());
    }
    return 1;
}
