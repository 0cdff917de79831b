#include "ui/fontstore/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>

#include "framework/errors/errors.h"
#include "framework/text/text.h"
#include "ui/raster/raster.h"

namespace nuvrel::fontstore {

namespace {

// FreeType allows faces to be used on different threads, but creating and destroying them
// changes the shared library object, so those steps are serialized. The library lives while
// any face does, and goes once the module is unloaded (or the process ends) and its last face is
// gone, whichever comes last: a host that unloads the module, as LV2 hosts do with a closed UI's
// binary, gets it all back, and a face held by another static object may still be destroyed
// after the module's own statics. Trivially destructible, so it outlasts every static.
struct libraryState {
  std::mutex m;
  FT_Library lib = nullptr;
  size_t faces = 0;
  bool unloading = false;

  // With m held.
  void releaseIfDone() {
    if (!unloading || faces != 0 || !lib) return;
    FT_Done_FreeType(lib);
    lib = nullptr;
  }
};
static_assert(std::is_trivially_destructible_v<libraryState>);
constinit libraryState library;

struct unloadWatch {
  ~unloadWatch() {
    std::lock_guard lock(library.m);
    library.unloading = true;
    library.releaseIfDone();
  }
} watch;

// With library.m held: the library for one more face.
FT_Library acquireLibrary() {
  if (!library.lib) {
    if (FT_Error err = FT_Init_FreeType(&library.lib))
      errors::Panic(errors::New(text::Sprintf("fontstore: start FreeType: error %d", err)));
  }
  library.faces++;
  return library.lib;
}

// With library.m held: one face fewer.
void releaseLibrary() {
  library.faces--;
  library.releaseIfDone();
}

inline FT_Face ft(void* f) { return static_cast<FT_Face>(f); }

// Calls fn(glyph index, pen before the glyph) for each character and returns the final pen.
template <class Fn>
int64_t walk(FT_Face face, std::string_view text, int64_t pen, Fn&& fn) {
  bool kerning = FT_HAS_KERNING(face);
  FT_UInt prev = 0;
  for (size_t i = 0; i < text.size();) {
    FT_UInt gi = FT_Get_Char_Index(face, text::NextRune(text, i));
    if (kerning && prev && gi) {
      FT_Vector delta{};
      if (FT_Get_Kerning(face, prev, gi, FT_KERNING_UNFITTED, &delta) == 0) pen += delta.x;
    }
    fn(gi, pen);
    FT_Fixed adv = 0;
    if (FT_Get_Advance(face, gi, FT_LOAD_NO_HINTING, &adv) == 0) pen += (int64_t(adv) + 512) >> 10;
    prev = gi;
  }
  return pen;
}

}  // namespace

Face::Face(std::span<const uint8_t> data, double pixelSize) {
  FT_Face f = nullptr;
  {
    std::lock_guard lock(library.m);
    FT_Error err = FT_New_Memory_Face(acquireLibrary(), data.data(), FT_Long(data.size()), 0, &f);
    if (err) {
      releaseLibrary();
      errors::Panic(errors::New(text::Sprintf("fontstore: parse font: FreeType error %d", err)));
    }
  }
  face_ = f;
  // TrueType scaling needs at least one pixel per em.
  if (!(pixelSize >= 1))
    size64_ = 64;
  else if (pixelSize > 1e5)
    size64_ = int64_t(64e5);
  else
    size64_ = int64_t(pixelSize * 64 + 0.5);
  FT_Size_RequestRec req{};
  req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  req.width = FT_Long(size64_);
  req.height = FT_Long(size64_);
  if (FT_Error err = FT_Request_Size(f, &req)) {
    std::lock_guard lock(library.m);
    FT_Done_Face(f);
    releaseLibrary();
    face_ = nullptr;
    errors::Panic(errors::New(text::Sprintf("fontstore: set size %g: FreeType error %d", pixelSize, err)));
  }
  double scale = double(size64_) / 64.0 / f->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
    capHeight_ = os2->sCapHeight * scale;
  } else if (FT_Load_Char(f, 'H', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&f->glyph->outline, &box);
    capHeight_ = box.yMax / 64.0;
  }
}

Face::~Face() {
  if (!face_) return;
  std::lock_guard lock(library.m);
  FT_Done_Face(ft(face_));
  releaseLibrary();
}

Face::Face(Face&& other) noexcept
    : face_(std::exchange(other.face_, nullptr)), size64_(other.size64_), capHeight_(other.capHeight_) {}

Face& Face::operator=(Face&& other) noexcept {
  if (this != &other) {
    Face gone(std::move(*this));
    face_ = std::exchange(other.face_, nullptr);
    size64_ = other.size64_;
    capHeight_ = other.capHeight_;
  }
  return *this;
}

bool Face::HasKerning() const { return face_ && FT_HAS_KERNING(ft(face_)); }

int64_t Face::Advance(std::string_view text) const {
  if (!face_) return 0;
  return walk(ft(face_), text, 0, [](FT_UInt, int64_t) {});
}

void Face::Draw(raster::Image& img, std::string_view text, int64_t penX, int baselineY,
                raster::Color color) const {
  if (!face_ || img.Empty() || color.A == 0) return;
  FT_Face f = ft(face_);
  walk(f, text, penX, [&](FT_UInt gi, int64_t pen) {
    if (FT_Load_Glyph(f, gi, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    // Render at the pen's fraction of a pixel so glyphs sit where the advances put them.
    FT_Outline_Translate(&slot->outline, FT_Pos(pen & 63), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    int64_t left = (pen >> 6) + slot->bitmap_left;
    int64_t top = int64_t(baselineY) - slot->bitmap_top;
    for (unsigned r = 0; r < bm.rows; r++) {
      int64_t y = top + r;
      if (y < 0 || y >= img.Height) continue;
      const uint8_t* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
      uint8_t* row = img.Row(int(y));
      for (unsigned c = 0; c < bm.width; c++) {
        int64_t x = left + c;
        if (x < 0 || x >= img.Width || src[c] == 0) continue;
        uint8_t w = uint8_t((uint32_t(src[c]) * color.A + 127) / 255);
        raster::BlendPixel(row + 4 * x, raster::Color{color.R, color.G, color.B, w});
      }
    }
  });
}

double Face::Ascender() const {
  if (!face_) return 0;
  FT_Face f = ft(face_);
  return f->ascender * (double(size64_) / 64.0) / f->units_per_EM;
}

double Face::Descender() const {
  if (!face_) return 0;
  FT_Face f = ft(face_);
  return f->descender * (double(size64_) / 64.0) / f->units_per_EM;
}

double Face::CapHeight() const { return capHeight_; }

}  // namespace nuvrel::fontstore
