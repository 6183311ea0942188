// The export utilities' reader on any card file: it never fails, every field
// keeps within its width, and the loop the frame runs always ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cardfile/text_stream_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    std::fwrite(data, 1, size, file);
    std::fflush(file);
    ::lseek(::fileno(file), 0, SEEK_SET);
    quendle::cardfile::TextStreamReader reader(file);
    std::size_t records = 0;
    while (!reader.atEnd()) {
        auto record = reader.readRecord();
        std::size_t length = 0;
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (record[i].size() > quendle::cardfile::kFieldLayouts[i].width) std::abort();
            length += record[i].size();
        }
        // A record that took nothing stands before a carriage return, where
        // the frame stops; anything else moves on through the file.
        if (length == 0) {
            if (!reader.atCarriageReturn()) std::abort();
            break;
        }
        if (++records > size) std::abort();
    }
    std::fclose(file);
    return 0;
}
