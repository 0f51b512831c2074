// The programs' own resources: the product picture of the about dialog and the window icon, as 8-bit
// bitmaps in OUTDIR/resources/ (the windowed program embeds them when it is built).
#include "tools/forge/forge.h"
#include "tools/forge/system/title_art.h"

namespace forge {
namespace {

IndexedPicture product_picture() { return quantise(paint_product_picture(), 0, 256); }

// Entry 0 is the icon's transparent colour; the emblem takes the other 255.
IndexedPicture icon_picture()
{
    std::vector<float> coverage;
    RgbImage art = paint_icon(coverage);
    std::vector<bool> inside(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i)
        inside[i] = coverage[i] >= 0.5f;
    return quantise(art, 1, 255, &inside);
}

const Registration system_resources("system-resources", 0, [](const std::filesystem::path& outdir) {
    std::filesystem::create_directories(outdir / "resources");
    IndexedPicture product = product_picture();
    save_bmp(outdir / "resources" / "product.bmp", product);
    save_png_preview(outdir / "preview" / "product.png", product);
    IndexedPicture icon = icon_picture();
    save_bmp(outdir / "resources" / "icon.bmp", icon);
    save_png_preview(outdir / "preview" / "icon.png", icon, 4);
});

}  // namespace
}  // namespace forge
