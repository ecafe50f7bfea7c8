// Names, version and addresses shown in the program's texts.
#pragma once

#include "twinsift/version.h"

namespace twinsift::product {

inline constexpr char kProductName[] = "Twinsift";
inline constexpr char kEditionLabel[] = "Desktop Edition";
inline constexpr const auto& kVersion = build::kVersionText;
inline constexpr char kReleaseYear[] = "2026";
inline constexpr char kMakerName[] = "Corvane";
// The example.* domains are placeholders until the maker gives its real addresses.
inline constexpr char kWebAddress[] = "https://corvane.example/twinsift";
// The About dialog asks for an offer of the edition.
inline constexpr char kAboutMailto[] =
    "mailto:offers@corvane.example?subject=Twinsift%20Desktop%20Edition";
// The user manual: beside the executable in the build tree, in the documentation folder once
// installed.
inline constexpr char kHelpFileName[] = "Twinsift.html";

}  // namespace twinsift::product
