// Setting up the state of a run.
#include "run/runtime.h"

namespace zentor {

void initRuntime(Runtime& rt, Platform& os, const RunStorage& storage) {
    rt = Runtime{};
    rt.os = &os;
    initStringSpace(rt.strings, storage.store, storage.storeSize);
    giveRecords(rt.channels, storage.records, storage.recordCount, storage.bufferSize);
    rt.fillSize = storage.fillSize;
}

}  // namespace zentor
