// Setting up the state of a run.
#include "run/runtime.h"

namespace zentor {

void initRuntime(Runtime& rt, Platform& os, uint8_t* stringStore, uint16_t stringCapacity, ChannelRecord* records,
                 uint16_t recordCount) {
    rt.os = &os;
    rt.version = DosVersion{};
    initStringSpace(rt.strings, stringStore, stringCapacity);
    initChannelTable(rt.channels, records, recordCount);
    rt.end = RunEnd{};
    rt.location = FailureLocation{};
    rt.fillSize = kFillMost;
}

}  // namespace zentor
