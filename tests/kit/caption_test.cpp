// Captions: the font's cell map, the fade, the glyph layout captured with GL feedback, the state
// left behind and the typing sounds on slots 0 and 1 (an unopened sound device, mixed by hand).
#include "kit/caption.h"

#include "assets/bitmap.h"
#include "assets/dsound.h"
#include "assets/texture.h"
#include "glview/glv.h"
#include "platform/sound.h"
#include "scene/state.h"

#include "../glview/gl_fixture.h"
#include "../scene/feedback.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each case pairs a character with its expected cell: '1' to '9' give 0 to 8, '0' gives 9 and 'a'
// to 'z' give 10 to 35, so 'm' is 10 + 12 = 22. Capitals, spaces, other punctuation and bytes
// above 127 give -1.
TEST(CaptionCell, MapsTheFontCharacters)
{
    const struct { char c; int cell; } cases[] = {
        {'1', 0}, {'5', 4}, {'9', 8}, {'0', 9}, {'a', 10}, {'m', 22}, {'z', 35},
        {':', 56}, {',', 58}, {'.', 59}, {'-', 60},
        {' ', -1}, {'A', -1}, {'Z', -1}, {'!', -1}, {';', -1}, {'/', -1}, {'\xe9', -1},
    };
    for (const auto& c : cases) EXPECT_EQ(captionCell(c.c), c.cell) << "character '" << c.c << "'";
}

TEST(CaptionCell, UsesOnlyTheDocumentedCells)
{
    std::set<int> used;
    // Runs through every byte value, casting through char so that the high bytes, negative where
    // char is signed, are also looked up.
    for (int c = 0; c < 256; ++c) {
        const int cell = captionCell(static_cast<char>(c));
        if (cell >= 0) used.insert(cell);
    }
    std::set<int> expected;
    for (int cell = 0; cell <= 35; ++cell) expected.insert(cell);
    // Exactly the 36 digit and letter cells plus the four punctuation cells; any other cell
    // reached by any byte makes the sets differ.
    expected.insert({56, 58, 59, 60});
    EXPECT_EQ(used, expected);
}

TEST(CaptionAlpha, HoldsThenFadesOverTenCharacters)
{
    // The cases follow alpha = 10 − (typed − length) × 0.1, held within 0 to 1: for 27 characters,
    // typed 122 gives 10 − 9.5 = 0.5 and typed 127 gives 0, while typed 117 gives 1. Counts at or
    // below the length, negative ones included, stay at 1. With 3 characters the same fade runs
    // from 93 to 103.
    const struct { float typed; size_t length; float alpha; } cases[] = {
        {0.0f, 27, 1.0f},   {-5.0f, 27, 1.0f}, {27.0f, 27, 1.0f}, {117.0f, 27, 1.0f},
        {122.0f, 27, 0.5f}, {126.0f, 27, 0.1f}, {127.0f, 27, 0.0f}, {500.0f, 27, 0.0f},
        {93.0f, 3, 1.0f},   {98.0f, 3, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(captionAlpha(c.typed, c.length), c.alpha, 1e-5f) << "typed " << c.typed << " of " << c.length;
    // A NaN count must give exactly 0, not a NaN alpha.
    EXPECT_EQ(captionAlpha(std::nanf(""), 3), 0.0f);
}

// A glyph found in the feedback: its character position, cell, and what it looked like.
struct Glyph {
    // Index of the character in the text, rebuilt from where the glyph's left edge lies.
    int position;
    // Font cell, rebuilt from the smallest texture s of the glyph.
    int cell;
    float width, height;   // scene units
    float bottom;          // scene units
    // Taken from the first vertex of the glyph's polygon.
    float alpha;
};

class CaptionTest : public GLFixture {
protected:
    static constexpr double kHalfHeight = 1.3057;   // 2.8 × tan 25°: the view's half height at z = 0
    static constexpr double kAspect = 4.0 / 3.0;

    // Sets up a white font, no sound player and the scene's projection, so the window positions in
    // the feedback can be turned back into scene units by sceneX and sceneY.
    void SetUp() override
    {
        GLFixture::SetUp();
        fetchExtensionEntryPoints();
        ASSERT_NE(activeTextureARB, nullptr);
        // The font is plain white, so a glyph's look depends only on its quad, texture coordinates
        // and colour.
        Bitmap white(256, 4);
        std::fill(white.pixels.begin(), white.pixels.end(), 255);
        font = std::make_unique<Texture>(&white, true, 1);
        fontTexture = font.get();
        soundPlayer = nullptr;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50.0, kAspect, 0.1, 100.0);   // the scene's projection on a 4:3 screen
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
    }

    // The globals are cleared before the texture they point at is freed, so none is left pointing
    // at a destroyed texture.
    void TearDown() override
    {
        fontTexture = nullptr;
        soundPlayer = nullptr;
        font.reset();
        GLFixture::TearDown();
    }

    // Scene coordinates of a window position on the caption plane (z = 0).
    static double sceneX(float wx) { return (wx / (kSize / 2.0) - 1.0) * kHalfHeight * kAspect; }
    static double sceneY(float wy) { return (wy / (kSize / 2.0) - 1.0) * kHalfHeight; }

    // Draws one caption under feedback and turns each captured polygon into a Glyph, one per
    // distinct (position, cell) pair, sorted by position.
    std::vector<Glyph> glyphs(const char* text, float typed, bool atTop)
    {
        const auto polygons = capturePolygons([&] { drawCaption(text, typed, atTop); });
        // Scene x of position 0 on each line: the top line starts at -1.68, the bottom one at
        // -1.62.
        const double left = atTop ? -1.68 : -1.62;
        std::vector<Glyph> found;
        std::set<std::pair<int, int>> seen;   // a quad may come back as two triangles
        for (const FeedbackPolygon& polygon : polygons) {
            // Starts beyond any reachable coordinate so the first vertex sets every extreme.
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minS = 1e9f;
            for (const FeedbackVertex& v : polygon) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
                minS = std::min(minS, v.s);
            }
            // Positions are 0.04 apart: on the bottom line a left edge at -1.54 gives (-1.54 +
            // 1.62) / 0.04 = 2.
            const int position = static_cast<int>(std::lround((sceneX(minX) - left) / 0.04));
            // A left edge at s = 10 / 64 gives cell 10.
            const int cell = static_cast<int>(std::lround(minS * 64));
            // A pair seen before is the second triangle of the same quad and is dropped.
            if (!seen.insert({position, cell}).second) continue;
            found.push_back({position, cell, static_cast<float>(sceneX(maxX) - sceneX(minX)),
                             static_cast<float>(sceneY(maxY) - sceneY(minY)), static_cast<float>(sceneY(minY)),
                             polygon[0].a});
        }
        std::sort(found.begin(), found.end(), [](const Glyph& a, const Glyph& b) { return a.position < b.position; });
        return found;
    }

    std::unique_ptr<Texture> font;
};

// Positions count every character, including ones without a cell, and the fractional part of the
// typed count shows nothing more: 2.9 of "abc" draws two glyphs, 3.0 all three. In "10:5,-." the
// digits and punctuation map to 0, 9, 56, 4, 58, 60 and 59.
TEST_F(CaptionTest, DrawsTheTypedCellsAtTheirPositions)
{
    const struct {
        const char* text;
        float typed;
        std::vector<std::pair<int, int>> drawn;   // position, cell
    } cases[] = {
        {"abc", 2.9f, {{0, 10}, {1, 11}}},
        {"abc", 3.0f, {{0, 10}, {1, 11}, {2, 12}}},
        {"abc", 50.0f, {{0, 10}, {1, 11}, {2, 12}}},
        {"abc", 0.0f, {}},
        {"abc", -3.0f, {}},
        {"Abc", 3.0f, {{1, 11}, {2, 12}}},                     // capitals keep their place
        {"a b", 3.0f, {{0, 10}, {2, 11}}},                     // so do spaces
        {"10:5,-.", 7.0f, {{0, 0}, {1, 9}, {2, 56}, {3, 4}, {4, 58}, {5, 60}, {6, 59}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> drawn;
        for (const Glyph& g : glyphs(c.text, c.typed, false)) drawn.push_back({g.position, g.cell});
        EXPECT_EQ(drawn, c.drawn) << "\"" << c.text << "\" typed " << c.typed;
    }
}

TEST_F(CaptionTest, GlyphsAreMonospacedCellsOnTheChosenLine)
{
    // Both lines are checked: every glyph is 0.04 wide and 0.08 high, with its bottom at -1.2 on
    // the lower line and 1.2 on the upper one.
    for (bool atTop : {false, true}) {
        const std::vector<Glyph> found = glyphs("xyz", 3.0f, atTop);
        ASSERT_EQ(found.size(), 3u) << "atTop " << atTop;
        for (const Glyph& g : found) {
            EXPECT_NEAR(g.width, 0.04f, 1e-3f) << "atTop " << atTop;
            EXPECT_NEAR(g.height, 0.08f, 1e-3f) << "atTop " << atTop;
            EXPECT_NEAR(g.bottom, atTop ? 1.2f : -1.2f, 1e-3f) << "atTop " << atTop;
        }
    }
}

TEST_F(CaptionTest, GlyphsCarryTheFadeAlpha)
{
    // 27 characters: opaque to 117, half at 122, gone at 127.
    const char* text = "fiji islands, pacific ocean";
    ASSERT_EQ(std::strlen(text), 27u);
    for (const auto& c : std::vector<std::pair<float, float>>{{27.0f, 1.0f}, {117.0f, 1.0f}, {122.0f, 0.5f}, {127.0f, 0.0f}}) {
        // The global skipInvisibleDraws is turned off only for this capture, so the fully faded
        // line at 127 still reaches the feedback, and it is turned back on right after.
        skipInvisibleDraws = false;   // so that the faded-out line is still sent
        const std::vector<Glyph> found = glyphs(text, c.first, false);
        skipInvisibleDraws = true;
        ASSERT_EQ(found.size(), 24u) << "typed " << c.first;   // 27 less the 3 spaces
        // The tolerance allows one 8-bit colour step.
        for (const Glyph& g : found) EXPECT_NEAR(g.alpha, c.second, 1.0f / 255) << "typed " << c.first;
    }
    // At 126.9 the alpha is 10 − 99.9 × 0.1 ≈ 0.01, still above 0, so the line is sent; at 127 it
    // is 0 and nothing is sent.
    EXPECT_TRUE(glyphs(text, 126.9f, false).size() == 24u) << "still faintly there";
    EXPECT_TRUE(glyphs(text, 127.0f, false).empty()) << "a faded-out line adds nothing and is not sent";
}

// Every piece of state set here is the opposite of what drawCaption must leave, so each
// expectation below can only pass if the caption set that state itself.
TEST_F(CaptionTest, LeavesTheStateItPromises)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    activeTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    activeTextureARB(GL_TEXTURE0_ARB);
    glMatrixMode(GL_TEXTURE);
    glScalef(2.0f, 3.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1.0f, 2.0f, 3.0f);
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    drawCaption("abc", 110.0f, true);   // alpha 10 − (110 − 3) × 0.1 = −0.7 → 0
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &value);
    EXPECT_EQ(value, GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit 1";
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The modelview translation made before the call must come back unchanged.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << "modelview element " << i;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    // The current colour stays red 1 with the clamped fade alpha of 0 computed above.
    EXPECT_EQ(colour[3], 0.0f);

    activeTextureARB(GL_TEXTURE0_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "unit 0";
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), font->textureName);
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    // Column-major 4 × 4: i % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal, so the earlier
    // 2 × 3 texture scale must have been undone.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(texture[i], (i % 5 == 0) ? 1.0f : 0.0f) << "texture matrix element " << i;
}

// Typing sounds on a device that is not opened: the test mixes it itself, so a stop's short
// fade-out can be run to its end.
class CaptionSoundTest : public CaptionTest {
protected:
    // Each of slots 0 and 1 gets a buffer holding one second of mono 16-bit sound at 22050 Hz, all
    // samples 3000.
    void SetUp() override
    {
        CaptionTest::SetUp();
        player.device = new SoundDevice();
        const PcmFormat format{1, 16, 22050};
        const std::vector<int16_t> samples(22050, 3000);
        for (int slot : {0, 1}) {
            DSound::Slot& s = player.slots[slot];
            // The size is in bytes: two per 16-bit sample.
            s.buffer = player.device->createBuffer(format, samples.data(), static_cast<uint32_t>(samples.size() * 2));
            ASSERT_GE(s.buffer, 0);
            s.format = std::make_unique<WaveFormat>(pcmWaveFormat(1, 16, 22050));
        }
        soundPlayer = &player;
    }

    // Runs the mixer long enough for any fade to finish, then reports slot 0 and 1.
    std::pair<bool, bool> playing()
    {
        std::vector<float> out(2 * 4800);
        player.device->mix(out.data(), 4800);
        return {player.device->isPlaying(player.slots[0].buffer), player.device->isPlaying(player.slots[1].buffer)};
    }

    DSound player;
};

// The steps run in order on the same caption and sound slots, so each step's expected state also
// depends on the step before.
TEST_F(CaptionSoundTest, TypesWhileLettersAppearAndPausesAtSpaces)
{
    // One caption typed on: each step's count, and whether the typing runs afterwards.
    const struct { float typed; bool running; } steps[] = {
        {0.0f, false},    // nothing typed yet: left alone (stopped since set-up)
        {1.0f, true},     // "a" shown, "b" next
        {1.5f, true},
        {2.0f, false},    // "ab" shown, the space next
        {2.9f, false},
        {3.0f, true},     // "c" next
        {4.0f, true},     // all shown, the NUL next: still typing
        {4.9f, true},
        {5.0f, false},    // past the end
        {-2.0f, false},   // negative: changes nothing
        {3.0f, true},
        {-2.0f, true},    // ... also when running
        {0.0f, true},     // nor does a count of 0 before a letter
    };
    for (const auto& s : steps) {
        drawCaption("ab c", s.typed, false);
        const auto running = playing();
        EXPECT_EQ(running.first, s.running) << "slot 0 after typed " << s.typed;
        EXPECT_EQ(running.second, s.running) << "slot 1 after typed " << s.typed;
    }
}

TEST_F(CaptionSoundTest, WithoutAPlayerDrawsTheSameAndPlaysNothing)
{
    // At 2 of "abc" the next character is 'c', so the typing starts.
    const auto withSound = glyphs("abc", 2.0f, false);
    EXPECT_TRUE(playing().first);
    // A count of 9 is past the end of "abc", which stops the typing again.
    drawCaption("abc", 9.0f, false);
    EXPECT_FALSE(playing().first);

    // Without a player no sound may start, yet the glyphs must match those drawn with one.
    soundPlayer = nullptr;
    const auto silent = glyphs("abc", 2.0f, false);
    EXPECT_FALSE(playing().first) << "no player: no call reaches slot 0";
    ASSERT_EQ(silent.size(), withSound.size());
    for (size_t i = 0; i < silent.size(); ++i) {
        EXPECT_EQ(silent[i].position, withSound[i].position);
        EXPECT_EQ(silent[i].cell, withSound[i].cell);
    }
}

}  // namespace
