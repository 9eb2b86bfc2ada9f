// ZENTOR.COM: the run on the DOS adapter, with its string space and records in the program's
// one segment, within the memory block DOS gave it.
#include "app/buffered_rewrite.h"
#include "app/run_sequence.h"
#include "dos/dos_platform.h"
#include "run/runtime.h"

namespace {

constexpr uint16_t kRecords = 2;  // the program never has more than two channels open

alignas(zentor::ChannelRecord) uint8_t records[zentor::channelStorageBytes(kRecords, zentor::kChannelBufferSize)];
zentor::Runtime runtime;

}  // namespace

// The string space lies after the BSS; the start-up code gives its size, what the memory block
// leaves of it.
extern "C" uint8_t zentorStringSpace[];

extern "C" void zentorDosMain(uint16_t stringBytes) {
    zentor::DosPlatform dos;
    zentor::initRuntime(runtime, dos,
                        {zentorStringSpace, stringBytes, records, kRecords, zentor::kChannelBufferSize, zentor::kFillMost});
    zentor::programEntry(runtime);
}
