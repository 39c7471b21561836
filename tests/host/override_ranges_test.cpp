// The override pass when cards declare the ranges their hooks can claim:
// every access gives what the full pass gives, and a hook is offered only
// the pages of its card's ranges. One card without the declaration keeps
// the full pass for every card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_machine.h"

namespace {

struct DeclaredRange {
    bool declared;
    int count;  // ranges it declares
    TessaryRange ranges[2];
};
DeclaredRange declarations[kSlotCount];

template <int S>
int declare_ranges(TessaryRange *ranges, int max) {
    int n = std::min(declarations[S].count, max);
    for (int i = 0; i < n; ++i) ranges[i] = declarations[S].ranges[i];
    return n;
}

using Declarer = int (*)(TessaryRange *, int);
const Declarer kDeclarers[kSlotCount] = {declare_ranges<0>, declare_ranges<1>, declare_ranges<2>,
                                         declare_ranges<3>, declare_ranges<4>, declare_ranges<5>,
                                         declare_ranges<6>, declare_ranges<7>};

// Slot 0: a language card over $D000-$FFFF (II Plus only); slot 3: a card
// claiming one I/O page and one page of RAM; slot 6: a card that never claims.
void install_cards(bool iie, bool declare) {
    declarations[0] = {true, 1, {{0xD000, 0xFFFF}}};
    declarations[3] = {true, 2, {{0xC000, 0xC0FF}, {0x9000, 0x90FF}}};
    declarations[6] = {true, 0, {}};
    for (int slot : {0, 3, 6}) {
        fake::install_card(slot);
        if (declare && declarations[slot].declared)
            host.slots[slot].overrideranges = kDeclarers[slot];
    }
    fake::cards[0].override_first = 0xD000, fake::cards[0].override_last = 0xFFFF;
    fake::cards[0].override_rd_result = 0xA0, fake::cards[0].override_wr_result = 0;
    fake::cards[3].override_first = 0xC0C0, fake::cards[3].override_last = 0xC0C7;
    fake::cards[3].override_rd_result = 0x33, fake::cards[3].override_wr_result = 0;
    (void)iie;
}

// Everything an access can show: results, the calls beyond the hooks, memory.
struct Trace {
    std::vector<int> reads;
    std::vector<std::string> calls;
    std::vector<std::uint8_t> memory;
    std::vector<std::string> hooks;  // override calls only
};

Trace sweep(bool iie, bool declare) {
    fake::start_machine(iie);
    install_cards(iie, declare);
    for (int slot : {0, 3, 6}) fake::cards[slot].log_overrides = true;
    fake::prepare();
    std::srand(1);  // empty ROM pages read a random bit
    Trace trace;
    for (int address = 0; address <= 0xFFFF; ++address) {
        trace.reads.push_back(memread(address));
        memwrite(address, address & 0xFF);
    }
    for (std::string &call : fake::calls) {
        if (call.find("override") != std::string::npos)
            trace.hooks.push_back(call);
        else
            trace.calls.push_back(call);
    }
    trace.memory.assign(host.memory, host.memory + TESSARY_MEMORY_SIZE);
    return trace;
}

class OverrideRanges : public ::testing::TestWithParam<bool> {};

TEST_P(OverrideRanges, DeclaredRangesGiveTheFullPassResults) {
    bool iie = GetParam();
    Trace full = sweep(iie, false);
    Trace declared = sweep(iie, true);
    EXPECT_EQ(declared.reads, full.reads);
    EXPECT_EQ(declared.calls, full.calls);
    EXPECT_EQ(declared.memory, full.memory);
    // Each hook is asked only inside its own card's pages; the full pass
    // asks every hook everything.
    EXPECT_GT(full.hooks.size(), 0x10000u * 3);
    EXPECT_LT(declared.hooks.size(), 0x10000u);
    EXPECT_FALSE(declared.hooks.empty());
    for (const std::string &hook : declared.hooks) {
        int slot = hook[4] - '0';
        unsigned page = std::stoul(hook.substr(hook.size() - 4), nullptr, 16) >> 8;
        bool in_own_pages = false;
        for (int r = 0; r < declarations[slot].count; ++r)
            in_own_pages = in_own_pages || (page >= declarations[slot].ranges[r].first >> 8u &&
                                            page <= declarations[slot].ranges[r].last >> 8u);
        ASSERT_TRUE(in_own_pages) << hook;
    }
}

INSTANTIATE_TEST_SUITE_P(Host, OverrideRanges, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "IIe" : "IIPlus"; });

TEST(OverrideRanges, OneCardWithoutTheDeclarationKeepsTheFullPass) {
    fake::start_machine(false);
    install_cards(false, true);
    host.slots[3].overrideranges = nullptr;  // a card of the first interface
    fake::cards[6].log_overrides = true;
    fake::prepare();
    fake::calls.clear();
    memread(0x0300);
    memwrite(0x0301, 1);
    EXPECT_EQ(fake::calls,
              (std::vector<std::string>{"slot6 override_rd 0300", "slot6 override_wr 0301"}));
}

TEST(OverrideRanges, CardsThatNeverClaimAreNeverAsked) {
    fake::start_machine(true);
    for (int slot = 1; slot < kSlotCount; ++slot) {
        fake::install_card(slot);
        fake::cards[slot].log_overrides = true;
        declarations[slot] = {true, 0, {}};
        host.slots[slot].overrideranges = kDeclarers[slot];
    }
    fake::prepare();
    fake::calls.clear();
    for (int address : {0x0000, 0x0400, 0xC030, 0xC0E9, 0xD000, 0xFFFF}) {
        memread(address);
        memwrite(address, 0);
    }
    for (const std::string &call : fake::calls)
        EXPECT_EQ(call.find("override"), std::string::npos) << call;
}

}  // namespace
