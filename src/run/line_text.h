// A short line of text written on the stack, for the log lines and labels of a level frame,
// which takes nothing from the heap. What does not fit is left off.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace Marvolt::Skelda {

class LineText {
public:
    LineText& operator<<(std::string_view part) {
        const size_t n = part.size() < kRoom - size_ ? part.size() : kRoom - size_;
        std::memcpy(text_ + size_, part.data(), n);
        size_ += n;
        return *this;
    }
    LineText& operator<<(int number) {
        const auto written = std::to_chars(text_ + size_, text_ + kRoom, number);
        if (written.ec == std::errc()) size_ = static_cast<size_t>(written.ptr - text_);
        return *this;
    }
    std::string_view View() const { return {text_, size_}; }

private:
    static constexpr size_t kRoom = 96;
    char text_[kRoom];
    size_t size_ = 0;
};

}  // namespace Marvolt::Skelda
