/*
 * Sends records along one chain: named logger, formatting channel, splitter, then the output
 * channels in turn. GetLogger builds this chain on its first call; AddLogChannel and
 * RemoveLogChannel change only what hangs behind the splitter, so added outputs receive text
 * already formatted.
 */
#include "v_settings/v_Log.h"

#include <Poco/FormattingChannel.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/PatternFormatter.h>
#include <Poco/SimpleFileChannel.h>
#include <Poco/SplitterChannel.h>

#include <cstdio>
#include <mutex>

namespace v {

namespace {

// A null splitter means the chain is not built yet; lock guards that check and the building.
struct LogChain {
    std::mutex lock;
    Poco::AutoPtr<Poco::SplitterChannel> splitter;
};

// A function-local static is built on first use, so loggers can be requested even during static
// initialisation elsewhere.
LogChain& Chain() {
    static LogChain chain;
    return chain;
}

} // namespace

Poco::Logger& GetLogger(const std::string& name) {
    LogChain& chain = Chain();
    {
        std::lock_guard<std::mutex> guard(chain.lock);
        if (!chain.splitter) {
            Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter(kLogPattern));
            chain.splitter = new Poco::SplitterChannel;
            Poco::AutoPtr<Poco::FormattingChannel> formatting(
                new Poco::FormattingChannel(formatter, chain.splitter));
            // The root logger and any logger that existed before the chain
            // (all names start with "") write through the formatter.
            Poco::Logger::root().setChannel(formatting);
            Poco::Logger::setChannel("", formatting);
            chain.splitter->addChannel(new DebugChannel);
        }
    }
    return Poco::Logger::get(name);
}

void AddLogChannel(Poco::AutoPtr<Poco::Channel> channel) {
    // Called for its side effect: it makes sure the splitter exists before it is used below.
    GetLogger("v");
    if (channel) {
        Chain().splitter->addChannel(channel);
    }
}

void RemoveLogChannel(Poco::AutoPtr<Poco::Channel> channel) {
    if (channel) {
        Chain().splitter->removeChannel(channel);
        channel->close();
    }
}

Poco::AutoPtr<Poco::Channel> CreateLogFileChannel(const std::string& logFolder) {
    Poco::Path path(logFolder);
    // Makes the last name a folder: "out/logs" gives "out/logs/app.log"; without this step the
    // file name would replace "logs".
    path.makeDirectory();
    path.setFileName(kLogFileName);
    Poco::AutoPtr<Poco::SimpleFileChannel> channel(new Poco::SimpleFileChannel(path.toString()));
    channel->setProperty(Poco::SimpleFileChannel::PROP_ROTATION, kLogFileRotation);
    channel->open();
    return channel;
}

void DebugChannel::log(const Poco::Message& msg) {
    // One write per record so that lines of different threads do not mix.
    std::string line = msg.getText();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace v
