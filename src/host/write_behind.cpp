// The write-behind: the room reserved ahead for a file's collected writes, and the block handed to
// Linux.
#include "host/write_behind.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

namespace zentor {
namespace {

constexpr off_t kFirstReservation = 64 * 1024;
constexpr off_t kReserveStep = 1024 * 1024;

off_t fileSizeLimit() {
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? static_cast<off_t>(limit.rlim_cur)
                                                                                    : static_cast<off_t>(INT64_MAX);
}

// True when room for what is collected and `count` bytes more is reserved on the disk, within the
// file size limit, which a reservation does not check: reserved here where it was not yet.
// Otherwise, and for good, the file is to be written directly, so that the write that meets the
// disk's end is the same.
bool reserveRoomFor(WriteBehind& behind, int fd, uint16_t count, off_t& sizeLimit) {
    if (behind.direct) return false;
    if (sizeLimit < 0) sizeLimit = fileSizeLimit();
    off_t needed = behind.end + behind.collected + count;
    if (behind.reserved < behind.end) behind.reserved = behind.end;
    if (!behind.block) behind.block = static_cast<uint8_t*>(malloc(kBlockSize));
    if (behind.block && needed <= sizeLimit) {
        if (needed <= behind.reserved) return true;
        // Steps that double from the first block up to 1 MiB: a small file reserves little, and
        // room reserved past the end, which is paid for (tmpfs allocates its pages) and given
        // back at the close, stays small; larger steps measured slower, none faster.
        off_t step = std::min(kReserveStep, std::max<off_t>(kFirstReservation, behind.reserved));
        off_t upTo = std::min(sizeLimit, std::max(needed, behind.reserved + step));
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, behind.reserved, upTo - behind.reserved) == 0) {
            behind.reserved = upTo;
            return true;
        }
    }
    behind.direct = true;
    return false;
}

// Reserved room past the file's end, and any that a refused reservation took in part, given
// back, so the file takes the blocks its bytes take. Only room is lost when this fails.
void giveBackRoom(WriteBehind& behind, int fd) {
    if (ftruncate(fd, behind.end) == 0) behind.reserved = behind.end;
}

}  // namespace

HostFailure collectOrGiveUp(WriteBehind& behind, int fd, const void* bytes, uint16_t count, off_t& sizeLimit, bool& collected) {
    collected = false;
    bool wasDirect = behind.direct;
    if (reserveRoomFor(behind, fd, count, sizeLimit)) {
        if (behind.collected + count > kBlockSize)
            if (HostFailure failed = writeOutBlock(behind, fd)) return failed;
        collect(behind, bytes, count);
        collected = true;
        return {};
    }
    if (HostFailure failed = writeOutBlock(behind, fd)) return failed;
    if (!wasDirect) giveBackRoom(behind, fd);
    return {};
}

HostFailure writeOutBlock(WriteBehind& behind, int fd) {
    uint32_t done = 0;
    while (done < behind.collected) {
        ssize_t n = retried([&] { return write(fd, behind.block + done, behind.collected - done); });
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            // What did reach the file stays counted, so that no giving back of room cuts it off.
            behind.end += done;
            behind.collected = 0;
            return {error, HostCall::Commit};
        }
        done += static_cast<uint32_t>(n);
    }
    behind.end += done;
    behind.collected = 0;
    return {};
}

HostFailure finishWriting(WriteBehind& behind, int fd) {
    HostFailure failed = writeOutBlock(behind, fd);
    if (!failed && behind.reserved > behind.end) giveBackRoom(behind, fd);
    return failed;
}

void releaseBlock(WriteBehind& behind) {
    free(behind.block);
    behind.block = nullptr;
}

}  // namespace zentor
