// The entries this ROM keeps at the BASIC interpreter's addresses, driven by
// calls.s on a real CPU module for both ROM images: the high-resolution
// routines against HiresModel, the block moves, and the report for a call
// into the interpreter, which is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "flat_machine.h"
#include "hires_model.h"
#include "rom_calls.h"

namespace rom_test {
namespace {

// A ROM image and the CPU module that runs it; every test in the suite runs once per entry of
// kModels.
struct Model {
    const char *name;
    const char *cpu;
    const char *rom;
};
// Lets gtest print the parameter by its name instead of as raw bytes.
void PrintTo(const Model &model, std::ostream *out) { *out << model.name; }

const Model kModels[] = {
    {"IIPlus", TESSARY_MODULE_DIR "/cpu6502.so", TESSARY_MODULE_DIR "/tessary-iiplus.rom"},
    {"IIe", TESSARY_MODULE_DIR "/cpu65c02.so", TESSARY_MODULE_DIR "/tessary-iie.rom"},
};

// Memory layout shared by all tests: calls.s at $0800, the shapes at $0C00 in 32-byte slots, and
// the call script at $1000, where the first high-resolution page at $2000 would draw over it.
constexpr uint16_t kCalls = 0x0800, kShapes = 0x0C00, kScript = 0x1000;  // scripts stay below $2000
// ROM entry points at the interpreter's addresses; most are queued through call, while the mode
// entries are called on their own.
constexpr uint16_t kHgr2 = 0xF3D8, kHgr = 0xF3E2, kHclr = 0xF3F2, kBkgnd = 0xF3F6, kHposn = 0xF411,
                   kHplot = 0xF457, kHlin = 0xF53A, kDraw = 0xF601, kXdraw = 0xF65D,
                   kSethcol = 0xF6EC, kBltu = 0xD393, kBltu2 = 0xD39A, kText = 0xF399, kGr = 0xF390;
// Zero-page cells: the scale the shape routines read, and the count of lit dots a shape found,
// compared with the model's count.
constexpr uint8_t kScale = 0xE7, kCollisions = 0xEA;

// One step of a drawing: what the test calls, and what the model does.
enum class Op { Hgr, Hgr2, Clear, Background, Colour, Move, Plot, Line, Scale, Draw, Xdraw };
struct Step {
    Op op;
    int a = 0, b = 0, c = 0;  // x, y / colour / scale / shape, rotation
};

// Shapes at $0C00 + 32 * n. Any bytes make a shape; these cover bytes with
// one, two and three vectors, moves without dots, and every direction.
const std::vector<std::vector<uint8_t>> kShapeBytes = {
    {0x2D, 0x36, 0x3F, 0x24, 0x2C, 0x2D, 0x15, 0x00},  // a small closed figure
    {0x12, 0x3F, 0x20, 0x64, 0x2D, 0x15, 0x36, 0x1E, 0x07, 0x40, 0xC4, 0x05, 0x00},
    {0x04, 0x05, 0x06, 0x07, 0x6C, 0xAD, 0xF6, 0x3F, 0x00},
};

// Holds a machine with calls.s and the shapes loaded; tests queue five-byte calls in script, and
// run writes them to $1000 and starts the machine at calls.s.
class BasicEntry : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override {
        // A ROM can only be run where its CPU module was built; otherwise the case is skipped
        // rather than failed.
        if (!std::filesystem::exists(GetParam().cpu))
            GTEST_SKIP() << GetParam().cpu << " not built";
        machine = std::make_unique<FlatMachine>(GetParam().cpu, GetParam().rom);
        // An empty error string means the module and ROM both loaded.
        ASSERT_EQ(machine->error(), "");
        machine->poke(kCalls, std::vector<uint8_t>(std::begin(rom_calls), std::end(rom_calls)));
        for (size_t n = 0; n < kShapeBytes.size(); ++n)
            machine->poke(uint16_t(kShapes + 32 * n), kShapeBytes[n]);
    }
    // Appends the address low then high, then A, X and Y, each cut to eight bits; call(0xF411, 95,
    // 139, 0) appends 11 F4 5F 8B 00.
    void call(uint16_t address, int a = 0, int x = 0, int y = 0) {
        script.insert(script.end(), {uint8_t(address), uint8_t(address >> 8), uint8_t(a),
                                     uint8_t(x), uint8_t(y)});
    }
    // A store is a call whose address is below $0100, with the value in A and X and Y zero.
    void store(uint8_t zero_page, int value) { call(zero_page, value); }
    // Ends the script with address 0, writes it and clears it so the next run starts empty;
    // returns what run_from reports.
    bool run() {
        call(0);
        // The 4096 bytes from $1000 to $2000 hold 819 five-byte entries, the end marker included.
        EXPECT_LE(kScript + script.size(), 0x2000u) << "the script runs into the graphics page";
        machine->poke(kScript, script);
        script.clear();
        return machine->run_from(kCalls);
    }
    // The registers after the last call are read from $10 and $12, where calls.s leaves them.
    uint8_t result_a() const { return machine->memory[0x10]; }
    uint8_t result_y() const { return machine->memory[0x12]; }

    // Runs the steps through the ROM and through the model.
    void draw(const std::vector<Step> &steps, HiresModel &model, uint16_t &page) {
        // Each step is queued for the ROM and applied to the model at once, so the model already
        // holds the picture the ROM should leave once run executes the queue.
        for (const Step &s : steps) {
            switch (s.op) {
            case Op::Hgr:
                call(kHgr);
                // HGR and HGR2 also choose the page the test compares afterwards, and the model
                // starts blank as the ROM's page does.
                page = 0x2000;
                model.clear();
                break;
            case Op::Hgr2:
                call(kHgr2);
                page = 0x4000;
                model.clear();
                break;
            case Op::Clear:
                call(kHclr);
                model.clear();
                break;
            case Op::Background:
                call(kBkgnd);
                model.background();
                break;
            case Op::Colour:
                call(kSethcol, 0, s.a);
                model.set_colour(s.a);
                break;
            case Op::Move:
                // x runs to 279 and does not fit a byte, so it is split over X (low) and Y (high)
                // with y in A: x = 279 gives X = $17, Y = 1.
                call(kHposn, s.b, s.a & 0xFF, s.a >> 8);
                model.move_to(s.a, s.b);
                break;
            case Op::Plot:
                call(kHplot, s.b, s.a & 0xFF, s.a >> 8);
                model.plot(s.a, s.b);
                break;
            case Op::Line:
                // HLIN takes its registers in another order than HPOSN: x low in A, x high in X, y
                // in Y.
                call(kHlin, s.a & 0xFF, s.a >> 8, s.b);
                model.line_to(s.a, s.b);
                break;
            case Op::Scale:
                // The scale lives only in zero page for the ROM; the fixture keeps its own copy to
                // hand to the model's draw.
                store(kScale, s.a);
                scale = s.a;
                break;
            case Op::Draw:
            case Op::Xdraw: {
                // The shape's address goes in X and Y and the rotation in A; shape 2 sits at
                // $0C40.
                const uint16_t shape = uint16_t(kShapes + 32 * s.a);
                call(s.op == Op::Draw ? kDraw : kXdraw, s.b, shape & 0xFF, shape >> 8);
                model.draw(kShapeBytes[size_t(s.a)], s.b, scale, s.op == Op::Xdraw);
                break;
            }
            }
        }
    }

    std::unique_ptr<FlatMachine> machine;
    std::vector<uint8_t> script;
    // Tracks the value last stored at kScale; each picture sets both back to 1.
    int scale = 1;
};

struct Picture {
    const char *name;
    std::vector<Step> steps;
};

// Lines fan out from one point into every octant and end on the screen's
// edges; colours fall on even and odd columns and change palettes under
// their neighbours; shapes turn and grow; things off the screen are left out.
std::vector<Picture> pictures() {
    // Returns a fresh list per call; the pictures are drawn one after another on one machine, each
    // starting from HGR or HGR2 so earlier ones are cleared away.
    std::vector<Picture> list;
    Picture fan{"LinesInEveryDirection", {{Op::Hgr}, {Op::Colour, 3}}};
    // Ends on all four edges and near the centre, so the 16 lines from (139,95) cover every octant
    // as well as a single diagonal step to (140,96) and a zero-length line to (139,95).
    const int ends[][2] = {{279, 95},  {279, 0},   {200, 0},  {139, 0},  {80, 0},    {0, 0},
                           {0, 60},    {0, 95},    {0, 191},  {60, 191}, {139, 191}, {180, 191},
                           {279, 191}, {279, 150}, {140, 96}, {139, 95}};
    for (const auto &e : ends) {
        fan.steps.push_back({Op::Move, 139, 95});
        fan.steps.push_back({Op::Line, e[0], e[1]});
    }
    list.push_back(fan);
    list.push_back({"ChainedLinesInColours",
                    {{Op::Hgr},
                     {Op::Colour, 1},
                     {Op::Plot, 10, 10},
                     {Op::Line, 270, 30},
                     {Op::Colour, 2},
                     {Op::Line, 20, 180},
                     {Op::Colour, 5},
                     {Op::Line, 10, 10},
                     {Op::Colour, 6},
                     {Op::Line, 200, 100},
                     {Op::Colour, 7},
                     {Op::Line, 201, 190}}});
    Picture dots{"DotsOfEveryColourInEveryColumnPhase", {{Op::Hgr}}};
    for (int colour = 0; colour < 8; ++colour)
        for (int x = 0; x < 14; ++x) {
            // Each colour gets three rows of fourteen dots from x = 20 * colour, one for each
            // column phase of a seven-dot byte and then some; for colours 0 and 4 the first row
            // uses colour 3 instead, while the other two rows always use the colour itself, the
            // third shifted one dot right.
            dots.steps.push_back({Op::Colour, colour == 0 || colour == 4 ? 3 : colour});
            dots.steps.push_back({Op::Plot, 20 * colour + x, 5 + colour});
            dots.steps.push_back({Op::Colour, colour});
            dots.steps.push_back({Op::Plot, 20 * colour + x, 20 + colour});
            dots.steps.push_back({Op::Plot, 20 * colour + x + 1, 40 + colour * 3});
        }
    list.push_back(dots);
    // A colour-1 line from x 70 to 90 on row 50, then dots of colours 6 and 4 inside it, so a
    // later dot's colour must change the bytes around dots already drawn the way the model does.
    list.push_back({"PaletteChangesTheByte",
                    {{Op::Hgr},
                     {Op::Colour, 1},
                     {Op::Move, 70, 50},
                     {Op::Line, 90, 50},
                     {Op::Colour, 6},
                     {Op::Plot, 77, 50},
                     {Op::Colour, 4},
                     {Op::Plot, 85, 50}}});
    // BKGND runs twice after dots of different colours, so the ROM and the model must agree on
    // which colour each fill takes.
    list.push_back({"BackgroundInTheLastDotsColour",
                    {{Op::Hgr},
                     {Op::Colour, 2},
                     {Op::Plot, 3, 3},
                     {Op::Background},
                     {Op::Colour, 5},
                     {Op::Plot, 9, 3},
                     {Op::Background},
                     {Op::Colour, 3},
                     {Op::Line, 100, 100}}});
    // Draws on the page at $4000 and clears it partway, so only the second diagonal may remain
    // there.
    list.push_back({"SecondPageAndClear",
                    {{Op::Hgr2},
                     {Op::Colour, 3},
                     {Op::Plot, 0, 0},
                     {Op::Line, 279, 191},
                     {Op::Clear},
                     {Op::Colour, 5},
                     {Op::Move, 279, 0},
                     {Op::Line, 0, 191}}});
    // Lines to x 300 and y 250 and shapes started near the right and bottom edges run past the
    // screen; the dots beyond it must be left out in both.
    list.push_back({"OffTheScreenIsLeftOut",
                    {{Op::Hgr},
                     {Op::Colour, 3},
                     {Op::Move, 250, 10},
                     {Op::Line, 300, 40},
                     {Op::Line, 260, 250},
                     {Op::Move, 5, 185},
                     {Op::Scale, 6},
                     {Op::Draw, 1, 0},
                     {Op::Move, 275, 2},
                     {Op::Draw, 2, 32}}});
    // Seven rotations at three scales; (x / 35) % 3 cycles through the shapes as x steps by 36: x
    // = 20 gives shape 0, 56 gives 1, 92 gives 2, 128 gives 0.
    Picture shapes{"ShapesTurnedAndScaled", {{Op::Hgr}, {Op::Colour, 3}}};
    const int rotations[] = {0, 16, 32, 48, 7, 9, 60};
    int x = 20;
    for (int rotation : rotations) {
        for (int s = 1; s <= 3; ++s) {
            shapes.steps.push_back({Op::Scale, s});
            shapes.steps.push_back({Op::Move, x, 30 + 50 * (s - 1)});
            shapes.steps.push_back({Op::Draw, (x / 35) % 3, rotation});
        }
        x += 36;
    }
    shapes.steps.push_back({Op::Colour, 5});
    shapes.steps.push_back({Op::Move, 140, 170});
    shapes.steps.push_back({Op::Draw, 0, 0});
    list.push_back(shapes);
    // XDRAW inverts the dots it passes, so the second XDRAW of shape 0 at the same place and
    // rotation must undo the first, the line under it included.
    list.push_back({"XdrawInvertsAndTwiceRestores",
                    {{Op::Hgr},
                     {Op::Colour, 3},
                     {Op::Move, 50, 50},
                     {Op::Line, 150, 60},
                     {Op::Scale, 4},
                     {Op::Move, 60, 40},
                     {Op::Xdraw, 1, 0},
                     {Op::Move, 100, 70},
                     {Op::Xdraw, 0, 16},
                     {Op::Move, 100, 70},
                     {Op::Xdraw, 0, 16}}});
    return list;
}

// Each picture runs as one script, then the page it chose is compared with the model; an empty
// string means they match.
TEST_P(BasicEntry, HiresPicturesMatchTheModel) {
    for (const Picture &picture : pictures()) {
        SCOPED_TRACE(picture.name);
        HiresModel model;
        uint16_t page = 0x2000;
        // The fixture's scale and the ROM's cell both go back to 1 so the previous picture's scale
        // does not carry over.
        scale = 1;
        store(kScale, 1);
        draw(picture.steps, model, page);
        ASSERT_TRUE(run());
        EXPECT_EQ(model.first_difference(&machine->memory[page]), "");
    }
}

TEST_P(BasicEntry, ShapesCountTheDotsTheyFindLit) {
    HiresModel model;
    uint16_t page = 0x2000;
    draw({{Op::Hgr},
          {Op::Colour, 3},
          {Op::Move, 40, 40},
          {Op::Line, 40, 90},
          {Op::Scale, 5},
          {Op::Move, 30, 60},
          {Op::Draw, 1, 16}},
         model, page);
    ASSERT_TRUE(run());
    // The shape drawn at (30,60) crosses the line at x 40, so the model counts some lit dots, and
    // the ROM's count must equal it.
    ASSERT_GT(model.collisions(), 0);
    EXPECT_EQ(machine->memory[kCollisions], model.collisions());
}

// HPOSN leaves the cursor where programs read it: the row's address in
// $26/$27, the byte in the row in $E5 and in Y, the dot's bit (with bit 7)
// in $30, the coordinates in $E0-$E2.
TEST_P(BasicEntry, HposnLeavesTheCursorInTheZeroPage) {
    struct Case {
        int x, y, page;
    };
    // The cases cover both pages, column edges such as x 6 and 7, and x on either side of 255,
    // where Y carries the high byte.
    const Case cases[] = {{0, 0, 0x20},    {6, 1, 0x20},     {7, 8, 0x20},     {139, 63, 0x20},
                          {140, 64, 0x40}, {255, 100, 0x20}, {256, 127, 0x40}, {279, 191, 0x20}};
    for (const Case &c : cases) {
        store(0xE6, c.page);
        call(kHposn, c.y, c.x & 0xFF, c.x >> 8);
        ASSERT_TRUE(run());
        // c.page is a high byte, so $20 makes the row's base $2000.
        const uint16_t row = uint16_t(c.page * 256 + HiresModel::offset(0, c.y));
        const auto &m = machine->memory;
        EXPECT_EQ(m[0x26] | m[0x27] << 8, row) << c.x << "," << c.y;
        EXPECT_EQ(m[0xE5], c.x / 7) << c.x;
        EXPECT_EQ(result_y(), c.x / 7) << c.x;
        // x = 7 gives byte 1 and bit 0, so $30 holds $81; x = 6 gives byte 0 and $C0.
        EXPECT_EQ(m[0x30], 0x80 | 1 << (c.x % 7)) << c.x;
        EXPECT_EQ(m[0xE0] | m[0xE1] << 8, c.x);
        EXPECT_EQ(m[0xE2], c.y);
    }
}

TEST_P(BasicEntry, ColourTableAndSethcol) {
    for (int n = 0; n < 8; ++n) {
        // SETHCOL takes the colour number in X and leaves that colour's table byte at $E4.
        call(kSethcol, 0, n);
        ASSERT_TRUE(run());
        EXPECT_EQ(machine->memory[0xE4], HiresModel::colour_number(n)) << n;
    }
}

// The mode entries touch the display switches a program expects.
TEST_P(BasicEntry, ModeEntriesSetTheDisplay) {
    struct Case {
        const char *name;
        uint16_t entry;
        std::vector<uint16_t> switches;
    };
    const Case cases[] = {{"HGR", kHgr, {0xC050, 0xC053, 0xC054, 0xC057}},
                          {"HGR2", kHgr2, {0xC050, 0xC052, 0xC055, 0xC057}},
                          {"GR", kGr, {0xC050, 0xC053, 0xC054, 0xC056}},
                          {"TEXT", kText, {0xC051, 0xC054}}};
    for (const Case &c : cases) {
        // io_touched gathers addresses across runs, so it is emptied per mode; only the presence
        // of each expected switch is checked, not order or other touches.
        machine->io_touched.clear();
        call(c.entry);
        ASSERT_TRUE(run());
        for (uint16_t s : c.switches)
            EXPECT_TRUE(machine->io_touched.count(s)) << c.name << " " << std::hex << s;
    }
}

// BLTU2 moves LOWTR..HIGHTR-1 to end below HIGHDS, safely over itself
// upwards; BLTU first checks the top against FRETOP and sets STREND.
TEST_P(BasicEntry, BlockMovesUpwards) {
    struct Case {
        const char *name;
        uint16_t from, length, to;
    };
    // Each case is a source start, length and destination start; the expected image copies the
    // source into a snapshot, which a move that never reads a byte it has already overwritten
    // reproduces even when the ranges overlap.
    const Case cases[] = {{"OverlapByOne", 0x3000, 0x0180, 0x3001},
                          {"OverlapAcrossPages", 0x30F0, 0x0321, 0x3200},
                          {"Downwards", 0x3480, 0x0100, 0x3000},
                          {"Empty", 0x3000, 0, 0x3100},
                          {"OneByte", 0x30FF, 1, 0x3300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern depends on both address bytes, so a copy shifted by a byte or a page cannot
        // match by accident.
        for (int i = 0x2E00; i < 0x3A00; ++i) machine->memory[i] = uint8_t(i * 7 + (i >> 8));
        std::vector<uint8_t> expected(machine->memory + 0x2E00, machine->memory + 0x3A00);
        for (int i = 0; i < c.length; ++i)
            expected[c.to + i - 0x2E00] = machine->memory[c.from + i];
        // BLTU2 takes the source start in $9B/$9C, the source end past its last byte in $96/$97
        // and the destination end in $94/$95: OverlapByOne moves $3000..$317F to end before $3181.
        const uint16_t end = uint16_t(c.from + c.length), dest_end = uint16_t(c.to + c.length);
        store(0x9B, c.from & 0xFF);
        store(0x9C, c.from >> 8);
        store(0x96, end & 0xFF);
        store(0x97, end >> 8);
        store(0x94, dest_end & 0xFF);
        store(0x95, dest_end >> 8);
        call(kBltu2);
        ASSERT_TRUE(run());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine->memory + 0x2E00));
        // On return $94/$95 hold the destination's start.
        EXPECT_EQ(machine->memory[0x94] | machine->memory[0x95] << 8, c.to);
    }
}

TEST_P(BasicEntry, BltuChecksRoomFirst) {
    // Moves 16 bytes from $3000 up by 8 under FRETOP; STREND at $6D/$6E becomes the end passed in
    // A and Y, $3018.
    for (int i = 0; i < 16; ++i) machine->memory[0x3000 + i] = uint8_t(0xA0 + i);
    store(0x6F, 0x00);  // FRETOP = $9600
    store(0x70, 0x96);
    store(0x9B, 0x00);
    store(0x9C, 0x30);
    store(0x96, 0x10);
    store(0x97, 0x30);
    store(0x94, 0x18);
    store(0x95, 0x30);
    call(kBltu, 0x18, 0, 0x30);
    ASSERT_TRUE(run());
    EXPECT_EQ(machine->memory[0x6D] | machine->memory[0x6E] << 8, 0x3018);
    EXPECT_EQ(machine->memory[0x3008], 0xA0);
    EXPECT_EQ(machine->memory[0x3017], 0xAF);

    // No room: nothing moves, and the monitor says why.
    for (uint16_t entry :
         {0xFE84, 0xFB2F, 0xFE93, 0xFE89, 0xFC58})  // SETNORM, INIT, SETVID, SETKBD, HOME
        call(entry);
    // A byte just past the new source end; the destination end $9600 equals FRETOP, which counts
    // as no room, so $95FF must keep its 0.
    machine->memory[0x3020] = 0x55;
    store(0x96, 0x21);
    store(0x97, 0x30);
    store(0x94, 0x00);
    store(0x95, 0x96);
    call(kBltu, 0x00, 0, 0x96);
    ASSERT_TRUE(run());
    EXPECT_NE(machine->screen_text().find("MEMORY FULL"), std::string::npos)
        << machine->screen_text();
    EXPECT_EQ(machine->memory[0x95FF], 0x00);
}

// A call anywhere into the interpreter's space that this ROM does not
// serve ends in the monitor, naming the address.
TEST_P(BasicEntry, CallsIntoMissingBasicNameTheAddress) {
    // Addresses across the interpreter's space that this ROM does not serve; each is run with the
    // monitor's G command after a reset.
    const char *addresses[] = {"E000", "D365", "DD67", "EB93", "F128", "F3A0", "F7FF"};
    for (const char *address : addresses) {
        SCOPED_TRACE(address);
        // Queued as the keys of the monitor command, such as E000G and Return, before the reset.
        for (char c : std::string(address) + "G\r") machine->keys.push_back(uint8_t(c));
        ASSERT_TRUE(machine->reset_and_run());
        const std::string screen = machine->screen_text();
        EXPECT_NE(screen.find(std::string("NO BASIC AT ") + address), std::string::npos) << screen;
    }
}

// Each test's name ends with the model's name, IIPlus or IIe.
INSTANTIATE_TEST_SUITE_P(Rom, BasicEntry, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rom_test
