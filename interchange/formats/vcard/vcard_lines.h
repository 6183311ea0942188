// The content lines of vCard text: physical lines unfolded, then split into
// group, name, parameters and value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interchange/text/text_scan.h"

namespace quendle::interchange {

class ContentLines {
public:
    explicit ContentLines(std::string_view text);

    // The next logical line, unfolded, and the line it starts on; false at the
    // end. The view lasts until the next call.
    bool next(std::string_view& line, std::size_t& number);
    // Joins the following physical line to `line` (a quoted-printable soft
    // line break, its "=" already dropped); false at the end.
    bool joinNext(std::string& line);
    // vCard 2.1 keeps the blank that begins a folded line; 3.0 and 4.0 drop it.
    void keepFoldBlank(bool keep) { keepFoldBlank_ = keep; }

private:
    std::string_view physical();
    bool atFold() const;

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    bool keepFoldBlank_ = false;
    std::string unfolded_;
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
