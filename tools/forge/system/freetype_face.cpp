/*
 * Owns a FreeType library and one face for the object's lifetime; each render replaces the glyph
 * held in the face's slot.
 */
#include "tools/forge/system/freetype_face.h"

#include <stdexcept>
#include <string>

namespace forge {

FreeTypeFace::FreeTypeFace(const std::filesystem::path& file, int pixel_size)
{
    if (FT_Init_FreeType(&library_) != 0)
        throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
        // The destructor does not run when a constructor throws, so the library is released here.
        FT_Done_FreeType(library_);
        throw std::runtime_error("cannot open the font " + file.string() + " (package fonts-dejavu-core)");
    }
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size));
}

FreeTypeFace::~FreeTypeFace()
{
    // The face goes first, since closing the library also destroys its faces.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

void FreeTypeFace::render(unsigned long code, bool monochrome) const
{
    FT_Int32 flags = FT_LOAD_RENDER | (monochrome ? FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(face_, code, flags) != 0)
        throw std::runtime_error("FreeType cannot render character " + std::to_string(code));
}

}  // namespace forge
