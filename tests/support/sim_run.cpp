// A core run on a fresh simulated DOS.
#include "support/sim_run.h"

#include "strings/string_space.h"

#include "app/buffered_rewrite.h"
#include "app/run_sequence.h"

namespace zentor::sim {

SimRun::SimRun(uint16_t stringCapacity, uint16_t recordCount)
    : stringStore(stringCapacity), records(new uint8_t[channelStorageBytes(recordCount, kChannelBufferSize)]) {
    // Read as DOS reads a file; a case may ask for other sizes, up to kFillMost.
    initRuntime(rt, dos, {stringStore.data(), stringCapacity, records.get(), recordCount, kChannelBufferSize, kBufferSize});
    setVersion(5, 0);
    // Until start-up looks, a failure is reported as if to a file, with no key prompt.
    rt.end.inputRedirected = rt.end.outputRedirected = true;
}

void SimRun::setVersion(uint8_t major, uint8_t minor) {
    dos.dosVersion = {major, minor};
    rt.version = {major, minor};
}

int SimRun::runProgram() {
    std::optional<int> status = exitOf([&] { programEntry(rt); });
    return status ? *status : -1;
}

Text SimRun::text(const std::string& bytes) {
    return makeText(rt, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
}

std::string SimRun::bytesOf(Text text) const {
    return std::string(reinterpret_cast<const char*>(textBytes(rt.strings, text)), textLength(rt.strings, text));
}

size_t SimRun::liveTexts() const { return rt.strings.live; }

}  // namespace zentor::sim
