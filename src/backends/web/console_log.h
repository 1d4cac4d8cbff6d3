// The engine log in a page: each line to the browser's console at info level, where a player's
// console shows it as what it is, the game's own account, not as an error.
#pragma once

#include <string_view>

#include "platform/log.h"

namespace engine {

class ConsoleLog : public LogSink {
public:
    void WriteLine(std::string_view line) override;
};

}  // namespace engine
