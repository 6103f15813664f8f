#include "common/wall_view.hpp"

#include "common/text.hpp"

namespace mx {

namespace {

constexpr Backdrop kBackdrops[] = {
    {1, "1.SCN", 7, false}, {2, "2.SCN", 6, false}, {3, "3.SCN", 7, true},
    {4, "4.SCN", 7, true},  {5, "5.SCN", 6, true},
};

}  // namespace

const Backdrop& BackdropFor(int backdrop_number) {
    for (const auto& b : kBackdrops) {
        if (b.number == backdrop_number) return b;
    }
    return kBackdrops[0];
}

std::string ShortAuthor(std::string_view posted_by) {
    const std::string name = TrimRight(posted_by);
    const auto blank = name.find(' ');
    if (blank == std::string::npos) return name;
    return name.substr(0, blank + 2);
}

int ShownColour(int colour) {
    return colour >= 0 && colour <= 15 ? colour : 7;
}

}  // namespace mx
