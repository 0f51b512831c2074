// A FreeType face opened at a pixel size, for the forge's lettering and fonts.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

namespace forge {

// DejaVu, from Debian's fonts-dejavu-core package (freely licensed).
inline const std::filesystem::path DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class FreeTypeFace {
public:
    // Throws std::runtime_error when FreeType or the font file cannot be opened.
    FreeTypeFace(const std::filesystem::path& file, int pixel_size);
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face face() const { return face_; }
    int ascender() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
    // Loads and renders one character (monochrome or 8-bit coverage) into face()->glyph.
    void render(unsigned long code, bool monochrome) const;

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace forge
