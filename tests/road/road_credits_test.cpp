// The credits of the road part: the dissolve table and step, the credits' phases and the order of their
// pairs, and the sprite-font text that sets them.
#include "parts/road_part.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr int W = CREDITS_WIDTH, H = CREDITS_HEIGHT;

BlockPtr filled(int16_t width, int16_t height, uint8_t colour)
{
    BlockPtr block(new_block(width, height));
    std::fill_n(block->pixels(), width * height, colour);
    return block;
}

// A block whose pixels are all different from their neighbours (never 0).
BlockPtr patterned(int16_t width, int16_t height)
{
    BlockPtr block(new_block(width, height));
    for (int i = 0; i < width * height; ++i)
        block->pixels()[i] = static_cast<uint8_t>(1 + (i * 37 + i / width * 11) % 255);
    return block;
}

TEST(DissolveTable, StartsWithTheFixedCellsAndVisitsEveryCellOnce)
{
    const DissolveOffset start[] = {{0, 0}, {9, 8}, {3, 11}, {15, 12}, {12, 2}, {4, 2}, {9, 14}, {0, 9}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dissolve_table[i].dx, start[i].dx) << i;
        EXPECT_EQ(dissolve_table[i].dy, start[i].dy) << i;
    }
    std::set<int> cells;
    for (const DissolveOffset& d : dissolve_table) {
        ASSERT_GE(d.dx, 0);
        ASSERT_LT(d.dx, DISSOLVE_CELL);
        ASSERT_GE(d.dy, 0);
        ASSERT_LT(d.dy, DISSOLVE_CELL);
        cells.insert(d.dy * DISSOLVE_CELL + d.dx);
    }
    EXPECT_EQ(cells.size(), static_cast<size_t>(DISSOLVE_STEPS));
}

class Dissolve : public ::testing::Test {
protected:
    void TearDown() override { reset_draw_target(); }
    Credits credits;
};

TEST_F(Dissolve, TwoHundredAndFiftySixStepsCopyEveryPixelUpToTheColumnLimit)
{
    BlockPtr source = patterned(W, H);
    for (int limit : {319, 100, 0}) {
        BlockPtr overlay = filled(W, H, 0);
        set_draw_target(overlay.get());
        credits.column_limit = limit;
        for (int step = 0; step < DISSOLVE_STEPS; ++step)
            dissolve_step(credits, source.get());
        EXPECT_EQ(credits.dissolve_index, 0) << "the table starts again";
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int i = y * W + x;
                // A column is copied in the cells whose offset reaches it within the limit.
                const bool copied = x <= limit;
                ASSERT_EQ(overlay->pixels()[i], copied ? source->pixels()[i] : 0) << "limit " << limit << " at " << x << ", " << y;
            }
    }
}

TEST_F(Dissolve, EachStepCopiesOnePixelOfEveryCellInTheTablesOrder)
{
    BlockPtr source = patterned(W, H);
    BlockPtr overlay = filled(W, H, 0);
    set_draw_target(overlay.get());
    credits.column_limit = W - 1;
    dissolve_step(credits, source.get());
    dissolve_step(credits, source.get());
    int copied = 0;
    for (int i = 0; i < W * H; ++i)
        copied += overlay->pixels()[i] != 0;
    // 20 x 7 cells; at the second offset (9, 8) the last band's pixel (row 104) lies below the overlay.
    EXPECT_EQ(copied, 140 + 120);
    EXPECT_EQ(overlay->pixels()[0], source->pixels()[0]);              // (0, 0)
    EXPECT_EQ(overlay->pixels()[8 * W + 9], source->pixels()[8 * W + 9]);  // (9, 8)
    EXPECT_EQ(overlay->pixels()[8 * W + 9 + 16], source->pixels()[8 * W + 9 + 16]);
}

TEST_F(Dissolve, NeverReachesPastTheThirtyTwoThousandPixelsOfTheOverlayOrTheSource)
{
    // A taller target: everything past pixel 32,000 stays as it was.
    BlockPtr source = patterned(W, 120);
    BlockPtr tall = filled(W, 120, 0);
    set_draw_target(tall.get());
    credits.column_limit = W - 1;
    for (int step = 0; step < DISSOLVE_STEPS; ++step)
        dissolve_step(credits, source.get());
    for (int i = 0; i < W * 120; ++i)
        ASSERT_EQ(tall->pixels()[i], i < DISSOLVE_PIXEL_LIMIT ? source->pixels()[i] : 0) << i;
    // A source smaller than the target is read only within its own pixels (the sanitizers watch).
    BlockPtr short_source = patterned(W, 30);
    BlockPtr overlay = filled(W, H, 0);
    set_draw_target(overlay.get());
    for (int step = 0; step < DISSOLVE_STEPS; ++step)
        dissolve_step(credits, short_source.get());
    EXPECT_EQ(overlay->pixels()[29 * W + 5], short_source->pixels()[29 * W + 5]);
    EXPECT_EQ(overlay->pixels()[30 * W + 5], 0);
}

// A font whose glyph for a letter is a block of its own width (the letter's position in the alphabet
// plus 2) filled with the character code.
struct TestFont {
    std::vector<BlockPtr> blocks;
    std::array<Block*, CREDITS_FONT_GLYPHS> table{};
    explicit TestFont(const char* letters)
    {
        for (const char* c = letters; *c; ++c) {
            const auto code = static_cast<unsigned char>(*c);
            blocks.push_back(filled(static_cast<int16_t>(code % 32 + 2), 3, code));
            table[code] = blocks.back().get();
        }
    }
    SpriteFont font() const { return table; }
};

TEST(SpriteText, CharactersWithoutAGlyphAreSkippedInMeasuringAndDrawing)
{
    const TestFont f("AB");  // widths 3 and 4
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {{"AB", 7}, {"A\x80" "B", 7}, {"ACB", 7}, {"\xff", 0}, {"", 0}, {"BBB", 12}};
    for (const Case& c : cases)
        EXPECT_EQ(sprite_text_width(c.text, f.font()), c.width) << c.text;

    BlockPtr target = filled(20, 3, 0);
    set_draw_target(target.get());
    draw_sprite_text(2, 0, "A\x80" "CB", f.font());
    const std::vector<uint8_t> row(target->pixels(), target->pixels() + 20);
    const std::vector<uint8_t> expected = {0, 0, 'A', 'A', 'A', 'B', 'B', 'B', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(row, expected);
    reset_draw_target();
}

TEST(SpriteText, CentredTextStartsHalfItsWidthLeftOfX)
{
    const TestFont f("AB");
    BlockPtr target = filled(40, 3, 0);
    set_draw_target(target.get());
    draw_sprite_text_centred(20, 0, f.font(), "%s%c", "AB", 'A');  // 10 wide: from 15
    EXPECT_EQ(target->pixels()[14], 0);
    EXPECT_EQ(target->pixels()[15], 'A');
    EXPECT_EQ(target->pixels()[18], 'B');
    EXPECT_EQ(target->pixels()[22], 'A');
    EXPECT_EQ(target->pixels()[25], 0);
    clear_target(0);
    draw_sprite_text_centred(20, 0, f.font(), "%s", "B");  // 4 wide: from 18
    EXPECT_EQ(target->pixels()[17], 0);
    EXPECT_EQ(target->pixels()[18], 'B');
    reset_draw_target();
}

class CreditsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = filled(W, H, 7);
        overlay_ = filled(W, H, 9);
        credits_.source = source_.get();
        credits_.overlay = overlay_.get();
        credits_.font = font_.font();
    }
    void TearDown() override { reset_draw_target(); }

    // Runs the credits a tick at a time; gives the upper line index of every pair drawn, in order.
    std::vector<int> run_ticks(int ticks)
    {
        std::vector<int> pairs;
        for (int t = 0; t < ticks; ++t) {
            const int shown = credits_.pairs_shown;
            const int line = credits_.line_index;
            draw_credits(credits_, 1);
            if (credits_.pairs_shown != shown)
                pairs.push_back(line);
        }
        return pairs;
    }

    TestFont font_{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :/+-.,!"};
    BlockPtr source_, overlay_;
    Credits credits_;
};

TEST_F(CreditsRun, WithoutTicksNothingMoves)
{
    draw_credits(credits_, 0);
    EXPECT_EQ(credits_.counter, 0);
    EXPECT_EQ(credits_.dissolve_index, 0);
    EXPECT_EQ(overlay_->pixels()[0], 9);
}

TEST_F(CreditsRun, TheFirstPairIsDrawnAfterOnePhaseAndDissolvesInFromTheLeft)
{
    // A phase is 677 steps of four a tick: the first 169 ticks only dissolve the source's old picture.
    EXPECT_TRUE(run_ticks(169).empty());
    EXPECT_EQ(credits_.counter, 676);
    EXPECT_EQ(overlay_->pixels()[0], 7) << "the source's picture dissolved into the overlay";
    EXPECT_EQ(run_ticks(1), std::vector<int>{0});
    EXPECT_EQ(credits_.phase, 1);
    EXPECT_EQ(credits_.line_index, 2);
    EXPECT_EQ(credits_.column_limit, 3);
    // The source holds the first pair on black; the overlay was cleared for it.
    int text_pixels = 0;
    for (int i = 0; i < W * H; ++i)
        text_pixels += source_->pixels()[i] != 0;
    EXPECT_GT(text_pixels, 0);
    EXPECT_EQ(overlay_->pixels()[W * H - 1], 0);
    // Within the phase every pixel of the pair reaches the overlay.
    run_ticks(168);
    EXPECT_EQ(std::vector<uint8_t>(overlay_->pixels(), overlay_->pixels() + W * H),
              std::vector<uint8_t>(source_->pixels(), source_->pixels() + W * H));
    // The next phase takes it away again.
    run_ticks(160);
    EXPECT_EQ(credits_.phase, 0);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(overlay_->pixels()[i], 0) << i;
}

TEST_F(CreditsRun, EveryPairComesOnceInOrderThenTheListStartsAgain)
{
    // 2 phases a pair, the first after one phase: 52 phases of 169.25 ticks see all 25 pairs and the first
    // again; the last pair has gone once the phase after it ends.
    std::vector<int> pairs = run_ticks(169 * 50 + 12);  // 50 phases and a bit: pair 24 is still dissolving away
    ASSERT_EQ(pairs.size(), 25u);
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(pairs[k], 2 * k);
    EXPECT_FALSE(credits_.last_pair_gone);
    EXPECT_EQ(credits_.line_index, 0) << "after \"Thank you\" / \"for watching\" the list wraps";
    pairs = run_ticks(200);
    EXPECT_EQ(pairs, std::vector<int>{0});
    EXPECT_TRUE(credits_.last_pair_gone);
}

TEST_F(CreditsRun, AListThatRunsOnceBringsNoPairAfterTheLastAndStaysClear)
{
    credits_.once = true;
    std::vector<int> pairs = run_ticks(169 * 50 + 12);
    ASSERT_EQ(pairs.size(), 25u);
    pairs = run_ticks(200 + 169 * 4);  // the end of the last pair's phase, and two phases more
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(credits_.last_pair_gone);
    EXPECT_EQ(credits_.pairs_shown, 25);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(overlay_->pixels()[i], 0) << i;
}

}  // namespace
