// Deciding which calls of the simulated DOS fail.
#include "sim/sim_faults.h"

namespace zentor::sim {

OpSet opSet(std::initializer_list<SimOp> ops) {
    OpSet set = 0;
    for (SimOp op : ops) set |= opBit(op);
    return set;
}

const OpSet kFailingOps =
    opSet({SimOp::FreeSpace, SimOp::CurrentDirectory, SimOp::Open, SimOp::Create, SimOp::Read, SimOp::Write,
           SimOp::Close, SimOp::FindFirst, SimOp::FindNext, SimOp::Delete, SimOp::Rename, SimOp::DeviceInformation,
           SimOp::ResizeMemory});

SimFault SimFault::dosError(OpSet ops, uint32_t nth, dos::Error error, dos::Error extended) {
    SimFault fault;
    fault.ops = ops;
    fault.nth = nth;
    fault.error = error;
    fault.extended = extended;
    return fault;
}

SimFault SimFault::device(OpSet ops, uint32_t nth, dos::Critical critical, dos::Error extended) {
    SimFault fault;
    fault.ops = ops;
    fault.nth = nth;
    fault.error = dos::kFailOnInt24;
    fault.critical = critical;
    fault.extended = extended ? extended : static_cast<dos::Error>(dos::kWriteProtectedExt + static_cast<uint8_t>(critical));
    return fault;
}

SimFault SimFault::shortWrite(uint32_t nth, int32_t storeBytes) {
    SimFault fault;
    fault.ops = opBit(SimOp::Write);
    fault.nth = nth;
    fault.storeBytes = storeBytes;
    return fault;
}

void FaultPlan::add(const SimFault& fault) { faults_.push_back({fault, 0}); }

const SimFault* FaultPlan::decide(SimOp op) {
    const SimFault* firing = nullptr;
    for (Armed& armed : faults_) {
        if (!(armed.fault.ops & opBit(op))) continue;
        if (++armed.seen == armed.fault.nth && !firing) firing = &armed.fault;
    }
    if (firing) {
        ++injected_;
        fired_.push_back(op);
    }
    return firing;
}

}  // namespace zentor::sim
