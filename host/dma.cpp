#include "host/dma.h"

#include "host/bus.h"
#include "host/output.h"

namespace {

struct DmaState {
    int depth;  // transfers running inside one another
    bool reported;
};

DmaState dma;

// False, after the first report, when one more nested access would pass the limit.
bool within_limit() {
    if (dma.depth < kDmaDepthLimit) return true;
    if (!dma.reported) {
        dma.reported = true;
        report_error(
            "Card memory transfers nested more than %d deep: deeper reads give $FF, "
            "writes are dropped\n",
            kDmaDepthLimit);
    }
    return false;
}

}  // namespace

int dma_memread(int address) {
    if (!within_limit()) return 0xFF;
    ++dma.depth;
    int result = memread(address);
    --dma.depth;
    return result;
}

void dma_memwrite(int address, int value) {
    if (!within_limit()) return;
    ++dma.depth;
    memwrite(address, value);
    --dma.depth;
}

void dma_card_init(slot_dmainit_fn dmainit) {
    bus_stand_in();
    dmainit(dma_memwrite, dma_memread);
}

void dma_clear() { dma = DmaState{}; }
