#include "ProcessorTestSupport.h"

#include "placeholders/ReportHandler.h"
#include "placeholders/SwapfieldManager.h"
#include "placeholders/SwapfieldPluginImpl.h"

namespace PlaceholdersTestFile
{

TEST (Placeholders, OneReportHandlerCountsRecordsAndKeepsTheLast)
{
    SwapfieldManager first (nullptr);
    SwapfieldManager second (nullptr);
    const std::shared_ptr<IPluginProcReportHandler> handler = first.getPluginProcReportHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (second.getPluginProcReportHandler(), handler);

    auto& reports = dynamic_cast<ReportHandler&> (*handler);
    const int id = handler->getAnotherPluginInstanceId();
    EXPECT_EQ (handler->getAnotherPluginInstanceId(), id + 1);
    EXPECT_EQ (handler->getAnotherPluginInstanceId(), id + 2);

    const std::int64_t before = reports.getNumReports();
    handler->handlePluginProcReport ({ 44100, 512, id, 1 });
    handler->handlePluginProcReport ({ 96000, 17, id + 1, std::int64_t (1) << 40 });
    EXPECT_EQ (reports.getNumReports(), before + 2);
    const PluginProcReport last = reports.getLastReport();
    EXPECT_EQ (last.sampleRate, 96000);
    EXPECT_EQ (last.sampleCount, 17);
    EXPECT_EQ (last.instanceId, id + 1);
    EXPECT_EQ (last.timeStamp, std::int64_t (1) << 40);
}

TEST (Placeholders, TheManagerOwnsItsInterface)
{
    struct Interface : SwapfieldPluginInterface
    {
        explicit Interface (bool& destroyedFlag) : destroyed (destroyedFlag) {}
        ~Interface() override { destroyed = true; }
        bool& destroyed;
    };

    bool destroyed = false;
    {
        SwapfieldManager manager (std::make_unique<Interface> (destroyed));
        EXPECT_NE (manager.getPluginInterface(), nullptr);
        EXPECT_FALSE (destroyed);
    }
    EXPECT_TRUE (destroyed);
}

} // namespace PlaceholdersTestFile
