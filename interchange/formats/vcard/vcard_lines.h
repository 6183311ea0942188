// The content lines of vCard text: physical lines unfolded, then split into
// group, name, parameters and value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interchange/text/byte_stream.h"
#include "interchange/text/text_scan.h"

namespace quendle::interchange {

// The content lines of a stream, read piece by piece: a line's name and
// parameters are read first, so that its value can be read or passed over
// without being held. A physical line ends at LF, CR LF, CR CR LF or a lone
// CR; a line that begins with a blank or a tab continues the one before.
class ContentLines {
public:
    explicit ContentLines(ByteStream& in) : in_(in) {}

    // Moves to the next line that is not blank; false at the end. `number` is
    // the physical line it starts on.
    bool next(std::size_t& number);
    // The line begun, when it is at hand whole and goes on on no other line:
    // a view of it that lasts until the next call, without its line end.
    // takeWhole() then passes it; otherwise it is read as below.
    bool peekWhole(std::string_view& line);
    void takeWhole();
    // The line's group, name and parameters, unfolded, up to the first ":"
    // outside quoted parameter values (which is passed). False when the line
    // ends first or they pass `limit` bytes; `head` then holds what was read.
    bool readHead(std::string& head, std::size_t limit);
    // The value, unfolded and, when `softBreaks` (quoted-printable), joined
    // at an "=" that ends a physical line. False when it passes `limit`
    // bytes: `value` then holds the first ones and the rest is passed.
    bool readValue(std::string& value, std::size_t limit, bool softBreaks);
    // Passes the value over, whatever its length.
    void skipValue(bool softBreaks);
    // vCard 2.1 keeps the blank that begins a folded line; 3.0 and 4.0 drop it.
    void keepFoldBlank(bool keep) { keepFoldBlank_ = keep; }
    // The physical line being read.
    std::size_t lineNumber() const { return number_; }

private:
    std::string_view piece(bool& ended);
    void endPhysical();
    bool continues(bool softBreak);
    template <typename Take>
    void walkValue(bool softBreaks, Take take);

    ByteStream& in_;
    std::size_t number_ = 0;
    bool keepFoldBlank_ = false;
    std::size_t wholeLength_ = 0;   // of the line peekWhole gave, its line end with it
    std::size_t wholeLoneCrs_ = 0;  // the CRs after that line end that end lines alone
    // The CRs next in the stream known to end lines alone, so that a run of
    // them is looked over once, not again at each of its lines.
    std::size_t loneCrs_ = 0;
};

struct ContentLine {
    std::string_view group;
    std::string_view name;
    std::string_view parameters;  // from the first ";" to the ":", empty when none
    std::string_view value;
};

// Splits a content line; false when it has no ":" after its name.
bool splitContentLine(std::string_view line, ContentLine& out);

// What a reader needs to know of a property's parameters.
struct Parameters {
    bool quotedPrintable = false;  // ENCODING=QUOTED-PRINTABLE, or 2.1's bare form
    std::string_view charset;      // CHARSET=..., empty when none
    bool uriValue = false;         // VALUE=uri, as 4.0 gives a phone ("tel:...")
    // PREF=n (4.0), TYPE=pref (3.0) or a bare PREF (2.1) rank 1, the highest;
    // a property without any ranks last.
    int preference = kUnpreferred;

    static constexpr int kUnpreferred = 101;
};

// Reads parameters as splitContentLine gives them, quoted values included.
Parameters readParameters(std::string_view parameters);

}  // namespace quendle::interchange
