#pragma once

// The papers the viewer offers, in the order of its paper list. A paper's text is what the page
// layout parses for the size ("the name, a blank, width X height (mm)") and what a document keeps
// as its paper name, so the list holds each text both as it is shown and as it is stored.

#include <array>
#include <cstdint>

namespace nv::control {

struct PaperItem {
    char const* shown; // UTF-8
    char const* stored; // CP949
};

inline constexpr std::int32_t PaperItemCount = 35;
// The item selected when the viewer starts and when a document names no paper of the list (A4).
inline constexpr std::int32_t DefaultPaperItem = 2;

extern std::array<PaperItem, PaperItemCount> const PaperItems;

} // namespace nv::control
