// Fuzz target: the line reader on arbitrary file bytes, held against the plain reading of the
// text-file rules, with refills of a size that the input's length chooses.
#include <cstdint>
#include <string>
#include <vector>

#include "app/buffered_rewrite.h"
#include "fuzz/check.h"
#include "io/channels.h"
#include "reference/reference.h"
#include "support/sim_run.h"

using namespace zentor;

namespace {

constexpr uint16_t kFillSizes[] = {512, kFillMost, 1, 13, 255, 256, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> expected = reference::textLines(bytes);
    // A line of 32,767 bytes or more is refused, and nothing after it is read.
    size_t longLine = reference::linesBeforeTooLong(expected);

    sim::SimRun run(kLargestStringSpace, 4);
    run.rt.fillSize = kFillSizes[size % (sizeof kFillSizes / sizeof kFillSizes[0])];
    run.dos.putFile("C:\\F.TXT", bytes);
    std::vector<std::string> lines;
    uint16_t error = run.errorOf([&] {
        openChannel(run.rt, "F.TXT", 1, ChannelMode::Input);
        while (!channelAtEnd(run.rt, 1)) {
            Text line = readLine(run.rt, 1);
            const std::string got = run.bytesOf(line);
            FUZZ_CHECK(got.find('\0') == std::string::npos && got.find('\x1a') == std::string::npos);
            lines.push_back(got);
            releaseText(run.rt.strings, line);
        }
    });
    if (longLine == expected.size()) {
        FUZZ_CHECK(error == 0);
        FUZZ_CHECK(lines == expected);
        FUZZ_CHECK(run.liveTexts() == 0);
    } else {
        FUZZ_CHECK(error == kIllegalFunctionCall);
        FUZZ_CHECK(lines == std::vector<std::string>(expected.begin(), expected.begin() + longLine));
    }
    for (const sim::SimCall& call : run.dos.calls)
        if (call.op == sim::SimOp::Read) FUZZ_CHECK(call.count == run.rt.fillSize);
    return 0;
}
