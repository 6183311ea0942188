/*
 * Converts the 128 upper-half characters through iconv once, when an encoder is built, and then
 * encodes text by table lookup alone. The constructor takes each byte to its Unicode character and
 * that to the character set's bytes. cardTextForTerminal() keeps one encoder for the whole process
 * and replaces control characters after encoding.
 */
#include "platform/screen/cp437_encoder.h"

#include <iconv.h>

#include "platform/os/terminal_text.h"
#include "platform/screen/cp437.h"

namespace quendle::platform {

namespace {

constexpr const char* kUtf8 = "UTF-8";
constexpr char kMissing = '?';

// One open conversion from UTF-32 (big-endian, so no byte order mark is needed).
class Conversion {
public:
    explicit Conversion(const std::string& charset)
        : cd_(::iconv_open(charset.c_str(), "UTF-32BE")) {
        // If UTF-8 cannot be opened either, cd_ stays invalid and convert() gives "?" for every
        // character.
        if (cd_ == invalid()) cd_ = ::iconv_open(kUtf8, "UTF-32BE");
    }
    ~Conversion() {
        if (cd_ != invalid()) ::iconv_close(cd_);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    std::string convert(char32_t c) {
        if (cd_ == invalid()) return std::string(1, kMissing);
        // Highest byte first, as UTF-32BE wants: U+00FC goes in as 00 00 00 FC and comes out in
        // UTF-8 as C3 BC.
        char in[4] = {static_cast<char>(c >> 24), static_cast<char>(c >> 16),
                      static_cast<char>(c >> 8), static_cast<char>(c)};
        char out[16];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = sizeof in;
        std::size_t outLeft = sizeof out;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // The reset above clears what a failed character left behind. The second call here adds
        // any bytes a stateful character set needs to return to its initial state, so each table
        // entry can stand alone in a string.
        if (::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            ::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::string(1, kMissing);
        }
        return std::string(out, static_cast<std::size_t>(outPtr - out));
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

}  // namespace

Cp437Encoder::Cp437Encoder(const std::string& charset) {
    Conversion conversion(charset);
    for (std::size_t i = 0; i < upperHalf_.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(128 + i);
        // 255, drawn as a plain blank on the card screen, is the no-break space.
        upperHalf_[i] = conversion.convert(byte == 255 ? U'\u00A0' : cp437ToUnicode(byte));
    }
}

Cp437Encoder Cp437Encoder::forLocale() {
    return Cp437Encoder(terminalCharset());
}

std::string Cp437Encoder::encode(std::string_view cp437) const {
    std::string shown;
    shown.reserve(cp437.size());
    for (char c : cp437) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 128) {
            shown += c;
        } else {
            // An entry may be several bytes long, so the result can outgrow the space reserved.
            shown += upperHalf_[byte - 128];
        }
    }
    return shown;
}

std::string cardTextForTerminal(std::string_view cp437) {
    static const Cp437Encoder encoder = Cp437Encoder::forLocale();
    return withoutControls(encoder.encode(cp437));
}

}  // namespace quendle::platform
