// The programs' own resources: the product picture of the about dialog and the window icon, as 8-bit
// bitmaps in OUTDIR/resources/ (the windowed program embeds them when it is built), and the icon as a PNG
// for the desktop's icon theme.
#include "platform/png/png_file.h"
#include "tools/forge/art/kit/preview.h"
#include "tools/forge/art/kit/quantise.h"
#include "tools/forge/forge.h"
#include "tools/forge/system/bmp_file.h"
#include "tools/forge/system/title_art.h"

#include <stdexcept>

namespace forge {
namespace {

// How much of a pixel's colour error the dithering passes on.
constexpr float DITHER = 0.8f;

Picture product_picture()
{
    RgbImage art = paint_product_picture();
    Palette palette{};
    PaletteSource source{&art};
    design_palette({&source, 1}, palette, 0, 256);
    return quantise(art, palette, 0, 255, DITHER);
}

// Entry 0 is the icon's transparent colour; the emblem takes the other 255.
Picture icon_picture()
{
    std::vector<float> coverage;
    RgbImage art = paint_icon(coverage);
    Palette palette{};
    PaletteSource source{&art, &coverage};
    design_palette({&source, 1}, palette, 1, 255);
    Picture picture = quantise(art, palette, 1, 255, DITHER);
    for (size_t i = 0; i < coverage.size(); ++i)
        if (coverage[i] < 0.5f)
            picture.pixels[i] = 0;
    return picture;
}

RgbImage enlarged(const RgbImage& image, int factor)
{
    RgbImage out(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = image.at(x / factor, y / factor);
    return out;
}

const Registration system_resources("system-resources", 0, [](const std::filesystem::path& outdir) {
    std::filesystem::create_directories(outdir / "resources");
    Picture product = product_picture();
    save_bmp(outdir / "resources" / "product.bmp", product);
    save_png(outdir / "preview" / "product.png", to_rgb(product));
    Picture icon = icon_picture();
    save_bmp(outdir / "resources" / "icon.bmp", icon);
    // The desktop's copy of the icon (installed into the icon theme), entry 0 transparent as in the window's.
    if (!write_indexed_png((outdir / "resources" / "icon.png").string(), icon.width, icon.height, icon.pixels,
                           widen_palette(icon.palette), {.transparent_index = 0}))
        throw std::runtime_error("cannot write the icon");
    save_png(outdir / "preview" / "icon.png", enlarged(to_rgb(icon), 4));
});

}  // namespace
}  // namespace forge
