#pragma once

#include "api/SwapfieldClient.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountIdentityService;
class LocalAccountIdentityService;
class TessivarAudioProcessor;

/** What the online-services code asks of the plug-in side: the service configuration, the account identity service
    and services on programs (presets). Owned through std::unique_ptr<SwapfieldPluginInterface>. */
class SwapfieldPluginInterface
{
public:
    /** The service code's handle of one program; this system never looks inside it. */
    class ProgramInterface
    {
    public:
        virtual ~ProgramInterface() = default;
    };

    virtual ~SwapfieldPluginInterface() = default;

    virtual SwapfieldClient::Config getSwapfieldClientConfig() const = 0;
    /** The process's account identity service: not owned, never null. */
    virtual AccountIdentityService* getAccountIdentityService() = 0;
    virtual std::optional<std::uint8_t> getEntityType (const ProgramInterface& program) const = 0;
    virtual std::string getPresetName (const ProgramInterface& program) const = 0;
    /** A newly allocated object the caller owns. */
    virtual juce::DynamicObject* getPresetMetadata (const ProgramInterface& program) const = 0;
    virtual std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface& program) const = 0;
    virtual juce::Result canUploadProgram (const ProgramInterface&) const { return juce::Result::ok(); }
    virtual std::optional<std::string> getConfirmationMessage (const ProgramInterface&) const { return std::nullopt; }
    virtual std::shared_ptr<ProgramInterface> transformProgramForSF (std::shared_ptr<ProgramInterface> program) const
    {
        return program;
    }
    virtual std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock& data,
                                                                          std::string name) = 0;
    virtual juce::Result saveProgramIntoFolder (const ProgramInterface& program, std::string folder, std::string name,
                                                std::string extension) = 0;
    virtual juce::Result canSaveProgramIntoFolder (std::string folder, std::string name, std::string extension) = 0;
    virtual std::vector<std::string> getExistingFolderChoices (std::string folder) const = 0;
    virtual std::string getMetadataText (const juce::var& metadata, std::string key) const = 0;
    virtual std::vector<std::string> getEntityFilterOptions() const { return {}; }
    virtual bool isViewInListMode() const = 0;
    virtual void setViewInListMode (bool listMode) = 0;
};

/** The service configuration of this product: product identifiers and versions, the service's base address (the
    built-in one, or the address in "swapfield_service_url.txt" in Zarn/Velmora/Brannoch under the user's documents
    when that file holds an https address, or an http one on this machine; any other text in that file gives the
    alternative built-in address), and the session file, usage database and image cache in the user's service folder.
    Reads the override file afresh on every call and creates nothing. */
SwapfieldClient::Config makeSwapfieldClientConfig();

/** The processor's side of the online services: this product's configuration and the process's account identity
    service; every program operation is unsupported and answers with empty values. Made by the processor on itself
    and owned by its service manager. It keeps a share of the account service, so the service (and its watcher
    thread) lives exactly while some processor needs it. */
class SwapfieldPluginImpl : public SwapfieldPluginInterface
{
public:
    explicit SwapfieldPluginImpl (TessivarAudioProcessor& processor);
    ~SwapfieldPluginImpl() override;

    SwapfieldPluginImpl (const SwapfieldPluginImpl&) = delete;
    SwapfieldPluginImpl& operator= (const SwapfieldPluginImpl&) = delete;

    SwapfieldClient::Config getSwapfieldClientConfig() const override;
    AccountIdentityService* getAccountIdentityService() override;
    std::optional<std::uint8_t> getEntityType (const ProgramInterface& program) const override;
    std::string getPresetName (const ProgramInterface& program) const override;
    juce::DynamicObject* getPresetMetadata (const ProgramInterface& program) const override;
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface& program) const override;
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock& data,
                                                                  std::string name) override;
    juce::Result saveProgramIntoFolder (const ProgramInterface& program, std::string folder, std::string name,
                                        std::string extension) override;
    juce::Result canSaveProgramIntoFolder (std::string folder, std::string name, std::string extension) override;
    std::vector<std::string> getExistingFolderChoices (std::string folder) const override;
    std::string getMetadataText (const juce::var& metadata, std::string key) const override;
    bool isViewInListMode() const override;
    void setViewInListMode (bool listMode) override;

    /** The processor that made it; no operation reads it. */
    TessivarAudioProcessor& mProcessor;

private:
    std::shared_ptr<LocalAccountIdentityService> mAccountService;
};
