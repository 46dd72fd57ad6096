// Saver::load on fixture data (an archive packed with the format's writer, a sound bank written
// in the bank format, sounds on SDL's disk audio driver), then the timeline's frames on a
// simulated tick count, and the failure for a missing archive or image.
#include "host/contract.h"

#include "scene/state.h"
#include "scene/timeline.h"

#include "assets/datfile.h"
#include "assets/datformat.h"
#include "assets/dsound.h"
#include "assets/soundbank.h"
#include "assets/stream.h"
#include "assets/texture.h"
#include "glview/glv.h"
#include "kit/light.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/sound.h"
#include "platform/system.h"

#include "../glview/gl_fixture.h"
#include "../platform/temp_folder.h"
#include "feedback.h"
#include "scene_archive.h"
#include "show_start.h"
#include "jpegencode.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Sound k of the bank: mono 16-bit at 22050 samples per second, 100 × (k + 1) samples of value
// k + 1, so each slot can be traced back to its sound.
std::vector<uint8_t> soundSamples(int k)
{
    // Each sample is two bytes: the low byte k + 1, then a zero high byte. For example, k = 2
    // gives 300 samples in 600 bytes, every pair (3, 0).
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100 * (k + 1); ++i) {
        bytes.push_back(static_cast<uint8_t>(k + 1));
        bytes.push_back(0);
    }
    return bytes;
}

// Combiner calls as the set-up makes them, recorded through the process-wide entry points.
std::vector<std::vector<GLenum>> combinerCalls;
// The first element tags the entry point: 1 for parameter, 2 for input, 3 for output, 4 for final.
// Keeping one list for all four records the order of calls across them, and the expected table in
// the combiner test relies on that order.
void APIENTRY recordParameteri(GLenum pname, GLint param)
{
    combinerCalls.push_back({1, pname, static_cast<GLenum>(param)});
}
void APIENTRY recordInput(GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping, GLenum usage)
{
    combinerCalls.push_back({2, stage, portion, variable, input, mapping, usage});
}
void APIENTRY recordOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum, GLenum scale, GLenum bias,
                           GLboolean abDot, GLboolean cdDot, GLboolean mux)
{
    // The three GLboolean flags are widened into the same GLenum vector, so the expected rows
    // write them as GL_TRUE and GL_FALSE.
    combinerCalls.push_back({3, stage, portion, ab, cd, sum, scale, bias, abDot, cdDot, mux});
}
void APIENTRY recordFinal(GLenum variable, GLenum input, GLenum mapping, GLenum usage)
{
    combinerCalls.push_back({4, variable, input, mapping, usage});
}

// The earth patch's texture coordinates, recorded as the list is compiled, then passed on.
PFNGLMULTITEXCOORD2FARBPROC realMultiTexCoord = nullptr;
struct TexCoordCall { GLenum unit; float s, t; };
std::vector<TexCoordCall> texCoordCalls;
// The call is forwarded to the driver so that the compiled list still carries its coordinates.
// realMultiTexCoord must already hold the driver's pointer before this recorder is installed.
void APIENTRY recordMultiTexCoord(GLenum unit, GLfloat s, GLfloat t)
{
    texCoordCalls.push_back({unit, s, t});
    realMultiTexCoord(unit, s, t);
}

class SetupTest : public GLFixture {
protected:
    // The order matters here. The entry points are fetched first, then the driver's multitexture
    // pointer is saved, and only then are the recorders swapped in. Saving after the swap would
    // make the recorder call itself. The recorded lists are globals, so they are cleared for each
    // test.
    void SetUp() override
    {
        GLFixture::SetUp();
        fetchExtensionEntryPoints();
        ASSERT_NE(multiTexCoord2fARB, nullptr);
        realMultiTexCoord = multiTexCoord2fARB;
        multiTexCoord2fARB = recordMultiTexCoord;
        combinerParameteriNV = recordParameteri;
        combinerInputNV = recordInput;
        combinerOutputNV = recordOutput;
        finalCombinerInputNV = recordFinal;
        combinerCalls.clear();
        texCoordCalls.clear();

        // The working directory moves into the temporary folder, where writeBank puts
        // caldrise.str. It is restored in TearDown.
        savedDirectory = currentDirectory();
        ASSERT_TRUE(setCurrentDirectory(folder.path()));
        // SDL's disk driver writes the mixed output to out.raw in the folder, so no sound hardware
        // is used.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", folder.file("out.raw").c_str(), 1);

        // The scene state as at program start, for the parts a load or frame writes.
        sceneSetupFailed = false;
        soundPlayer = nullptr;
        sceneClock = 0.0f;
        lastTick = 0;
        // The scene globals outlive a test, so this list is deleted and the clock and tick are
        // reset here. GL ignores a name that is not a list, so the call does nothing when no patch
        // was compiled yet.
        glDeleteLists(earthPatchList, 1);

        saver = new Saver;
        saver->quadric = gluNewQuadric();
    }

    // The Saver is deleted before the player it points to. The tick source is reset because tests
    // install a SimulatedClock.
    void TearDown() override
    {
        delete saver;
        delete player;
        // The program never frees its light; a test process loads several times (at most eight
        // lights exist per process).
        delete sceneLight;
        sceneLight = nullptr;
        soundPlayer = nullptr;
        fontTexture = nullptr;
        sceneSetupFailed = false;
        setTickSource({});
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        setCurrentDirectory(savedDirectory);
        fetchExtensionEntryPoints();   // the recorders out, the driver's entry points back
        GLFixture::TearDown();
    }

    // Each sound k becomes one record of mono 16-bit PCM at 22050 Hz. writeBank(6) yields sounds 0
    // to 5, which is every sound the slots use.
    void writeBank(int sounds)
    {
        std::vector<uint8_t> bank;
        for (int k = 0; k < sounds; ++k) {
            const std::vector<uint8_t> samples = soundSamples(k);
            appendSoundRecord(bank, pcmWaveFormat(1, 16, 22050), samples.data(), static_cast<uint32_t>(samples.size()));
        }
        std::ofstream(folder.file("caldrise.str"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    }

    // archiveWithout drops the named entries; with the default empty list, the archive has every
    // entry.
    void giveArchive(const std::vector<std::string>& left = {})
    {
        MemorySource source(archiveWithout(left));
        saver->datFile = new DatFile(source);
    }

    void giveSound()
    {
        // The test owns this player and deletes it in TearDown, not through the Saver.
        player = new DSound;
        saver->sound = player;
    }

    TempFolder folder;
    std::string savedDirectory;
    Saver* saver = nullptr;
    DSound* player = nullptr;   // the host's: deleted after the Saver
};

TEST_F(SetupTest, WithoutAUsableSoundBankTheShowGoesOnInSilence)
{
    giveArchive();
    giveSound();
    // stderr is captured so the test can check that the missing bank is named there, since the
    // load does not throw.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(saver->load()) << "no caldrise.str: no sound, but no error box at every idle call";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("caldrise.str"), std::string::npos) << said;
    EXPECT_EQ(soundPlayer, nullptr) << "the timeline and the captions then play nothing";
    EXPECT_EQ(saver->textures.size(), 13u) << "the rest of the set-up still runs";
}

TEST_F(SetupTest, ReadsTheBankIntoFourteenSlotsAndStartsTheLoops)
{
    writeBank(7);   // a seventh sound is never read
    giveArchive();
    giveSound();
    saver->load();
    ASSERT_EQ(soundPlayer, player);
    ASSERT_NE(player->device, nullptr);
    SoundDevice& device = *player->device;

    // Slots 0 and 1 hold sounds 0 and 1. Slots 2 to 5 hold sound 2, slots 6 to 9 hold sound 3,
    // slots 10 and 11 hold sound 4, and slots 12 and 13 hold sound 5. Only slots 2 and up are
    // playing after the load.
    const int soundOfSlot[14] = {0, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5};
    for (int slot = 0; slot < 14; ++slot) {
        const DSound::Slot& s = player->slots[slot];
        ASSERT_GE(s.buffer, 0) << "slot " << slot;
        EXPECT_EQ(s.samples, soundSamples(soundOfSlot[slot])) << "slot " << slot << " holds sound " << soundOfSlot[slot];
        EXPECT_EQ(device.isPlaying(s.buffer), slot >= 2) << "slot " << slot;
    }
    // A negative buffer marks a slot with no sound.
    EXPECT_LT(player->slots[14].buffer, 0) << "nothing beyond slot 13";

    // Volume, pan and frequency as set-up leaves them, in the units the device keeps.
    for (int slot = 0; slot < 14; ++slot) {
        const int buffer = player->slots[slot].buffer;
        float volume = 0.0f, pan = 0.0f, factor = 1.0f;
        // These are the expected settings. Slots 0 and 1 are at half volume, panned −0.5 and +0.5.
        // Slots 2 to 5 are at volume 0, with pan running −1, −0.5, 0, 0.5 and frequency factors
        // 0.70 to 0.73. For example, slot 4 has pan 0 and factor 0.72. Slots 6 to 13 have pan
        // sin(123 × (slot − 6)), with the angle in radians.
        if (slot < 2) {
            volume = 0.5f;
            pan = slot == 0 ? -0.5f : 0.5f;
        } else if (slot < 6) {
            pan = -1.0f + 0.5f * (slot - 2);
            factor = 0.7f + 0.01f * (slot - 2);
        } else {
            pan = static_cast<float>(std::sin(123.0 * (slot - 6)));
        }
        EXPECT_EQ(device.volume(buffer), DSound::volumeAttenuation(volume)) << "slot " << slot;
        EXPECT_EQ(device.pan(buffer), DSound::panValue(pan)) << "slot " << slot;
        EXPECT_EQ(device.frequency(buffer), DSound::frequencyValue(22050, factor)) << "slot " << slot;
    }
    // Slot 9 gives sin(369) ≈ −0.9906, and panValue stores it as −9906.
    EXPECT_EQ(device.pan(player->slots[9].buffer), -9906) << "sin 369 ≈ −0.9906";
}

TEST_F(SetupTest, BuildsTheThirteenTexturesInOrder)
{
    giveArchive();
    saver->load();   // no sound: no bank is needed
    EXPECT_EQ(soundPlayer, nullptr);

    // The rows follow the order of saver->textures, and each names the global that must point at
    // the same texture. Each row also gives the alpha mode (1 means alpha copies red) and whether
    // the texture is a normal map.
    const struct { const char* entry; int alphaMode; bool normalMap; Texture* variable; } table[] = {
        {"lcloud.bmp", 1, false, cloudLayerTexture}, {"lcloud.bmp", 0, true, cloudLayerNormalMap},
        {"earth.bmp", 1, false, earthTexture},       {"earthBump.bmp", 0, true, earthNormalMap},
        {"hull.bmp", 0, false, hullTexture},         {"foil.bmp", 0, false, foilTexture},
        {"cloud.bmp", 1, false, cloudTexture},       {"font.bmp", 1, false, fontTexture},
        {"lens0.bmp", 1, false, lensTextures[0]},    {"lens1.bmp", 1, false, lensTextures[1]},
        {"lens4.bmp", 1, false, lensTextures[2]},    {"lens5.bmp", 1, false, lensTextures[3]},
        {"lens6.bmp", 1, false, lensTextures[4]},
    };
    ASSERT_EQ(saver->textures.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        const Texture* t = saver->textures[i];
        EXPECT_EQ(t, table[i].variable) << "texture " << i << " (" << table[i].entry << ")";
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->mipmapped) << table[i].entry;
        EXPECT_TRUE(t->uploaded) << table[i].entry << ": uploaded by the load";
        // This is the RGBA pixel at column 3, row 3, at 4 bytes per pixel.
        const uint8_t* p = t->pixels.data() + 4 * (3 * t->width + 3);
        if (table[i].normalMap) {
            // A flat height field: every normal straight up.
            EXPECT_EQ(p[0], 127) << table[i].entry;
            EXPECT_EQ(p[1], 254) << table[i].entry;
            EXPECT_EQ(p[2], 127) << table[i].entry;
        } else {
            // Each fixture picture has its own red value, given by redOf, and a green of 80. The
            // tolerance of 3 allows for mipmap and decoding rounding.
            EXPECT_NEAR(p[0], redOf(table[i].entry), 3) << table[i].entry;
            EXPECT_NEAR(p[1], 80, 3) << table[i].entry;
        }
        if (table[i].alphaMode == 1) EXPECT_EQ(p[3], p[0]) << table[i].entry << ": alpha from red";
        else EXPECT_EQ(p[3], 255) << table[i].entry << ": opaque";
    }
    // lcloud.bmp appears twice in the table: once as a colour texture and once as a normal map.
    // These must be distinct objects.
    EXPECT_NE(saver->textures[0], saver->textures[1]) << "lcloud.bmp makes two textures";
    // Nothing reads the archive's pictures after the load; the textures hold what the show uses.
    for (const char* entry : kEntries)
        EXPECT_EQ(saver->datFile->getBitmap(entry), nullptr) << entry << ": decoded picture still held after the load";
}

// The uploads (GLU's mipmaps on the CPU) belong to the load: a frame that uploads takes long
// enough to show as a jump of the scene clock at the next one.
TEST_F(SetupTest, TheLoadUploadsEveryTextureAndNoFrameUploadsAgain)
{
    giveArchive();
    // A texture is bound beforehand so the test can check that the load puts this binding back
    // afterwards.
    GLuint before = 0;
    glGenTextures(1, &before);
    glBindTexture(GL_TEXTURE_2D, before);
    const uint64_t atStart = textureUploads();
    saver->load();
    EXPECT_EQ(textureUploads() - atStart, 13u) << "one upload per texture, in the load";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), before) << "the load leaves the binding as it found it";

    SimulatedClock clock(1000);
    clock.install();
    // The guard calls restartShow when the test ends, even if an ASSERT returns early, so later
    // tests do not start partway through the show.
    struct Restart {
        ~Restart() { restartShow(); }
    } restart;
    const uint64_t afterLoad = textureUploads();
    // Through every phase to the closing still, a third of a clock unit a frame.
    for (int frame = 0; frame < 110 && sceneClock < 31.0f; ++frame) {
        saver->frame();
        ASSERT_EQ(textureUploads(), afterLoad) << "frame " << frame << " at clock " << sceneClock << " uploaded";
        clock.advance(1000);
    }
    EXPECT_GE(sceneClock, 31.0f) << "the frames reached the closing still";
    glDeleteTextures(1, &before);
}

TEST_F(SetupTest, ConfiguresTheBumpCombinersAndTheDrawingState)
{
    giveArchive();
    saver->load();

    // The general combiner takes the dot product of A and B: the primary colour and texture 1,
    // both expanded to the −1 to 1 range. It writes the result to spare 0, and the C and D outputs
    // are discarded. The final combiner computes A×B + (1 − A)×C + D. With C zero and D = E×F,
    // that is twice spare 0 times texture 0's colour, with alpha taken from texture 0.
    const std::vector<std::vector<GLenum>> expected = {
        {1, GL_NUM_GENERAL_COMBINERS_NV, 1},
        {2, GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_EXPAND_NORMAL_NV, GL_RGB},
        {2, GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB},
        {2, GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_PRIMARY_COLOR_NV, GL_EXPAND_NORMAL_NV, GL_RGB},
        {2, GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB},
        {3, GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE,
         GL_FALSE},
        {4, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
        {4, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
        {4, GL_VARIABLE_G_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA},
        {4, GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
        {4, GL_VARIABLE_F_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
        {4, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
        {4, GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB},
    };
    ASSERT_EQ(combinerCalls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(combinerCalls[i], expected[i]) << "combiner call " << i;

    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], 1.0f) << "current colour " << i;

    // The light sits at (0, 1.5, 10), and both GL_LIGHTING and its own light must be left enabled.
    ASSERT_NE(sceneLight, nullptr);
    EXPECT_EQ(sceneLight->position.x, 0.0f);
    EXPECT_EQ(sceneLight->position.y, 1.5f);
    EXPECT_EQ(sceneLight->position.z, 10.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(sceneLight->light));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SetupTest, CompilesTheEarthPatch)
{
    giveArchive();
    saver->load();
    ASSERT_TRUE(glIsList(earthPatchList));

    // 5000 vertices, both units with the same coordinates, each pair (u + d, v) then (u, v).
    ASSERT_EQ(texCoordCalls.size(), 10000u);
    float minS = 1, maxS = 0, minT = 1, maxT = 0;
    for (size_t i = 0; i < texCoordCalls.size(); i += 2) {
        ASSERT_EQ(texCoordCalls[i].unit, static_cast<GLenum>(GL_TEXTURE0_ARB));
        ASSERT_EQ(texCoordCalls[i + 1].unit, static_cast<GLenum>(GL_TEXTURE1_ARB));
        ASSERT_EQ(texCoordCalls[i].s, texCoordCalls[i + 1].s);
        ASSERT_EQ(texCoordCalls[i].t, texCoordCalls[i + 1].t);
        minS = std::min(minS, texCoordCalls[i].s);
        maxS = std::max(maxS, texCoordCalls[i].s);
        minT = std::min(minT, texCoordCalls[i].t);
        maxT = std::max(maxT, texCoordCalls[i].t);
    }
    // The texture coordinate is 0.5 + parameter / 2. For example, u = −0.5 maps to s = 0.25. The
    // step d = 0.02 in u becomes 0.01 in s, so the pair reads 0.26 then 0.25. Likewise v = 0.48
    // maps to t = 0.74.
    EXPECT_NEAR(texCoordCalls[0].s, 0.26f, 1e-6f) << "first vertex at u + d";
    EXPECT_NEAR(texCoordCalls[2].s, 0.25f, 1e-6f) << "second vertex at u";
    EXPECT_NEAR(texCoordCalls[0].t, 0.25f, 1e-6f);
    EXPECT_NEAR(texCoordCalls[2].t, 0.25f, 1e-6f);
    EXPECT_NEAR(texCoordCalls[4].t, 0.26f, 1e-6f) << "next pair one step on in v";
    EXPECT_NEAR(minS, 0.25f, 1e-6f) << "u from -0.5";
    EXPECT_NEAR(maxS, 0.75f, 1e-5f) << "u up to 0.5";
    EXPECT_NEAR(minT, 0.25f, 1e-6f) << "v from -0.5";
    EXPECT_NEAR(maxT, 0.74f, 1e-5f) << "v only up to 0.48";

    // The list drawn in feedback through an orthographic box around the patch: window x = x + 32,
    // y = y + 32, nothing clipped or culled. 50 strips of 100 vertices make 50 × 49 quads.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);   // feedback colours are lit colours; the patch's own are wanted
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-32, 32, -32, 32, -64, 64);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Feedback returns polygons. A polygon of n vertices counts as n − 2 triangles, so each quad
    // adds 2, giving 4900 in all.
    const auto polygons = capturePolygons([] { glCallList(earthPatchList); });
    size_t triangles = 0;
    for (const FeedbackPolygon& p : polygons) triangles += p.size() - 2;
    EXPECT_EQ(triangles, 50u * 49u * 2u);

    // The vertex nearest to parameters (0, 0) is the origin, the patch's top.
    const FeedbackVertex* top = nullptr;
    float best = 1e9f;
    // The nearest vertex is chosen by the sum of the distances of s and t from 0.5, which is the
    // parameter origin.
    for (const FeedbackPolygon& p : polygons)
        for (const FeedbackVertex& v : p) {
            const float d = std::fabs(v.s - 0.5f) + std::fabs(v.t - 0.5f);
            if (d < best) best = d, top = &v;
        }
    ASSERT_NE(top, nullptr);
    EXPECT_NEAR(top->s, 0.5f, 1e-5f);
    EXPECT_NEAR(top->t, 0.5f, 1e-5f);
    // The orthographic box maps x from −32 to 32 onto the 64-pixel window, so subtracting 32
    // recovers the model coordinate.
    EXPECT_NEAR(top->x - 32, 0.0f, 1e-3f);
    EXPECT_NEAR(top->y - 32, 0.0f, 1e-3f);
    // Its colour: the light direction, (0, 1, 0) turned by 1.4 rad about x, as 0.5 × n + 0.5.
    const Vector3D n = Vector3D(0, 1, 0).rotate(Vector3D(1.4f, 0, 0)).normalize() * 0.5f + Vector3D(0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(top->r, n.x, 1.0f / 255);
    EXPECT_NEAR(top->g, n.y, 1.0f / 255);
    EXPECT_NEAR(top->b, n.z, 1.0f / 255);
}

TEST_F(SetupTest, DestructorReleasesEveryTexture)
{
    giveArchive();
    saver->load();
    // Every texture is bound first, and its name is read after that bind.
    std::vector<GLuint> names;
    for (Texture* t : saver->textures) {
        t->bind();
        names.push_back(t->textureName);
    }
    for (GLuint name : names) ASSERT_TRUE(glIsTexture(name));
    // The Saver is deleted here and the pointer nulled, so TearDown's delete does nothing.
    delete saver;
    saver = nullptr;
    for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << "texture " << name;
}

TEST_F(SetupTest, MissingArchiveIsReportedOnceThenFramesStayBlack)
{
    // The bank and the player are both present, so a null device afterwards shows the load stopped
    // at the archive before reading the bank.
    writeBank(6);
    giveSound();
    try {
        saver->load();
        FAIL() << "load went on without the archive";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can't find Caldrise.dat");
    }
    EXPECT_TRUE(sceneSetupFailed);
    EXPECT_EQ(soundPlayer, nullptr) << "nothing was started";
    EXPECT_EQ(player->device, nullptr) << "the bank was not read";

    // The flag set by the failed load makes a second load return without throwing.
    EXPECT_NO_THROW(saver->load()) << "the host's retry ends quietly";
    // The buffer is cleared to red so that the black read-back proves the frame drew over it.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    saver->frame();
    const Pixel p = readPixel(kSize / 2, kSize / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(sceneClock, 0.0f) << "the show does not run";
    EXPECT_TRUE(saver->textures.empty());
}

TEST_F(SetupTest, MissingImagesAreNamed)
{
    // In the second case the message lists lcloud.bmp before font.bmp, whatever order the missing
    // names are given in.
    const struct { std::vector<std::string> left; std::string message; } cases[] = {
        {{"earth.bmp"}, "Can't find earth.bmp in Caldrise.dat"},
        {{"font.bmp", "lcloud.bmp"}, "Can't find lcloud.bmp, font.bmp in Caldrise.dat"},
    };
    for (const auto& c : cases) {
        // The flag is reset for each case, because a failed load sets it, and the next load would
        // otherwise return quietly without throwing. The old archive is deleted before it is
        // replaced.
        sceneSetupFailed = false;
        delete saver->datFile;
        saver->datFile = nullptr;
        giveArchive(c.left);
        try {
            saver->load();
            FAIL() << "load went on without " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_TRUE(saver->textures.empty());
    }
}

TEST_F(SetupTest, FramesAdvanceTheClockAndMixTheLoops)
{
    writeBank(6);
    giveArchive();
    giveSound();
    saver->load();
    SimulatedClock clock(123456);
    clock.install();

    // The first frame has no earlier tick: it counts as a 0.01 s step, giving a frameStep of 0.3
    // and a clock of 0.003. After that, 1000 ms gives a frameStep of 30 and adds 0.3.
    saver->frame();
    EXPECT_NEAR(sceneClock, 0.003f, 1e-7f) << "first frame: step 0.01 s, frameStep 0.3";
    EXPECT_EQ(lastTick, 123456u);
    // The mix measures the distance the previous frame left; the sequence moves the station after.
    const float distance = (stationPosition - cameraEye).length();
    clock.advance(1000);
    saver->frame();
    EXPECT_NEAR(sceneClock, 0.303f, 1e-6f) << "1000 ms: frameStep 30, clock + 0.3";

    const SoundMix mix = soundMix(sceneClock, distance);
    SoundDevice& device = *player->device;
    for (int slot = 2; slot < 14; ++slot) {
        const int buffer = player->slots[slot].buffer;
        EXPECT_EQ(device.volume(buffer), DSound::volumeAttenuation(mix.volume[slot])) << "slot " << slot;
        // Slots for which setsFrequency is false keep the bank's rate of 22050.
        const uint32_t rate = SoundMix::setsFrequency(slot) ? DSound::frequencyValue(22050, mix.frequency[slot]) : 22050;
        EXPECT_EQ(device.frequency(buffer), rate) << "slot " << slot;
    }
    EXPECT_GT(device.volume(player->slots[2].buffer), -5000) << "the station sound is fading in";
    // Slot 0 still has the half volume set at the load, because frames mix only slots 2 to 13.
    EXPECT_EQ(device.volume(player->slots[0].buffer), DSound::volumeAttenuation(0.5f)) << "the captions' slots are left alone";
}

}  // namespace
