#include "platform/pages/print_fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <memory>

#include "platform/os/error.h"
#include "platform/screen/cp437.h"

namespace quendle::platform {

namespace {

constexpr const char* kWanted = "DejaVu Sans Mono,monospace";

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;
using FontSet = std::unique_ptr<FcFontSet, FontSetFree>;

// Every byte the printer draws: all but the control codes 0-31 and 127.
bool coversCp437(const FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        if (FcCharSetHasChar(chars, glyph) == FcFalse) return false;
    }
    return true;
}

bool monospaced(const FcPattern* font) {
    int spacing = 0;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
           spacing == FC_MONO;
}

Pattern configured(Pattern pattern) {
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

Error noFont() {
    return Error(code::kDeviceUnavailable,
                 "no monospaced font with every CP437 character is installed");
}

// The family of the first font that fits, in fontconfig's order.
std::string chooseFamily() {
    Pattern wanted = configured(Pattern(FcNameParse(reinterpret_cast<const FcChar8*>(kWanted))));
    FcResult result = FcResultNoMatch;
    FontSet fonts(FcFontSort(nullptr, wanted.get(), FcFalse, nullptr, &result));
    if (!fonts) throw noFont();
    for (int i = 0; i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        FcChar8* family = nullptr;
        if (monospaced(font) && coversCp437(font) &&
            FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
            return reinterpret_cast<const char*>(family);
        }
    }
    throw noFont();
}

// The family in `weight`; fontconfig marks a bold it has to make up as
// emboldened, and cairo draws it so.
cairo_font_face_t* faceOf(const std::string& family, int weight) {
    Pattern wanted(FcPatternCreate());
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(wanted.get(), FC_WEIGHT, weight);
    wanted = configured(std::move(wanted));
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, wanted.get(), &result));
    if (!font) throw noFont();
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.get());
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        throw noFont();
    }
    return face;
}

struct FaceFree {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using Face = std::unique_ptr<cairo_font_face_t, FaceFree>;

class Faces {
public:
    Faces()
        : family_(chooseFamily()),
          regular_(faceOf(family_, FC_WEIGHT_REGULAR)),
          bold_(faceOf(family_, FC_WEIGHT_BOLD)),
          faces_{regular_.get(), bold_.get(), family_} {}

    const PrintFaces& faces() const { return faces_; }

private:
    std::string family_;
    Face regular_;
    Face bold_;
    PrintFaces faces_;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a little of its configuration until FcFini(), which a
// program that may still hold fonts cannot call; the leak checker is told,
// and keeps quiet about it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

const PrintFaces& printFaces() {
    static const Faces faces;
    return faces.faces();
}

}  // namespace quendle::platform
