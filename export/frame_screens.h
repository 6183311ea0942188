// The frame's fixed screens: title, parameter errors, the refusal to write
// over the source, and the closing message.
#pragma once

#include "export/console.h"
#include "export/frame.h"

namespace quendle::exporter {

void showTitle(Console& screen, const Program& program);
void showParameterError(Console& screen, Form form);
void showSameFileRefusal(Console& screen);
void showCompletion(Console& screen, const Program& program);

}  // namespace quendle::exporter
