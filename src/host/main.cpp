// zentor for Linux: the run on the Linux host adapter, in the directory it was started in.
#include "app/run_sequence.h"
#include "host/linux_platform.h"
#include "run/runtime.h"

namespace {

constexpr uint16_t kStringSpace = 65520;
constexpr uint16_t kRecords = 255;  // a record for every channel number

uint8_t stringStore[kStringSpace];
zentor::ChannelRecord records[kRecords];
zentor::Runtime runtime;
zentor::LinuxPlatform host;

}  // namespace

int main() {
    zentor::initRuntime(runtime, host, stringStore, kStringSpace, records, kRecords);
    return zentor::programEntry(runtime);
}
