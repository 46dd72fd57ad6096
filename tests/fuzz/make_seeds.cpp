// Makes the fuzzers' seed corpora from the forge's own data files: small copies of what the
// saver reads (pictures shrunk to a few pixels, sounds cut to a few frames), so that every
// execution is cheap and the fuzzer starts from inputs of the right shape.
//
//   fuzz-seed-maker DATA_FOLDER SEED_FOLDER
//
// writes SEED_FOLDER/{archive,jpeg,soundbank,wave,pnm}/*. The text formats' seeds are committed
// under tests/fuzz/seeds.

#include "str_commands.cpp"   // waveBytes: the tool's own WAV writer

#include "assets/datformat.h"
#include "assets/jpeg.h"
#include "jpegencode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 16;   // pixels, the longer side of a shrunk picture
constexpr int kQuality = 75;
constexpr uint32_t kFrames = 48;   // sample frames kept of each sound

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw Exception("Cannot write file " + file.string());
}

std::vector<DatEntry> readArchive(const fs::path& file)
{
    FileSource in(file.string());
    return readDatEntries(in);
}

// Point-sampled down to kSide pixels on the longer side.
Bitmap shrink(const Bitmap& picture, int bits)
{
    const int longer = std::max(picture.width, picture.height);
    const int w = std::max(1, picture.width * kSide / longer), h = std::max(1, picture.height * kSide / longer);
    Bitmap small(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bitmap::Colour c = picture.colourAt(x * picture.width / w, y * picture.height / h);
            uint8_t* d = small.row(y) + static_cast<size_t>(x) * small.bytesPerPixel();
            if (bits == 8) {
                d[0] = static_cast<uint8_t>((c.red + c.green + c.blue) / 3);
            } else {
                d[0] = c.blue;
                d[1] = c.green;
                d[2] = c.red;
            }
        }
    return small;
}

std::vector<uint8_t> pnmBytes(const Bitmap& picture, const std::string& comment)
{
    const bool grey = picture.bitsPerPixel == 8;
    const std::string header = std::string(grey ? "P5\n" : "P6\n") + "# " + comment + "\n" +
                               std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Bitmap::Colour c = picture.colourAt(x, y);
            if (grey) {
                out.push_back(c.red);
            } else {
                out.insert(out.end(), {c.red, c.green, c.blue});
            }
        }
    return out;
}

std::string stem(const std::string& name)
{
    return name.substr(0, name.find('.'));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seed-maker DATA_FOLDER SEED_FOLDER\n");
        return 2;
    }
    const fs::path data = argv[1], seeds = argv[2];
    try {
        // Pictures: every image entry of both archives, shrunk; as JPEG, PPM and (two) PGM.
        std::vector<DatEntry> logo, scene;
        for (const char* archive : {"logo.dat", "Caldrise.dat"}) {
            std::vector<DatEntry>& small = std::string(archive) == "logo.dat" ? logo : scene;
            for (const DatEntry& entry : readArchive(data / archive)) {
                if (datKindOf(entry.name) != DatKind::image) continue;
                const auto picture = decodeJpeg(entry.payload.data(), entry.payload.size());
                const Bitmap colour = shrink(*picture, 24);
                const std::vector<uint8_t> jpeg = encodeJpeg(colour, kQuality);
                writeFile(seeds / "jpeg" / (stem(entry.name) + ".jpg"), jpeg);
                writeFile(seeds / "pnm" / (stem(entry.name) + ".ppm"), pnmBytes(colour, entry.name));
                small.push_back({entry.name, jpeg});
                if (entry.name == "earthBump.bmp" || entry.name == "smoke.bmp") {
                    const Bitmap grey = shrink(*picture, 8);
                    writeFile(seeds / "pnm" / (stem(entry.name) + ".pgm"), pnmBytes(grey, entry.name));
                    writeFile(seeds / "jpeg" / (stem(entry.name) + "-grey.jpg"), encodeJpeg(grey, kQuality));
                }
            }
        }
        // Archives: the logo archive whole; the scene archive in threes, one of them with a mesh
        // entry and an entry of a kind without payload, the entries the format allows beside
        // pictures; and the empty archive.
        writeFile(seeds / "archive" / "logo.dat", writeDatArchive(logo));
        for (size_t i = 0; i < scene.size(); i += 3) {
            std::vector<DatEntry> part(scene.begin() + static_cast<long>(i),
                                       scene.begin() + static_cast<long>(std::min(i + 3, scene.size())));
            if (i == 0) {
                std::vector<uint8_t> mesh(8 + 3 * kDatPointBytes + kDatFaceBytes, 0);
                mesh[0] = 3;   // three points, one face
                mesh[4] = 1;
                part.insert(part.begin() + 1, {{"tri.off", mesh}, {"readme.txt", {}}});
            }
            writeFile(seeds / "archive" / ("scene" + std::to_string(i / 3) + ".dat"), writeDatArchive(part));
        }
        writeFile(seeds / "archive" / "empty.dat", writeDatArchive({}));

        // Sounds: every record of the bank cut to a few frames, as a bank of one record and as a
        // WAV file; a bank of all of them; and one stereo and one 8-bit variant.
        FileSource bank((data / "caldrise.str").string());
        std::vector<uint8_t> all;
        for (int k = 1; bank.remaining() > 0; ++k) {
            SoundRecord record;
            std::string problem;
            if (!readSoundRecord(bank, record, &problem)) throw Exception("caldrise.str: " + problem);
            record.samples.resize(std::min<size_t>(record.samples.size(), kFrames * record.format.blockAlignment));
            std::vector<uint8_t> one;
            appendSoundRecord(one, record.format, record.samples.data(), static_cast<uint32_t>(record.samples.size()));
            writeFile(seeds / "soundbank" / ("sound" + std::to_string(k) + ".str"), one);
            writeFile(seeds / "wave" / ("sound" + std::to_string(k) + ".wav"), waveBytes(record));
            all.insert(all.end(), one.begin(), one.end());
            if (k == 1) {
                SoundRecord stereo = record;
                stereo.format = pcmWaveFormat(2, 16, record.format.samplesPerSecond);
                writeFile(seeds / "wave" / "stereo.wav", waveBytes(stereo));
                SoundRecord narrow = record;
                narrow.format = pcmWaveFormat(1, 8, 11025);
                writeFile(seeds / "wave" / "narrow.wav", waveBytes(narrow));
            }
        }
        writeFile(seeds / "soundbank" / "all.str", all);
    } catch (const Exception& e) {
        std::fprintf(stderr, "fuzz-seed-maker: %s\n", e.what());
        return 1;
    }
    return 0;
}
