#include <map>
#include <mutex>

#include "RynSim.h"

namespace rynsim {

namespace {

struct CarrierState {
    uint32_t boardCount = 0;
    int openResult = 0;
    uint32_t opens = 0;
    uint32_t closes = 0;
    std::map<uint32_t, BoardCounters> counters;
};

CarrierState DefaultPci() {
    CarrierState pci;
    pci.boardCount = 1;
    return pci;
}

struct World {
    std::mutex mutex;
    CarrierState pci = DefaultPci();
    CarrierState usb;

    CarrierState& Of(Carrier carrier) { return carrier == Carrier::kPci ? pci : usb; }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

void ResetWorld() {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.pci = DefaultPci();
    world.usb = CarrierState{};
}

void SetBoardCount(Carrier carrier, uint32_t count) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.Of(carrier).boardCount = count;
}

uint32_t BoardCount(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).boardCount;
}

void SetOpenResult(Carrier carrier, int result) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    world.Of(carrier).openResult = result;
}

int OpenResult(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).openResult;
}

BoardCounters Counters(Carrier carrier, uint32_t index) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).counters[index];
}

void CountResetModule(Carrier carrier, uint32_t index) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).counters[index].resetModule;
}

void CountResetCarrier(Carrier carrier, uint32_t index) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).counters[index].resetCarrier;
}

uint32_t DriverOpens(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).opens;
}

uint32_t DriverCloses(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.Of(carrier).closes;
}

void CountDriverOpen(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).opens;
}

void CountDriverClose(Carrier carrier) {
    World& world = TheWorld();
    std::lock_guard lock(world.mutex);
    ++world.Of(carrier).closes;
}

}  // namespace rynsim
