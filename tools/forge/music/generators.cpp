// Registers the four modules of the show with the forge: each writes its module and a spectrogram.
#include "tools/forge/forge.h"
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace forge {
namespace {

// Saves the finished module under its own name, then draws the spectrogram from the same bytes, so
// the picture shows exactly what was saved. ".png" is added after the full name: X.S3M gives
// preview/X.S3M.png.
void publish(const std::filesystem::path& outdir, const char* name, const std::vector<uint8_t>& bytes)
{
    save_file((outdir / name).string(), bytes);
    write_spectrogram(outdir / "preview" / (std::string(name) + ".png"), bytes);
}

// The opening is the one module converted and written as MTM; the other three go through the S3M
// pair.
const Registration opening(OPENING_MODULE, 50, [](const std::filesystem::path& outdir) {
    publish(outdir, OPENING_MODULE, write_mtm(to_mtm(compose_opening())));
});
const Registration morph(MORPH_MODULE, 50, [](const std::filesystem::path& outdir) {
    publish(outdir, MORPH_MODULE, write_s3m(to_s3m(compose_morph())));
});
const Registration planet_scan(PLANET_SCAN_MODULE, 50, [](const std::filesystem::path& outdir) {
    publish(outdir, PLANET_SCAN_MODULE, write_s3m(to_s3m(compose_planet_scan())));
});
const Registration finale(ROAD_MODULE, 50, [](const std::filesystem::path& outdir) {
    publish(outdir, ROAD_MODULE, write_s3m(to_s3m(compose_finale())));
});

}  // namespace
}  // namespace forge
