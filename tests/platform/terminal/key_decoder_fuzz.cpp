// Fuzz target for the key decoder, built with libFuzzer under Clang; the
// property itself is also run on pseudo-random input by key_decoder_test.
#include "tests/platform/terminal/key_decoder_fuzz.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using quendle::platform::Key;
using quendle::platform::KeyDecoder;
using quendle::platform::KeyReading;

// A plain character must carry scan code 0; an extended key must be one of the named scan codes or
// that of an Alt letter.
bool isPcKey(Key key) {
    if (!key.isExtended()) return key.scan == 0;
    constexpr std::uint8_t kNamed[] = {15, 59,  60,  61,  62,  63,  64,  65,  66, 67,
                                       68, 71,  72,  73,  75,  77,  79,  80,  81, 82,
                                       83, 115, 116, 117, 118, 119, 132, 133, 134};
    for (auto scan : kNamed) {
        if (key.scan == scan) return true;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (key.scan == Key::altScanCode(letter)) return true;
    }
    return false;
}

// Feeds the bytes in pieces and takes the keys out after each one. The piece length must be at
// least 1, or the loop would not advance.
std::vector<Key> decodeInPieces(std::string_view bytes, std::size_t pieceLength,
                                KeyReading reading) {
    KeyDecoder decoder;
    decoder.setReading(reading);
    KeyDecoder::TimePoint at{};
    std::vector<Key> keys;
    for (std::size_t i = 0; i < bytes.size(); i += pieceLength) {
        decoder.feed(bytes.substr(i, pieceLength), at);
        // One millisecond short of the timeout, so no gap between pieces ends a sequence.
        at += KeyDecoder::kSequenceTimeout - std::chrono::milliseconds{1};
        while (auto key = decoder.next()) keys.push_back(*key);
    }
    // The Alt wait is added so that an Esc pending in the commands reading is settled too.
    decoder.expire(at + KeyDecoder::kAltEscapeTimeout);
    while (auto key = decoder.next()) keys.push_back(*key);
    // Nothing may stay pending for good: a key marks it.
    if (decoder.deadline()) keys.push_back(Key::extended(0));
    return keys;
}

}  // namespace

namespace quendle::test {

bool keyDecoderHolds(std::string_view input) {
    if (input.empty()) return true;
    std::string_view bytes = input.substr(1);
    for (KeyReading reading : {KeyReading::Line, KeyReading::Commands}) {
        // A length one above the size gives a single piece, and is not 0 even when no bytes follow
        // the first.
        auto whole = decodeInPieces(bytes, bytes.size() + 1, reading);
        // The remainder plus 1 gives pieces of 1 to 8 bytes: a first byte of 27 leaves 3, so the
        // rest is cut into fours.
        auto pieces = decodeInPieces(bytes, static_cast<unsigned char>(input[0]) % 8u + 1, reading);
        if (whole != pieces) return false;
        for (Key key : whole) {
            if (!isPcKey(key)) return false;
        }
    }
    return true;
}

}  // namespace quendle::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer records an abort as a failing input; 0 is the normal return.
    if (!quendle::test::keyDecoderHolds(
            std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::abort();
    }
    return 0;
}
