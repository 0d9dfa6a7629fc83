// Rich-text tags, label layout with the bundled fonts, and the text trace records.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/trace.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/WorldLabel.h"
#include "platform/ui/rich_text.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// What one parsed run should look like, kept flat so that a row of the case table can be written
// as a short brace list. Colours are compared with a tolerance, while text, size and weight must
// match exactly.
struct RunExpect {
    std::string text;
    Color color;
    float size;
    bool bold;
};

struct RichCase {
    const char* input;
    std::vector<RunExpect> runs;
};

const Color W = Color::white();
const Color Red{1, 0, 0, 1};
const Color Green{0, 1, 0, 1};

} // namespace

TEST(RichText, TagsNestCloseAndStayLiteralWhenMalformed) {
    // The alpha byte 0x80 is 128, so the expected value is 128 / 255, about 0.502. With the 1e-6
    // tolerance below, a parser that rounded it to 0.5 would fail.
    const Color halfBlue{0, 0, 1, 0x80 / 255.0f};
    // The base style is white, 36 and not bold, so a run with those values has fallen back to the
    // base. Malformed or unmatched tags stay in the text as typed, and empty input gives no runs
    // at all instead of one empty run.
    const RichCase cases[] = {
        {"plain", {{"plain", W, 36, false}}},
        {"a <b>bold</b> word", {{"a ", W, 36, false}, {"bold", W, 36, true}, {" word", W, 36, false}}},
        {"<color=#FF0000>red <size=50>big</size></color> end",
         {{"red ", Red, 36, false}, {"big", Red, 50, false}, {" end", W, 36, false}}},
        {"<color=#0000FF80>alpha</color>", {{"alpha", halfBlue, 36, false}}},
        {"<b><color=#00FF00>x</b>y", {{"x", Green, 36, true}, {"y", W, 36, false}}},  // closing b closes the colour opened inside
        {"<size=20>unclosed", {{"unclosed", W, 20, false}}},
        {"5 < 6 and 7 > 3", {{"5 < 6 and 7 > 3", W, 36, false}}},
        {"</b>stray", {{"</b>stray", W, 36, false}}},
        {"<color=red>x</color>", {{"<color=red>x</color>", W, 36, false}}},  // named colours are not supported
        {"<size=-3>x", {{"<size=-3>x", W, 36, false}}},
        {"<i>x</i>", {{"<i>x</i>", W, 36, false}}},
        {"a<<b>c", {{"a<", W, 36, false}, {"c", W, 36, true}}},
        {"", {}},
    };
    TextStyle base{W, 36, false};
    for (const RichCase& c : cases) {
        auto runs = parseRichText(c.input, base);
        // The counts must agree before the loop indexes both lists with the same i; a mismatch
        // ends the test here instead of reading past the shorter list.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.input;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.input;
            EXPECT_NEAR(runs[i].style.color.r, c.runs[i].color.r, 1e-6f) << c.input;
            EXPECT_NEAR(runs[i].style.color.g, c.runs[i].color.g, 1e-6f) << c.input;
            EXPECT_NEAR(runs[i].style.color.b, c.runs[i].color.b, 1e-6f) << c.input;
            EXPECT_NEAR(runs[i].style.color.a, c.runs[i].color.a, 1e-6f) << c.input;
            EXPECT_EQ(runs[i].style.size, c.runs[i].size) << c.input;
            EXPECT_EQ(runs[i].style.bold, c.runs[i].bold) << c.input;
        }
    }
    // The space between the two tagged parts belongs to the text, so it survives when the tags are
    // removed.
    EXPECT_EQ(plainText("<b>LEVEL</b> <color=#FFFFFF>2</color>"), "LEVEL 2");
}

TEST(RichText, LabelAlphaAppliesOnTopOfTagColours) {
    auto runs = parseRichText("<color=#FF000080>x</color>", TextStyle{{1, 1, 1, 0.5f}, 36, false});
    ASSERT_EQ(runs.size(), 1u);
    // The two alphas multiply: 0.5 from the base style times 128 / 255 from the tag gives about
    // 0.251. A tag colour that replaced the base alpha would give 0.502.
    EXPECT_NEAR(runs[0].style.color.a, 0.5f * 0x80 / 255.0f, 1e-6f);
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    // C3 A9 carries the bits 00011 and 101001, which join to 0xE9. The z is not a hex digit, so it
    // also ends the \xA9 escape in the literal.
    EXPECT_EQ(decodeUtf8("a\xC3\xA9z"), (std::u32string{U'a', U'\u00E9', U'z'}));
    EXPECT_EQ(decodeUtf8("\xE2\x82\xAC"), std::u32string{U'\u20AC'});
    EXPECT_EQ(decodeUtf8("\xC3"), std::u32string{0xFFFD});          // truncated
    // Decoded loosely, these two bytes would give 0x2F, a slash, which has to be written in one
    // byte. Both bytes are rejected, with a replacement character for each.
    EXPECT_EQ(decodeUtf8("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
    // The bits would join to 0xD800, a surrogate half that UTF-8 may not encode, so three bytes
    // give three replacements.
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));  // surrogate
}

// Adds in-memory trace capture to the UI world. Capture is switched on after the base set-up and
// then cleared, so a test starts with no records, and it is switched off again before the base
// tears down.
struct LabelFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        setScreen({1080, 1920});
        Trace::captureInMemory(true);
        Trace::clearCaptured();
    }
    void TearDown() override {
        Trace::captureInMemory(false);
        Trace::clearCaptured();
        UiFixture::TearDown();
    }
    // Picks records by a substring of the written line, so it depends on the event key and value
    // being written without a space between them. The order of capture is kept.
    std::vector<std::string> textRecords() const {
        std::vector<std::string> out;
        for (const std::string& line : Trace::captured())
            if (line.find("\"ev\":\"text\"") != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST_F(LabelFixture, TextTraceOnlyWhenTheTextChanges) {
    auto& panel = element("Panel", {0, 0}, {100, 100});
    auto& label = element("Coins", {0, 0}, {300, 80}, &panel.object()).object().addComponent<Label>();
    label.text = "0";  // as scene data fills it: no record
    label.setText("0");
    label.setText("1.2K");
    label.setText("1.2K");
    label.setText("5");
    auto recs = textRecords();
    // Of the four setText calls, the first repeats the "0" already in the field and the third
    // repeats "1.2K", which leaves two real changes.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_NE(recs[0].find("\"obj\":\"Canvas/Panel/Coins\""), std::string::npos) << recs[0];
    EXPECT_NE(recs[0].find("\"text\":\"1.2K\""), std::string::npos) << recs[0];
    EXPECT_NE(recs[1].find("\"text\":\"5\""), std::string::npos) << recs[1];

    auto& popup = world.createObject("Popup").addComponent<WorldLabel>();
    popup.setText("+2");
    popup.setText("+2");
    // The count includes the two label records from above, so the popup adds one record for its
    // two identical calls.
    EXPECT_EQ(textRecords().size(), 3u);
}

TEST_F(LabelFixture, GlyphQuadsUseTheAtlasAndFollowAlignmentAndWrap) {
    Font* regular = Font::regular();
    // Both fonts are dereferenced further down, so a missing one has to stop the test here.
    ASSERT_NE(regular, nullptr) << "bundled font missing";
    ASSERT_NE(Font::bold(), nullptr);
    EXPECT_EQ(regular->atlas().width, 1024);

    auto& r = element("Text", {100, 100}, {400, 300});
    auto& label = r.object().addComponent<Label>();
    label.fontSize = 40;
    label.alignment = Alignment::UpperLeft;
    label.setText("Hi <b>there</b>");
    world.step(1.0f / 60);
    const auto& quads = ui.drawList().quads;
    // "Hi" gives two quads and "there" five, so index 2 is the bold 't' whose atlas is checked
    // below.
    ASSERT_EQ(quads.size(), 7u);  // spaces and tags draw nothing
    EXPECT_EQ(quads[0].texture, &regular->atlas());
    EXPECT_EQ(quads[2].texture, &Font::bold()->atlas());
    // Upper-left: glyphs start near the left edge and stay below the top edge.
    float minX = 1e9f, maxY = -1e9f;
    for (auto& q : quads) {
        minX = std::min(minX, q.pos[0].x);
        maxY = std::max(maxY, q.pos[2].y);
    }
    // The box runs from 100 to 500 across and from 100 to 400 upwards, so its top edge is at 400.
    // The highest glyph must come within one font size, 40, of that edge.
    EXPECT_NEAR(minX, 100, 6);
    EXPECT_LE(maxY, 400.01f);
    EXPECT_GT(maxY, 400 - 40);

    // Too narrow for both words: the second wraps onto a lower line.
    label.alignment = Alignment::UpperLeft;
    r.sizeOffset = {90, 300};
    label.setText("Hi there");
    world.step(1.0f / 60);
    const auto& wrapped = ui.drawList().quads;
    ASSERT_EQ(wrapped.size(), 7u);
    // Compares the top of the 't' with the bottom of the 'H', so the two lines may not even
    // overlap.
    EXPECT_LT(wrapped[2].pos[2].y, wrapped[0].pos[0].y);  // 't' lies below 'H'
    EXPECT_NEAR(wrapped[2].pos[0].x, wrapped[0].pos[0].x, 6);  // and starts at the left again

    // A word longer than the line stays whole on one line; an explicit break always breaks.
    r.sizeOffset = {50, 300};
    label.setText("Unbreakable");
    world.step(1.0f / 60);
    const auto& longWord = ui.drawList().quads;
    ASSERT_EQ(longWord.size(), 11u);
    EXPECT_NEAR(longWord.front().pos[0].y, longWord.back().pos[0].y, 10);
    // The box ends at x = 150, and the last letter must reach past it, which shows that the word
    // was neither split nor cut off.
    EXPECT_GT(longWord.back().pos[1].x, 100 + 50);
    // With wrapping off, the line break in the text is the one thing that can start a second line.
    // The break itself draws no quad.
    label.wrap = false;
    r.sizeOffset = {400, 300};
    label.setText("A\nB");
    world.step(1.0f / 60);
    ASSERT_EQ(ui.drawList().quads.size(), 2u);
    EXPECT_LT(ui.drawList().quads[1].pos[2].y, ui.drawList().quads[0].pos[0].y);
    label.wrap = true;

    // Centred text is centred.
    r.sizeOffset = {400, 300};
    label.alignment = Alignment::MiddleCenter;
    label.setText("OK");
    world.step(1.0f / 60);
    const auto& centred = ui.drawList().quads;
    ASSERT_EQ(centred.size(), 2u);
    // Halfway between the left edge of 'O' and the right edge of 'K'. The box centre is 100 + 400
    // / 2 = 300.
    float mid = (centred[0].pos[0].x + centred[1].pos[1].x) * 0.5f;
    EXPECT_NEAR(mid, 300, 4);
}

TEST_F(LabelFixture, FontSizeScalesWithTheCanvas) {
    auto& r = element("Text", {0, 0}, {400, 300});
    auto& label = r.object().addComponent<Label>();
    label.fontSize = 40;
    label.setText("M");
    world.step(1.0f / 60);
    ASSERT_EQ(ui.drawList().quads.size(), 1u);
    float h1 = ui.drawList().quads[0].pos[2].y - ui.drawList().quads[0].pos[0].y;
    // Both screen sides are halved from 1080 by 1920, so the canvas scale, and with it the glyph
    // height, should halve too. The next step rebuilds the quads for the new size.
    setScreen({540, 960});
    world.step(1.0f / 60);
    float h2 = ui.drawList().quads[0].pos[2].y - ui.drawList().quads[0].pos[0].y;
    EXPECT_NEAR(h2, h1 * 0.5f, 0.01f);
}

// Code that rewrites a label ("LEVEL 2") keeps the weight the scene gave it, and an outline
// draws a dark rim under every glyph so hints read on white.
TEST_F(LabelFixture, ABoldLabelStaysBoldWhenRewrittenAndAnOutlineRimsEveryGlyph) {
    auto& r = element("Text", {0, 0}, {600, 200});
    auto& label = r.object().addComponent<Label>();
    label.bold = true;
    // No tag is used here, so the weight can come only from the label's own bold flag. The space
    // draws nothing, leaving six glyphs.
    label.setText("LEVEL 2");
    world.step(1.0f / 60);
    const auto& quads = ui.drawList().quads;
    ASSERT_EQ(quads.size(), 6u);
    for (const Quad2D& q : quads) EXPECT_EQ(q.texture, &Font::bold()->atlas());

    label.outlineColor = {0.1f, 0.1f, 0.2f, 0.8f};
    label.outlineWidth = 4;
    world.step(1.0f / 60);
    const auto& rimmed = ui.drawList().quads;
    // 6 glyphs times 9 copies is 54 quads: indices 0 to 47 are the rim and 48 to 53 the text. The
    // rim has to come first so that the text is drawn over it.
    ASSERT_EQ(rimmed.size(), 6u * 9u);  // eight rim copies, then the text on top
    for (size_t i = 0; i < 6u * 8u; ++i) EXPECT_NEAR(rimmed[i].color.a, 0.8f, 1e-4f) << i;
    // The text is white, so its red is 1.0, while the rim's is 0.1; this tells the two groups
    // apart.
    for (size_t i = 6u * 8u; i < rimmed.size(); ++i) EXPECT_EQ(rimmed[i].color.r, 1.0f) << i;
    // The rim copies sit round the glyph: the first one is shifted right of the text's 'L'.
    EXPECT_GT(rimmed[0].pos[0].x, rimmed[6u * 8u].pos[0].x);
}
