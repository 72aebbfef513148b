#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

/** The usage record of one audio block, built by the processor on the audio thread and merged by the report
    handler's insert thread.

    The two texts are views of texts that live until the process ends (the account service's e-mail for the audio
    thread, the pack name literal), so the record is trivially copyable: copying it on the audio thread never
    allocates, and dropping it on another thread never frees. */
struct PluginProcReport
{
    std::string_view userEmail;         // the signed-in account's e-mail; empty when no account is signed in
    std::string_view packName;          // the product's pack name, "Brannoch"
    std::uint32_t sampleRate = 0;       // Hz, truncated toward zero
    std::uint32_t numSamples = 0;       // samples of the block
    std::uint32_t pluginInstanceId = 0; // the processor's plug-in instance id
    std::int64_t timestampMs = 0;       // ms since the Unix epoch when the block started
};

static_assert (std::is_trivially_copyable_v<PluginProcReport>);
static_assert (std::is_trivially_destructible_v<PluginProcReport>);
