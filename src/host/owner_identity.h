// The identity a run takes in the directory it holds. Root's powers are not for a directory that
// another user controls: there the run acts as that user, as cron and su do, so that its files
// are opened, made and counted against quotas and reserved blocks as that user's, and a link the
// user plants to a file it may not read cannot be read through the run either.
#pragma once

#include "host/host_calls.h"

namespace zentor {

// Decided once, when the directory is open and locked and before any file in it is opened. A run
// that is not root acts as itself, with no capability; root in a directory of its own that no
// group and no other user may write acts as root. Root in a directory another user owns takes
// that user's account for good: its supplementary groups, its group and its user, real,
// effective and saved, and no capability; then the directory must let that user read and search
// it, as the user's own run would need. Refused, with nothing opened, in root's run: a directory
// that any user may write, and root's that a group may write (they could do there what its owner
// does), an owner with no account (the run cannot know its groups), and an identity the system
// will not give.
HostFailure actAsOwnerOf(int directory);

}  // namespace zentor
