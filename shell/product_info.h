// Names, version and addresses shown in the program's texts.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "twinsift/version.h"

namespace twinsift::product {

inline constexpr char kProductName[] = "Twinsift";
inline constexpr char kEditionLabel[] = QT_TRANSLATE_NOOP("twinsift::product", "Desktop Edition");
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

// The edition as the user's language names it.
inline QString EditionLabel() {
  return QCoreApplication::translate("twinsift::product", kEditionLabel);
}

}  // namespace twinsift::product
