// ZENTOR.COM: the run on the DOS adapter, with its string space and records in the program's
// one segment.
#include "app/run_sequence.h"
#include "dos/dos_platform.h"
#include "fail/runtime.h"

namespace {

// What is left of the 64 KiB segment after code, data, the records and the stack.
constexpr uint16_t kStringSpace = ZENTOR_DOS_STRING_SPACE;
constexpr uint16_t kRecords = 2;  // the program never has more than two channels open

uint8_t stringStore[kStringSpace];
zentor::ChannelRecord records[kRecords];
zentor::Runtime runtime;

}  // namespace

extern "C" void zentorDosMain() {
    zentor::DosPlatform dos;
    zentor::initRuntime(runtime, dos, stringStore, kStringSpace, records, kRecords);
    zentor::programEntry(runtime);
}
